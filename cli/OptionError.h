#pragma once

#include "graphics/Errors.h"

// A value given on the command line that does not fit the picture or frame
// it is used on, raised by the command line's own jobs (the core raises its
// typed errors, pipeline/Errors.h, which OptionMessage words). The message
// names the option, as the user wrote it.
class EOptionError : public Exception { using Exception::Exception; };
