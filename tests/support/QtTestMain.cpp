// The main routine of the test programs that need the application object:
// Qt's offscreen platform, then every test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Application.h"

int main(int ArgumentCount, char** Arguments) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&ArgumentCount, Arguments);
  TApplication App(ArgumentCount, Arguments);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
