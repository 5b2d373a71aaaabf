#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/PictureJob.h"

// The run's results as aligned tables: points, regions, the bars cut from
// the pictures and the ranges they were read with, each fact with where it
// came from; each table only when it has a line. Pictures that failed have
// none (their errors went to stderr).
void WriteTables(std::ostream& Out, const TOptions& Options, const std::vector<TPictureResult>& Results);

// The run as one JSON document.
void WriteJson(std::ostream& Out, const TOptions& Options, const std::vector<std::string>& RunWarnings,
               const std::vector<TPictureResult>& Results);

// A temperature as the window shows it, with "." and two decimals; "-" for
// no reading.
std::string TemperatureCell(double Value);
