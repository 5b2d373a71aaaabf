#pragma once

#include "graphics/Errors.h"

// A value given on the command line that does not fit the picture it is
// used on: a bar box outside it, a calibration point that breaks the bar's
// order. The message names the option, as the user wrote it.
class EOptionError : public Exception { using Exception::Exception; };
