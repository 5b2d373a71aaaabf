#pragma once

#include <span>
#include <string>

// A picture's temperature grid as a file. Values are row-major, Width x Height
// of them, top row first; NaN means no reading. Each file is written whole or
// not at all (TAtomicFile): a failure raises EFCreateError naming Path and
// leaves an old file there as it was. A grid whose Values are not
// Width x Height with both at least 1 raises EInvalidOperation.

// One line per picture row, values separated by ",", "\n" line ends, NaN as an
// empty field. Each value has two decimals and "." as the decimal point
// whatever the locale, rounded as std::to_chars(fixed, 2) rounds: to the
// nearest of the float's exact value, an exact half to the even hundredth
// (0.125 -> "0.12", 0.375 -> "0.38"; 2.675f is 2.67499995... -> "2.67"). A
// value that rounds to zero is "0.00", never "-0.00". Infinities are "inf" and
// "-inf". With Threads above 1 the rows are formatted on that many threads;
// the file is the same, byte for byte.
void WriteGridCsv(const std::string& Path, std::span<const float> Values, int Width, int Height,
                  int Threads = 1);

// NPY format 1.0, dtype '<f4', C order, shape (Height, Width): what numpy.load
// reads as a float32 array indexed [y, x].
void WriteGridNpy(const std::string& Path, std::span<const float> Values, int Width, int Height);

// TIFF, one 32-bit IEEE float sample per pixel (SAMPLEFORMAT_IEEEFP,
// MINISBLACK), uncompressed strips of about 8 KiB.
void WriteGridTiff(const std::string& Path, std::span<const float> Values, int Width, int Height);

// By Path's extension, case-insensitive: .csv, .npy, .tif or .tiff. Another
// extension, or none, raises EInvalidOperation naming Path. Threads: the
// CSV's.
void WriteGrid(const std::string& Path, std::span<const float> Values, int Width, int Height, int Threads = 1);

// Whether WriteGrid knows Path's extension.
bool IsGridExtension(const std::string& Path);
