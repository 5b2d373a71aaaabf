/*
 * Pins the exact text of the open and system errors and the trimming of the system's wording. The
 * expected strings are literal, so they hold only where the C library words ENOENT and ENOMEM this
 * way and ENOMEM is 12, as on Linux.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "graphics/Errors.h"

TEST(Errors, OpenErrorNamesTheAbsolutePathAndTheSystemReason) {
  const std::string Expected =
      "Cannot open file \"" + (std::filesystem::current_path() / "missing.bmp").string() +
      "\". No such file or directory";
  try {
    RaiseOpenError("missing.bmp", ENOENT);
  } catch (const EFOpenError& Error) {
    EXPECT_EQ(Error.Message(), Expected);
    return;
  }
  // Reached only when nothing was thrown, since the handler returns.
  FAIL() << "no EFOpenError";
}

TEST(Errors, SystemErrorHasTheCodeThenTheTextOnItsOwnLine) {
  try {
    RaiseSystemError(ENOMEM);
  } catch (const EOSError& Error) {
    EXPECT_EQ(Error.Message(), "System Error.  Code: 12.\r\nCannot allocate memory");
    return;
  }
  FAIL() << "no EOSError";
}

TEST(Errors, SystemTextLosesTrailingBlanksBreaksAndStops) {
  for (int Number : {ENOENT, EACCES, EISDIR, ENOMEM}) {
    const std::string Text = SystemErrorText(Number);
    ASSERT_FALSE(Text.empty());
    EXPECT_NE(Text.back(), '.');
    EXPECT_NE(Text.back(), ' ');
    EXPECT_NE(Text.back(), '\n');
  }
}
