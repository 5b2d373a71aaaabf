// File names are bytes: a name that is not UTF-8, or that holds a newline or
// a terminal escape, is carried through the JSON exactly and shown escaped on
// the terminal, and never costs the run its results.
#include <nlohmann/json.hpp>

#include <filesystem>

#include "CliFixture.h"
#include "cli/NameText.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(NameText, ControlCharactersAndBytesThatAreNotUtf8AreEscapedAndTheRestKept) {
  const struct {
    std::string Name, Shown;
  } Cases[] = {
      {"scan.png", "scan.png"},
      {"d:\\ColorMap.bmp", "d:\\ColorMap.bmp"},
      {"Wärmebild °C ☀.png", "Wärmebild °C ☀.png"},
      {"two\nlines\r\t.png", "two\\nlines\\r\\t.png"},
      {"\x1b[2J\x1b]0;title\x07.png", "\\x1b[2J\\x1b]0;title\\x07.png"},
      {"del\x7f.png", "del\\x7f.png"},
      {"c1 \xc2\x9b" "31m.png", "c1 \\u009b31m.png"},             // CSI as a code point
      {"latin1 \xe9t\xe9.png", "latin1 \\xe9t\\xe9.png"},          // not UTF-8
      {"raw csi \x9b.png", "raw csi \\x9b.png"},                   // a lone continuation byte
      {"overlong \xc0\xaf.png", "overlong \\xc0\\xaf.png"},        // "/" in two bytes
      {"surrogate \xed\xa0\x80.png", "surrogate \\xed\\xa0\\x80.png"},
      {"cut \xe2\x98", "cut \\xe2\\x98"},
      {std::string("nul\0.png", 8), "nul\\x00.png"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(TerminalText(Case.Name), Case.Shown) << Case.Shown;
  }
  EXPECT_TRUE(IsUtf8("Wärmebild ☀ \xf0\x9f\x94\xa5"));
  EXPECT_FALSE(IsUtf8("\xf4\x90\x80\x80"));  // above U+10FFFF
}

TEST(NameText, ANameThatIsNotUtf8GoesIntoJsonAsTextAndAsItsExactBytes) {
  nlohmann::ordered_json Object;
  PutName(Object, "file", "ok ☀.png");
  PutName(Object, "grid", "\xe9t\xe9\n.csv");
  EXPECT_EQ(Object.dump(), "{\"file\":\"ok ☀.png\",\"grid\":\"\xef\xbf\xbdt\xef\xbf\xbd\\n.csv\",\"grid_bytes\":\"e974e90a2e637376\"}");
  // A message that holds such a name still gives a document.
  EXPECT_EQ(JsonText({{"error", "Cannot open file \"\xff.png\""}}), "{\n  \"error\": \"Cannot open file \\\"\xef\xbf\xbd.png\\\"\"\n}");
}

class CliNames : public TCliTest {};

TEST_F(CliNames, AnyNameIsCarriedThroughTheJsonAndShownEscapedOnTheTerminal) {
  namespace fs = std::filesystem;
  const fs::path Pictures = Folder.Path() / "pictures";
  fs::create_directory(Pictures);
  const std::string Odd = "\xe9t\xe9 \x1b[31mred\nline.bmp";  // Latin-1, an escape and a newline
  fs::copy_file(Bmp, Pictures / Odd);
  fs::copy_file(Bmp, Pictures / "plain.bmp");
  const std::string Broken = "\xff\x1b]0;x\x07.png";  // not a picture at all
  Folder.Write("pictures/" + Broken, {1, 2, 3});
  const std::string Shown = TerminalText((Pictures / Odd).string());
  ASSERT_EQ(Shown, Pictures.string() + "/\\xe9t\\xe9 \\x1b[31mred\\nline.bmp");

  const TCommandResult Json = Run({"--bar", BarBox, "--top", "37", "--bottom", "24", "--at", "5,5", "--json", "--preview", Path("previews"), Pictures});
  EXPECT_EQ(Json.ExitCode, 1) << Json.Err;
  const nlohmann::json Document = nlohmann::json::parse(Json.Out);
  ASSERT_EQ(Document["pictures"].size(), 3u);
  const auto Hex = [](const std::string& Name) {
    std::string Text;
    for (const char Byte : Name) {
      char Digits[3];
      std::snprintf(Digits, sizeof Digits, "%02x", static_cast<unsigned char>(Byte));
      Text += Digits;
    }
    return Text;
  };
  const nlohmann::json& Picture = Document["pictures"][1];  // in name order: \xe9 sorts before \xff, after "p"
  EXPECT_EQ(Picture["file_bytes"], Hex((Pictures / Odd).string()));
  EXPECT_EQ(Picture["file"], Pictures.string() + "/\xef\xbf\xbdt\xef\xbf\xbd \x1b[31mred\nline.bmp");
  EXPECT_EQ(Picture["ok"], true);
  EXPECT_EQ(Picture["preview_bytes"], Hex(Path("previews") + "/\xe9t\xe9 \x1b[31mred\nline.png"));
  EXPECT_EQ(Document["pictures"][0]["file"], (Pictures / "plain.bmp").string());
  EXPECT_FALSE(Document["pictures"][0].contains("file_bytes"));
  EXPECT_EQ(Document["pictures"][2]["file_bytes"], Hex((Pictures / Broken).string()));
  EXPECT_EQ(Document["pictures"][2]["ok"], false);

  const TCommandResult Table = Run({"--bar", BarBox, "--top", "37", "--bottom", "24", "--at", "5,5", Pictures});
  EXPECT_EQ(Table.ExitCode, 1);
  EXPECT_THAT(Table.Out, HasSubstr("\n" + Shown + "  5,5"));
  EXPECT_THAT(Table.Err, HasSubstr("thermal-grid: " + TerminalText((Pictures / Broken).string()) + ": "));
  const TCommandResult Detect = Run({"detect", "--json", Pictures});
  EXPECT_EQ(nlohmann::json::parse(Detect.Out)["pictures"][1]["file_bytes"], Hex((Pictures / Odd).string()));
  const TCommandResult DetectText = Run({"detect", Pictures});
  EXPECT_THAT(DetectText.Out, HasSubstr(Shown + "\n  bar "));
  // Nothing raw reaches the terminal: JSON escapes control characters too.
  for (const TCommandResult* Result : {&Json, &Table, &Detect, &DetectText}) {
    for (const std::string* Stream : {&Result->Out, &Result->Err}) {
      EXPECT_THAT(*Stream, Not(HasSubstr("\x1b"))) << *Stream;
      EXPECT_THAT(*Stream, Not(HasSubstr("\xe9"))) << *Stream;
      EXPECT_THAT(*Stream, Not(HasSubstr("red\nline"))) << *Stream;
    }
  }
}

}  // namespace
