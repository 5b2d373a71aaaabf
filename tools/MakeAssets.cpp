// Writes the program's built-in pictures into the folder given, where they are
// committed. Every run writes the same bytes: no clock, no random engine.
//
//   make-assets <assets folder>

#include <cstdio>
#include <exception>
#include <filesystem>

#include <QGuiApplication>

#include "AssetFiles.h"
#include "Glyphs.h"
#include "ThermalScene.h"

namespace {

// The icon on screen has the shape its mask gives: clear or fully opaque.
QImage WithMaskAlpha(const QImage& Icon) {
  QImage Image = Icon.convertToFormat(QImage::Format_ARGB32);
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      if (qAlpha(Image.pixel(X, Y)) == 0) Image.setPixel(X, Y, qRgba(0, 0, 0, 0));
  return Image;
}

void MakeAssets(const std::filesystem::path& Folder) {
  WriteBitmap24(MakeSourceImage(), Folder / "SourceImage.bmp");
  WriteBitmap24(MakeColorMap(), Folder / "ColorMap.bmp");
  WritePng(MakeFolderGlyph(), Folder / "FolderGlyph.png");
  const QImage Icon = MakeApplicationIcon();
  WriteIcon(Icon, Folder / "thermal-reader.ico");
  WritePng(WithMaskAlpha(Icon), Folder / "thermal-reader.png");
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a platform, but no display is wanted.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication Application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-assets <assets folder>\n");
    return 2;
  }
  try {
    MakeAssets(argv[1]);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "make-assets: %s\n", Error.what());
    return 1;
  }
  return 0;
}
