#pragma once

#include <exception>
#include <string>

#include "pipeline/Pipeline.h"

// The message of a core error met while reading with Plan, in the Python
// face's words (Messages.cpp); any other error's own text.
std::string PlanMessage(const std::exception& Error, const TPlan& Plan);
