// What every face says of a picture its reader refuses: the reader's own
// text on one line, then what it means and what to do.
#include "pipeline/ReaderMessages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "graphics/Errors.h"
#include "support/TempFolder.h"

namespace {

// The picture cap's refusal names the size, the memory and the cap, and
// carries no CR LF onto the terminal; an error that is not a reader's keeps
// its text.
TEST(ReaderMessages, SayWhatTheReadersFailureMeans) {
  // Files that are there and regular: what is said comes from the error alone.
  const TTempFolder Folder;
  const std::string Bmp = Folder.Write("picture.bmp", {}), Png = Folder.Write("picture.png", {}),
                    Jpeg = Folder.Write("picture.jpg", {});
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

}  // namespace
