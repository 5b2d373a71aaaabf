#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

// Every failure is one of these, carrying the text the user is shown. Nothing
// catches them but the report at the edge of each event.
class Exception : public std::exception {
public:
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

// A file that could not be opened; ErrorNumber is the system's reason.
class EFOpenError : public Exception {
public:
  explicit EFOpenError(std::string Message, int Reason = 0) : Exception(std::move(Message)), ErrorNumber(Reason) {}
  int ErrorNumber;
};
class EFCreateError : public Exception { using Exception::Exception; };
class EReadError : public Exception { using Exception::Exception; };
class EInvalidGraphic : public Exception { using Exception::Exception; };
class EOSError : public Exception { using Exception::Exception; };
class EZeroDivide : public Exception { using Exception::Exception; };
class EInvalidOperation : public Exception { using Exception::Exception; };

// A picture whose pixel buffer would exceed the cap (graphics/Raster.h). Its
// text is the system's out-of-memory one; the data say what was asked for, so
// that a face which is not the window can say so in words.
class EPictureTooLarge : public EOSError {
public:
  EPictureTooLarge(std::string Message, std::int64_t StatedWidth, std::int64_t StatedHeight,
                   std::uint64_t PixelBytes, std::uint64_t Cap)
      : EOSError(std::move(Message)), Width(StatedWidth), Height(StatedHeight), BytesPerPixel(PixelBytes),
        CapBytes(Cap) {}
  std::int64_t Width;   // as the file states them
  std::int64_t Height;
  std::uint64_t BytesPerPixel;
  std::uint64_t CapBytes;
};

// A file the JPEG decoder refused: "JPEG error #<code>", with the decoder's
// own text for that code beside it.
class EJpegError : public EInvalidGraphic {
public:
  EJpegError(int MessageCode, std::string Text)
      : EInvalidGraphic("JPEG error #" + std::to_string(MessageCode)), Code(MessageCode),
        DecoderText(std::move(Text)) {}
  int Code;
  std::string DecoderText;
};

// The system's own texts.
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SInvalidBitmap = "Bitmap image is not valid";
inline constexpr const char* SDivByZero = "Floating point division by zero";
inline constexpr const char* SImageCanvasNeedsBitmap = "Can only modify an image if it contains a bitmap";
inline constexpr const char* SInvalidIcon = "Icon image is not valid";
inline constexpr const char* SInvalidMetafile = "Metafile is not valid";

// The operating system's text for an error number, with trailing blanks, line
// breaks and full stops removed.
std::string SystemErrorText(int ErrorNumber);

// "Cannot open file "<absolute path>". <reason>"
[[noreturn]] void RaiseOpenError(const std::string& FileName, int ErrorNumber);

// "Cannot create file "<absolute path>". <reason>": a file that could not be
// written whole, for whatever step of the writing failed.
[[noreturn]] void RaiseCreateError(const std::string& FileName, int ErrorNumber);
// The same for a reason that is no error number's, such as an encoder's own.
[[noreturn]] void RaiseCreateError(const std::string& FileName, const std::string& Reason);

// "System Error.  Code: <n>." CR LF "<reason>"
[[noreturn]] void RaiseSystemError(int ErrorNumber);

// EPictureTooLarge, with the out-of-memory text of RaiseSystemError(ENOMEM).
[[noreturn]] void RaisePictureTooLarge(std::int64_t Width, std::int64_t Height, std::uint64_t BytesPerPixel,
                                       std::uint64_t CapBytes);
