// The bar finder's tests draw their pictures with Qt's painter, which needs
// the application object for its fonts: Qt's offscreen platform, then every
// test.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QGuiApplication>

int main(int ArgumentCount, char** Arguments) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&ArgumentCount, Arguments);
  QGuiApplication Application(ArgumentCount, Arguments);
  return RUN_ALL_TESTS();
}
