#pragma once

#include <QImage>

// 32 x 32 with straight 8-bit alpha: a yellow folder, dark outline, soft shadow.
QImage MakeFolderGlyph();

// 32 x 32, every pixel either opaque or fully clear, so that a 1-bit mask
// holds its shape: a small window showing a thermal picture and a thermometer.
QImage MakeApplicationIcon();
