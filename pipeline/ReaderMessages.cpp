/*
 * Turns an exception raised while reading a picture into one report text: the error's own message
 * first, then, where the cause is recognised, what it means for the user and what to do about it.
 * ReaderMessage is the entry; it hands the error to Meaning, which picks a helper by the
 * exception's dynamic type, and within a type by error code or message text. An empty string from
 * a helper stands for "nothing to add". Nothing is kept between calls, but the file may be looked
 * up again by name to learn what kind it is.
 */
#include "pipeline/ReaderMessages.h"

#include <sys/stat.h>

#include <jpeglib.h>
#include <jerror.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "graphics/Errors.h"
#include "graphics/FileBytes.h"
#include "readings/Picture.h"

namespace {

// The reader's text with the system error's CR LF made a space: the report
// is one line for each picture. Any other control character (one in a file
// name) is left for the terminal's escaping to show.
std::string OneLine(std::string Text) {
  // Each search resumes at the space just written, which cannot begin another CR LF, so the loop
  // always moves forward.
  for (std::size_t At = Text.find("\r\n"); At != std::string::npos; At = Text.find("\r\n", At)) {
    Text.replace(At, 2, " ");
  }
  return Text;
}

// Rounds up, so that a size just over a limit never prints as equal to it: 1 MiB plus one byte
// gives "2 MiB", exactly 1 MiB gives "1 MiB".
std::string MiB(std::uint64_t Bytes) {
  constexpr std::uint64_t Unit = std::uint64_t{1} << 20;
  return std::to_string((Bytes + Unit - 1) / Unit) + " MiB";
}

std::string TooLargeMeaning(const EPictureTooLarge& Error) {
  if (Error.Width < 0 || Error.Height < 0 || Error.Width > INT32_MAX || Error.Height > INT32_MAX) {
    return "the file states an impossible size (" + std::to_string(Error.Width) + " x " +
           std::to_string(Error.Height) + "), so it is damaged";
  }
  // The check above keeps both sides within 0 to 2^31 - 1, so neither cast changes a value and the
  // product stays below 2^62.
  const std::uint64_t Pixels = static_cast<std::uint64_t>(Error.Width) * static_cast<std::uint64_t>(Error.Height);
  return "the picture is too large to read (its " + std::to_string(Error.Width) + " x " +
         std::to_string(Error.Height) + " pixels need " + MiB(Pixels * Error.BytesPerPixel) + ", more than the " +
         MiB(Error.CapBytes) + " one picture may take); crop or scale it to at most " +
         std::to_string(Error.CapBytes / Error.BytesPerPixel) + " pixels";
}

std::string JpegMeaning(const EJpegError& Error) {
  switch (Error.Code) {
    case JERR_INPUT_EMPTY:
    case JERR_NO_IMAGE:
    case JERR_SOF_NO_SOS:
      return "the file ends before its picture begins (a camera file cut inside its metadata reads so); "
             "copy it again";
    case JERR_INPUT_EOF:
      return "the file is far too short for the picture it states, so it is cut short or damaged; copy it again";
    case JERR_NO_SOI: return "the file is not a JPEG picture; check what it is and its extension";
    case JERR_NO_BACKING_STORE:
      return "decoding this progressive picture needs more memory than one picture may take; save it as a "
             "baseline JPEG or a PNG";
    case JERR_IMAGE_TOO_BIG: return "the picture is larger than a JPEG can be, so the file is damaged";
    default: return "the file is damaged or written in a way no camera writes";
  }
}

bool Starts(const std::string& Text, const char* Start) { return Text.rfind(Start, 0) == 0; }

// What a failed read means for a file that is no regular file, or "".
std::string SpecialFileMeaning(const Exception& Error, const std::string& FileName) {
  // stat follows symbolic links, so a link to a pipe or device is judged by its target. If the
  // lookup fails, the caller goes on to explain the error by its type.
  struct stat Status {};
  if (::stat(FileName.c_str(), &Status) != 0) return "";
  // A pipe is blamed only for a read error; when its data arrived but was no valid picture, the
  // format's own explanation applies.
  if ((S_ISFIFO(Status.st_mode) || S_ISSOCK(Status.st_mode)) && dynamic_cast<const EReadError*>(&Error)) {
    return "nothing came through the pipe, which is read until its writer closes it; start the writer "
           "first, or give the picture file itself";
  }
  if (S_ISCHR(Status.st_mode) || S_ISBLK(Status.st_mode)) {
    return "it is a device, not a picture file (only its first " + MiB(MaxFileBytes) + " are read)";
  }
  return "";
}

std::string OpenMeaning(const EFOpenError& Error) {
  switch (Error.ErrorNumber) {
    case ENOENT:
    case ENOTDIR: return "there is no such file; check the name and the folder";
    case EACCES: return "thermal-grid may not read it; check its permissions";
    case ELOOP: return "the name is a symbolic link that leads round in a loop";
    default: return "";
  }
}

std::string InvalidMeaning(const EInvalidGraphic& Error) {
  const std::string& Text = Error.Message();
  if (const auto* Jpeg = dynamic_cast<const EJpegError*>(&Error)) return JpegMeaning(*Jpeg);
  if (Starts(Text, "Unknown picture file extension")) {
    return "thermal-grid reads " + PictureExtensionsText() + " pictures";
  }
  if (Text == SInvalidBitmap) return "the file is not a BMP picture, or its headers are damaged";
  // These two exact texts must be tested before the general "PNG error: " prefix below, which
  // matches them too and would call a file of another kind damaged.
  if (Text == "PNG error: Not a PNG file" || Text == "PNG error: PNG file corrupted by ASCII conversion") {
    return "the file is not a PNG picture (or was copied as text); check what it is and its extension";
  }
  if (Starts(Text, "PNG error: ")) return "the file is damaged";
  return "";
}

// What the reader's failure means, or "" for an error that is not a reader's.
std::string Meaning(const Exception& Error, const std::string& FileName) {
  if (const auto* Open = dynamic_cast<const EFOpenError*>(&Error)) return OpenMeaning(*Open);
  const auto* Invalid = dynamic_cast<const EInvalidGraphic*>(&Error);
  const bool Read = dynamic_cast<const EReadError*>(&Error) != nullptr;
  const bool System = dynamic_cast<const EOSError*>(&Error) != nullptr;
  if (!Invalid && !Read && !System) return "";
  const std::string Special = SpecialFileMeaning(Error, FileName);
  if (!Special.empty()) return Special;
  if (const auto* TooLarge = dynamic_cast<const EPictureTooLarge*>(&Error)) return TooLargeMeaning(*TooLarge);
  if (System) return "the machine had no memory left for it; read fewer pictures at once";
  if (Read) return "the file ends before its picture begins (it is cut short or empty); copy it again";
  // Invalid cannot be null here: one of the three casts succeeded, and the other two cases have
  // already returned.
  return InvalidMeaning(*Invalid);
}

}  // namespace

std::string ReaderMessage(const std::exception& Error, const std::string& FileName) {
  const auto* Reader = dynamic_cast<const Exception*>(&Error);
  if (!Reader) return Error.what();
  std::string Message = OneLine(Reader->Message());
  if (const auto* Jpeg = dynamic_cast<const EJpegError*>(Reader)) Message += " (" + Jpeg->DecoderText + ")";
  // Meaning takes the exception itself, not the text built above, because InvalidMeaning compares
  // the reader's unaltered message.
  const std::string Said = Meaning(*Reader, FileName);
  return Said.empty() ? Message : Message + ": " + Said;
}
