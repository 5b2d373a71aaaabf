// What thermal-grid says of a picture its reader refuses, as the program
// prints it (the words themselves: tests/pipeline/ReaderMessagesTest.cpp).
#include <sys/stat.h>

#include <cerrno>

#include "CliFixture.h"
#include "support/BmpWriter.h"

namespace {

using ::testing::HasSubstr;

class ReaderMessages : public TCliTest {};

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
