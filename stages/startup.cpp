/*
 * Paints the title banner and leaves the console with text area 11, 23 and colours 7, 0. Startup
 * announces its position with a Step call before each console action, so a failing action can be
 * told from its neighbours by number. The banner text comes from letter art that is translated to
 * code page 437 a character at a time, joined into rows, and kept for later calls.
 */
#include "stages/startup.h"

namespace tavlorix {
namespace {

constexpr std::uint16_t kUnit = 0x0001;
// The numbers run without gaps: the banner rows take 6 to 13, so the bottom row is 14 and the last
// step 16. Inserting a step shifts all those after it.
enum StartupStep : std::uint16_t {
  kSetClearColours = 1,
  kClear,
  kClearAgain,
  kSetBannerColours,
  kShowTopRow,
  kShowBannerRow,  // kShowBannerRow + 0 .. 7
  kShowBottomRow = kShowBannerRow + 8,
  kSetTextArea,
  kSetNormalColours,
};

// The letters T A V L O R I X. '#' is a stroke (medium shade), 'B' the shadow
// right of a vertical stroke (full block), 'n' the end of a top stroke (lower
// half block), 'u' the shadow under a stroke (upper half block).
constexpr const char* kLetters[8][8] = {
    {"#####n", "######n ", "##B  ##B", "##B    ", "######n ", "######n ", "##B", "##B  ##B"},
    {"u##Bu ", "##Buu##B", "##B  ##B", "##B    ", "##Buu##B", "##Buu##B", "##B", "u##B##B "},
    {" ##B  ", "##B  ##B", "##B  ##B", "##B    ", "##B  ##B", "##B  ##B", "##B", " u####B "},
    {" ##B  ", "######B ", "##B  ##B", "##B    ", "##B  ##B", "######B ", "##B", "  ####B "},
    {" ##B  ", "##Buu##B", "u##B##B ", "##B    ", "##B  ##B", "##B##Bu ", "##B", " ##B##B "},
    {" ##B  ", "##B  ##B", " u####B ", "##B    ", "##B  ##B", "##Bu##B ", "##B", "##B u##B"},
    {" ##B  ", "##B  ##B", "  u##B  ", "###### ", "######B ", "##B  ##B", "##B", "##B  ##B"},
    {" uuu  ", "uuu  uuu", "   uuu  ", "uuuuuu ", "uuuuuuu ", "uuu  uuu", "uuu", "uuu  uuu"},
};

char Cp437(char art) {
  switch (art) {
    case '#':
      return '\xB1';
    case 'B':
      return '\xDB';
    case 'n':
      return '\xDC';
    case 'u':
      return '\xDF';
    default:
      return ' ';
  }
}

// Joins one row of all the letters, with a space in front and two after each letter. The trailing
// blanks are then cut: row 1 ends in "u##B##B " plus the two spaces, so three go.
std::string BannerRow(int row) {
  std::string text = " ";
  for (const char* letter : kLetters[row]) {
    for (const char* p = letter; *p != '\0'; ++p) text.push_back(Cp437(*p));
    text += "  ";
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

// The rows are built on the first call only; the returned reference stays valid until the program
// ends.
const std::array<std::string, 8>& BannerRows() {
  static const std::array<std::string, 8> rows = [] {
    std::array<std::string, 8> built;
    for (int row = 0; row < 8; ++row) built[row] = BannerRow(row);
    return built;
  }();
  return rows;
}

void Startup(Run& run) {
  Console& console = run.console;
  Step(run, {kUnit, kSetClearColours});
  console.SetColours(15, 9);
  Step(run, {kUnit, kClear});
  console.ClearTextArea();
  Step(run, {kUnit, kClearAgain});
  console.ClearTextArea();
  Step(run, {kUnit, kSetBannerColours});
  console.SetColours(11, 1);
  Step(run, {kUnit, kShowTopRow});
  console.Show("");
  for (int row = 0; row < 8; ++row) {
    Step(run, {kUnit, static_cast<std::uint16_t>(kShowBannerRow + row)});
    console.Show(BannerRows()[row]);
  }
  Step(run, {kUnit, kShowBottomRow});
  console.Show("");
  Step(run, {kUnit, kSetTextArea});
  console.SetTextArea(11, 23);
  Step(run, {kUnit, kSetNormalColours});
  console.SetColours(7, 0);
}

}  // namespace tavlorix
