// The picture loader on any file, through its dispatch on the extension: the
// first byte chooses the file's extension, the rest is the file. A picture
// that loads is then drawn, as the picture control does.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "PictureExtensions.h"
#include "graphics/Bitmap.h"
#include "graphics/Lowercase.h"
#include "graphics/PictureKinds.h"
#include "platform/Picture.h"
#include "support/BmpWriter.h"

namespace {

using namespace FuzzCheck;

// The failures a load through the window's choice may end in: those of the
// kind, or for an extension the window does not open, unknown.
unsigned FailuresOf(const std::string& Extension) {
  const TPictureKind* Kind = FindPictureKind(Extension);
  return Kind && Kind->Window ? Kind->Failures : UnknownExtension;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int ArgumentCount = 1;
  static char Name[] = "FuzzPicture";
  static char* Arguments[] = {Name, nullptr};
  static QGuiApplication App(ArgumentCount, Arguments);
  Expect(CoversWindowKinds(), "a kind the window opens has no extension to fuzz it under");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const char* Typed = PictureExtensionOf(Size == 0 ? 0 : Data[0]);
  const std::uint8_t* File = Size == 0 ? Data : Data + 1;
  const std::size_t FileSize = Size == 0 ? 0 : Size - 1;
  const std::string Extension = Typed ? Typed : "";
  const std::string Path =
      FuzzFiles::PathOf(Typed ? "picture." + Extension : std::string("picture"));
  FuzzFiles::Write(Path, File, FileSize);

  // The picture the control showed before: it must stay when a load fails.
  TPicture Picture;
  Picture.LoadBitmapFromBytes(BmpWriter::WriteBmp24(1, 1, {clWhite}));
  const TGraphic* Before = Picture.Graphic();
  const int FreeBefore = FuzzFiles::LowestFreeDescriptor();
  try {
    Picture.LoadFromFile(Path);
  } catch (const Exception& Error) {
    FuzzFiles::Remove(Path);
    CheckFailure(Error, FailuresOf(Extension));
    Expect(FuzzFiles::LowestFreeDescriptor() == FreeBefore,
           "a failed load left a file descriptor open");
    if (Error.Message().starts_with("Unknown")) {
      Expect(Error.Message() == "Unknown picture file extension (." + Extension + ")",
             "the unknown extension is not the one typed");
    }
    Expect(Picture.Graphic() == Before && Picture.Width() == 1 && Picture.Height() == 1,
           "a failed load replaced the picture");
    return 0;
  }
  FuzzFiles::Remove(Path);
  Expect(FuzzFiles::LowestFreeDescriptor() == FreeBefore, "a load left a file descriptor open");
  Expect(Picture.Graphic() != Before, "a load kept the old picture");
  Expect((Picture.Bitmap() != nullptr) == (Lowercase(Extension) == "bmp"),
         "the extension chose the wrong kind");
  Expect(Picture.Width() >= 0 && Picture.Height() >= 0, "negative size");
  if (const TBitmap* Bitmap = Picture.Bitmap()) {
    CheckRaster(Bitmap->Raster(), Bitmap->Width(), Bitmap->Height());
  }
  // Drawn at its natural size onto a small surface: what shows is clipped,
  // the drawing itself is the whole picture's.
  QImage Surface(std::clamp(Picture.Width(), 1, 256), std::clamp(Picture.Height(), 1, 256),
                 QImage::Format_ARGB32_Premultiplied);
  Surface.fill(Qt::black);
  QPainter Painter(&Surface);
  Picture.Draw(Painter);
  return 0;
}
