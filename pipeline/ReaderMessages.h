#pragma once

#include <exception>
#include <string>

// A picture reader's failure as every face says it (the command line, the
// Python module): the reader's own text, on one line, and after it what the
// failure means and what to do, in words. Errors that are not a reader's keep
// their text as it is.
std::string ReaderMessage(const std::exception& Error, const std::string& FileName);
