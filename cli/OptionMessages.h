#pragma once

#include <exception>
#include <string>

#include "cli/Options.h"

// The command line's words for an error of the core (pipeline/Errors.h, and
// the range reader's ENoPrintedRange): the option the fault came through, as
// the user wrote it, and what to give instead. Any other error keeps its own
// text.
std::string OptionMessage(const std::exception& Error, const TOptions& Options);
