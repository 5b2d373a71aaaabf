// What thermal-grid says of a picture its reader refuses: the reader's own
// text on one line, then what it means and what to do.
#include <sys/stat.h>

#include <jerror.h>

#include <cerrno>

#include "CliFixture.h"
#include "cli/ReaderMessages.h"
#include "graphics/Errors.h"
#include "support/BmpWriter.h"

namespace {

using ::testing::HasSubstr;

class ReaderMessages : public TCliTest {};

// The picture cap's refusal names the size, the memory and the cap, and
// carries no CR LF onto the terminal; an error of the tool's own keeps its
// text.
TEST_F(ReaderMessages, SayWhatTheReadersFailureMeans) {
  const struct {
    const char* Name;
    std::string Message;
    std::string Expected;
  } Cases[] = {
      {"over the cap",
       ReaderMessage(EPictureTooLarge("System Error.  Code: 12.\r\nCannot allocate memory", 40000, 40000, 4,
                                      std::uint64_t{1} << 30),
                     Bmp),
       "System Error.  Code: 12. Cannot allocate memory: the picture is too large to read (its 40000 x 40000 "
       "pixels need 6104 MiB, more than the 1024 MiB one picture may take); crop or scale it to at most 268435456 "
       "pixels"},
      {"a height no picture has",
       ReaderMessage(EPictureTooLarge("System Error.  Code: 12.\r\nCannot allocate memory", 3, -2147483648LL, 4,
                                      std::uint64_t{1} << 30),
                     Bmp),
       "System Error.  Code: 12. Cannot allocate memory: the file states an impossible size (3 x -2147483648), so "
       "it is damaged"},
      {"a JPEG cut inside its metadata",
       ReaderMessage(EJpegError(JERR_NO_IMAGE, "JPEG datastream contains no image"), Jpeg),
       "JPEG error #" + std::to_string(JERR_NO_IMAGE) +
           " (JPEG datastream contains no image): the file ends before its picture begins (a camera file cut "
           "inside its metadata reads so); copy it again"},
      {"a file cut before its first row", ReaderMessage(EReadError(SReadError), Png),
       "Stream read error: the file ends before its picture begins (it is cut short or empty); copy it again"},
      {"not the tool's own", ReaderMessage(EInvalidOperation("Cannot tell the grid format"), Png),
       "Cannot tell the grid format"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(Case.Message, Case.Expected) << Case.Name;
}

// As the program says them, for the files that ended in a reader's text that
// said nothing a user could act on.
TEST_F(ReaderMessages, ThePictureIsNamedWithTheReadersTextAndWhatToDo) {
  const std::string Missing = Path("no-such-picture");
  const std::string Pipe = Path("pipe.bmp");
  ASSERT_EQ(::mkfifo(Pipe.c_str(), 0600), 0);
  // 40000 x 40000 at 32 bits: 6.4 GB of pixels, stated in 54 bytes.
  std::vector<std::uint8_t> Huge = BmpWriter::WriteBmp24(1, 1, {clWhite});
  Huge[18] = 0x40, Huge[19] = 0x9C, Huge[22] = 0x40, Huge[23] = 0x9C, Huge[28] = 32;
  const std::string Large = Folder.Write("large.bmp", Huge);
  const struct {
    const char* Name;
    std::string File;
    std::string Said;
  } Cases[] = {
      {"a name that leads nowhere, with no extension", Missing,
       "Cannot open file \"" + Missing + "\". No such file or directory: there is no such file; check the name and "
       "the folder"},
      {"a pipe with no writer", Pipe,
       "Stream read error: nothing came through the pipe, which is read until its writer closes it; start the "
       "writer first, or give the picture file itself"},
      {"over the cap", Large,
       "System Error.  Code: 12. Cannot allocate memory: the picture is too large to read (its 40000 x 40000 pixels "
       "need 6104 MiB"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TCommandResult Result = Run({"--bar", BarBox, Case.File});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_THAT(Result.Err, HasSubstr("thermal-grid: " + Case.File + ": " + Case.Said));
    EXPECT_THAT(Result.Err, ::testing::Not(HasSubstr("\r")));
  }
}

}  // namespace
