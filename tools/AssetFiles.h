#pragma once

#include <filesystem>

#include <QImage>

// Writers for the committed asset files. BMP and ICO are written here byte by
// byte because their headers must be exactly the ones the assets promise, which
// Qt's own writers do not let a caller choose.

// A 24-bit BI_RGB bitmap: 40-byte header, no palette, rows bottom-up.
void WriteBitmap24(const QImage& Image, const std::filesystem::path& Path);

// An icon file holding one image at 32 bits per pixel with a 1-bit AND mask
// and every alpha byte 0. Pixels of Image with alpha 0 become transparent
// through the mask; all others must be opaque.
void WriteIcon(const QImage& Image, const std::filesystem::path& Path);

void WritePng(const QImage& Image, const std::filesystem::path& Path);
