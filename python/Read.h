#pragma once

// What tg.read and tg.read_video share: the plan made of the package's
// checked arguments, the reading as a dict, and a failure in the face's words.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "pipeline/Pipeline.h"
#include "python/Face.h"

// The message of a core error met while reading with Plan, in the Python
// face's words (Messages.cpp); any other error's own text.
std::string PlanMessage(const std::exception& Error, const TPlan& Plan);

// The failure of a picture (or frame) read with Plan: the core's errors as
// PlanMessage words them, the readers' as FaceMessage does.
TPictureFailure PlanFailure(const std::exception& Error, const TPlan& Plan, const std::optional<std::string>& File);

using TBoxArgument = std::tuple<int, int, int, int>;
using TColorArray = py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>;
using TCalibrationArgument = std::tuple<int, int, double, std::string>;

// The plan of the package's arguments, as it passes them: bar "found",
// "box", "cut" or "colors"; range "read", "given" or "default"; printed_unit
// "C", "F" or ""; the planes as TGridPlane bits. The whole picture's
// statistics are its one region.
TPlan PlanOf(const std::string& Bar, const std::optional<TBoxArgument>& BarBox,
             const std::optional<TColorArray>& BarColors, std::optional<bool> Reversed, const std::string& Range,
             double Top, double Bottom, const std::string& PrintedUnit, bool Fahrenheit,
             const std::vector<TCalibrationArgument>& Calibrate, bool Interpolate, double MaxDistance,
             unsigned Planes);

// Threads as the package passes them: 0 for the machine's hardware threads.
int ThreadsOf(int Threads);

// A reading as the package's Reading takes it: what it rests on, the whole
// picture's statistics, and its planes as arrays that keep the reading alive.
py::dict ReadingDict(TPictureReading&& Reading);
