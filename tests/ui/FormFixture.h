#pragma once

// A window made as the program makes it, in a folder of the test's own that
// holds (or lacks) the colour map under its fixed name.

#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include <filesystem>
#include <optional>

#include "platform/Report.h"
#include "support/BmpWriter.h"
#include "support/ModalBox.h"
#include "support/TempFolder.h"
#include "ui/Unit1.h"

// A colour map Rows high and Width wide whose row r is RowColor(r, Rows); its
// column 0 differs, so that reading the wrong column shows.
inline TColor RowColor(int Row, int Rows) {
  const int Level = Rows > 1 ? 255 - Row * 255 / (Rows - 1) : 128;
  return RGB(Level, (Level * 3) & 0xFF, 255 - Level);
}
inline std::vector<std::uint8_t> ColorMapFile(int Width, int Rows) {
  std::vector<TColor> Pixels;
  for (int Y = 0; Y < Rows; ++Y) {
    for (int X = 0; X < Width; ++X) Pixels.push_back(X == 0 ? clBlack : RowColor(Y, Rows));
  }
  return BmpWriter::WriteBmp24(Width, Rows, Pixels);
}

inline constexpr const char* ColorMapName = "d:\\ColorMap.bmp";

class FormTest : public ::testing::Test {
protected:
  void TearDown() override {
    if (Form) Form->Free();
    std::filesystem::current_path(FPreviousFolder);
  }

  // Creates the window with the given colour-map file (none when empty) and
  // runs its OnCreate as start-up does, answering any failure report.
  void CreateForm(std::optional<std::vector<std::uint8_t>> ColorMap) {
    if (ColorMap) Folder.Write(ColorMapName, *ColorMap);
    std::filesystem::current_path(Folder.Path());
    Form = new TForm1();
    TMessageBoxAnswer Answer;
    RunHandler([this] { Form->DoCreate(); });
    StartupReport = Answer.Box();
  }

  void ShowForm() {
    Form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
    Window = Form->windowHandle();
  }

  TTempFolder Folder;
  TForm1* Form = nullptr;
  QWindow* Window = nullptr;
  TShownBox StartupReport;

private:
  std::filesystem::path FPreviousFolder = std::filesystem::current_path();
};
