/*
 * Drives TerminalDisplay with a hand-set clock and a sink that records each update and feeds it to
 * a small terminal emulator. The fixture's tests change the screen, call Update or Flush, and
 * compare the bytes sent or the emulator's state with what is expected. Fixture time stands still
 * until a test changes now_, so the rate limit is checked without waiting. Separate tests cover
 * the real clock, a pipe as the terminal, and the code page table.
 */
#include "platform/posix/terminal_display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

namespace tavlorix {
namespace {

using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

// A terminal of 24 rows and 80 columns that understands what the display
// sends: cursor positions, SGR and UTF-8. It refuses to rely on line wrap.
class FakeTerminal {
 public:
  struct Glyph {
    // Stays 0 until the cell is drawn; no code page byte maps to 0, so an undrawn cell cannot pass
    // for a blank.
    char32_t ch = 0;
    std::string sgr;
  };

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }
  const Glyph& at(int row, int column) const { return grid_[row - 1][column - 1]; }
  int row() const { return row_; }
  int column() const { return column_; }
  const std::string& sgr() const { return sgr_; }

 private:
  // Consumes one escape sequence or one UTF-8 character and returns the index after it. No partial
  // sequence is carried from one Feed to the next, so each update must end on a whole one.
  std::size_t Step(std::string_view bytes, std::size_t i) {
    if (bytes[i] == '\x1b') return Escape(bytes, i);
    unsigned char lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    // For E2 96 88 the lead gives 2, then 0x16 and 0x08 are shifted in, which makes 0x2588.
    char32_t ch = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
    for (std::size_t k = 1; k < length; ++k) {
      ch = (ch << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    Put(ch);
    return i + length;
  }

  std::size_t Escape(std::string_view bytes, std::size_t i) {
    EXPECT_EQ(bytes.at(i + 1), '[');
    std::size_t end = bytes.find_first_of("Hm", i + 2);
    EXPECT_NE(end, std::string_view::npos);
    std::string params(bytes.substr(i + 2, end - i - 2));
    if (bytes[end] == 'm') {
      // Replacing the old colours outright matches a terminal because each SGR sequence the
      // display sends begins with 0, the reset.
      sgr_ = params;
    } else {
      // For "5;7" stoi stops at the semicolon and gives row 5; the text after it gives column 7.
      row_ = std::stoi(params);
      column_ = std::stoi(params.substr(params.find(';') + 1));
    }
    return end + 1;
  }

  void Put(char32_t ch) {
    ASSERT_GE(row_, 1);
    ASSERT_LE(row_, 24) << "row 25 is drawn";
    ASSERT_LE(column_, 80) << "a cell relies on the terminal's line wrap";
    grid_[row_ - 1][column_ - 1] = {ch, sgr_};
    // After column 80 this stands at 81, which is allowed; drawing there without a new position
    // fails above.
    ++column_;
  }

  Glyph grid_[24][80];
  int row_ = 0;
  int column_ = 0;
  std::string sgr_;
};

class TerminalDisplayTest : public ::testing::Test {
 protected:
  // The lambdas run only when a test calls the display, by which time the members declared below
  // are constructed.
  TerminalDisplay display_{[this](std::string_view bytes) { Receive(bytes); },
                           [this] { return now_; }};
  Screen screen_;
  FakeTerminal terminal_;
  std::vector<std::string> updates_;
  TimePoint now_{};

  void Receive(std::string_view bytes) {
    updates_.emplace_back(bytes);
    terminal_.Feed(bytes);
  }
  // Cells are written as the console writes them.
  void Place(int row, int column, Cell cell) {
    screen_.SetCursor(row, column);
    screen_.Put(cell.ch, cell.attr);
    // A fixed final cursor keeps its position from counting as a change when a test compares
    // cells.
    screen_.SetCursor(1, 1);
  }
  // What the next Flush sends.
  std::string Flushed() {
    display_.Flush(screen_);
    // Flush calls the sink even when no cell changed, so the last entry is its own.
    return updates_.back();
  }
  // Compares characters only, not colours, and leaves out row 25.
  void ExpectTerminalShowsScreen() {
    for (int row = 1; row <= 24; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(terminal_.at(row, column).ch, Cp437ToUnicode(screen_.at(row, column).ch))
            << row << "," << column;
      }
    }
  }
};

TEST_F(TerminalDisplayTest, FirstFlushDrawsRowsOneToTwentyFourInUtf8) {
  const std::uint8_t banner[] = {0xB1, 0xB1, 0xDB, 0xDC, 0xDF};
  screen_.SetCursor(2, 3);
  for (std::uint8_t ch : banner) screen_.Put(ch, 0x1B);
  // Were this cell sent, the emulator's row check would fail.
  Place(25, 1, {'Z', 0x07});
  screen_.SetCursor(11, 1);
  std::string bytes = Flushed();

  // In 0x1B the low four bits are 11, a bright colour: 90 + kAnsiColour[3] = 96. The background is
  // 1: 40 + kAnsiColour[1] = 44. The five cells are adjacent and alike, so one colour sequence
  // serves them all.
  EXPECT_NE(bytes.find("\x1b[0;96;44m\u2592\u2592\u2588\u2584\u2580"), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 11), "\x1b[11;1H\x1b[0m");
  ExpectTerminalShowsScreen();
  EXPECT_EQ(terminal_.at(1, 1).ch, U' ');
  EXPECT_EQ(terminal_.at(1, 1).sgr, "0;37;40");
}

TEST_F(TerminalDisplayTest, AttributesBecomeSgrColours) {
  struct Case {
    std::uint8_t attr;
    const char* sgr;
  };
  // Bit 7 adds blink and is kept out of the background: 0x8C has foreground 12, 90 + 1 = 91, and
  // background 0, hence "0;91;40;5".
  const Case cases[] = {
      {0x07, "0;37;40"}, {0x1B, "0;96;44"}, {0x6F, "0;97;43"},   {0x08, "0;90;40"},
      {0x70, "0;30;47"}, {0x2A, "0;92;42"}, {0x3D, "0;95;46"},   {0x45, "0;35;41"},
      {0x56, "0;33;45"}, {0x19, "0;94;44"}, {0x8C, "0;91;40;5"}, {0xF4, "0;31;47;5"},
      {0x0E, "0;93;40"}, {0x01, "0;34;40"}, {0x02, "0;32;40"},   {0x03, "0;36;40"},
  };
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    Place(3, 1 + 2 * i, {'x', cases[i].attr});
  }
  display_.Flush(screen_);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    EXPECT_EQ(terminal_.at(3, 1 + 2 * i).sgr, cases[i].sgr) << int{cases[i].attr};
  }
}

TEST_F(TerminalDisplayTest, SecondFlushWithoutChangeSendsOnlyTheCursor) {
  screen_.SetCursor(13, 5);
  display_.Flush(screen_);
  // No reset follows, because the first flush already sent it and this one set no colours.
  EXPECT_EQ(Flushed(), "\x1b[13;5H");
}

TEST_F(TerminalDisplayTest, OnlyChangedCellsAreResent) {
  display_.Flush(screen_);
  Place(5, 7, {0xDB, 0x9C});
  Place(5, 8, {'A', 0x9C});
  Place(9, 1, {'B', 0x9C});
  Place(25, 3, {'C', 0x07});
  screen_.SetCursor(11, 1);
  // The 'A' needs no position, as the terminal already stands in column 8. The 'B' needs one but
  // keeps the colours. Row 25 is absent.
  EXPECT_EQ(Flushed(),
            "\x1b[5;7H\x1b[0;91;44;5m\u2588A"
            "\x1b[9;1HB"
            "\x1b[11;1H\x1b[0m");
}

TEST_F(TerminalDisplayTest, CursorPastTheLastColumnStandsInIt) {
  screen_.SetCursor(12, 81);
  display_.Flush(screen_);
  EXPECT_EQ(terminal_.row(), 12);
  EXPECT_EQ(terminal_.column(), 80);
  EXPECT_EQ(terminal_.sgr(), "0");
}

TEST_F(TerminalDisplayTest, ColoursSetByADeferredUpdateAreResetAtFlush) {
  Place(4, 4, {'Q', 0x1F});
  display_.Update(screen_);
  ASSERT_EQ(updates_.size(), 1u);
  // Update leaves the colours set; only a flush resets them.
  EXPECT_EQ(updates_.back().find("\x1b[0m"), std::string::npos);
  // No cell is left to send, but colours_set_ has lasted since the update, so the reset still goes
  // out.
  EXPECT_EQ(Flushed(), "\x1b[1;1H\x1b[0m");
}

// A change made less than a fiftieth of a second after the last update is
// held back; the first update after that fiftieth sends the screen as it
// stands, also when nothing changed since.
TEST_F(TerminalDisplayTest, ChangesWithinAFiftiethOfASecondAreHeldBack) {
  struct Case {
    int at_ms;
    bool change;
    bool sent;
  };
  // The change at 5 ms waits until 0 + 20 = 20 ms. Those at 21 and 30 ms go out together at 45,
  // since 39 is only 19 ms after the last send. At 60 ms nothing is due.
  const Case cases[] = {
      {0, true, true},    {5, true, false},  {19, false, false}, {20, false, true},
      {21, true, false},  {30, true, false}, {39, false, false}, {45, false, true},
      {60, false, false}, {100, true, true},
  };
  for (const Case& c : cases) {
    now_ = TimePoint{} + milliseconds(c.at_ms);
    std::size_t before = updates_.size();
    if (c.change) Place(6, 1 + c.at_ms % 80, {'*', 0x07});
    display_.Update(screen_);
    EXPECT_EQ(updates_.size() - before, c.sent ? 1u : 0u) << c.at_ms;
    if (c.sent) ExpectTerminalShowsScreen();
  }
}

// A screen that flips between two messages while the terminal shows one of
// them: the update that finds the shown message again waits for the next
// change and sends it at once, so each message reaches the terminal in turn.
TEST_F(TerminalDisplayTest, ScreenBackToWhatTheTerminalShowsLeavesTheUpdateDue) {
  struct Case {
    int at_ms;
    std::uint8_t shown;  // what the screen shows at that update
    bool sent;
  };
  // At 25 ms the limit has passed but the terminal already shows 'A', so nothing goes out and the
  // last send stays at 0 ms. 'B' can therefore go at 26 ms, and the 'A' of 30 ms waits until 47,
  // 21 ms after it.
  const Case cases[] = {
      {0, 'A', true},  {5, 'B', false},  {10, 'A', false}, {25, 'A', false},
      {26, 'B', true}, {30, 'A', false}, {47, 'A', true},  {50, 'B', false},
  };
  for (const Case& c : cases) {
    now_ = TimePoint{} + milliseconds(c.at_ms);
    std::size_t before = updates_.size();
    Place(12, 30, {c.shown, 0x6F});
    display_.Update(screen_);
    EXPECT_EQ(updates_.size() - before, c.sent ? 1u : 0u) << c.at_ms;
    if (c.sent) ExpectTerminalShowsScreen();
  }
}

TEST_F(TerminalDisplayTest, UnchangedScreenSendsNothingAtUpdate) {
  display_.Update(screen_);
  // A new screen's version matches the display's initial one, so only a flush would draw it.
  EXPECT_TRUE(updates_.empty());
  Place(3, 3, {'x', 0x07});
  display_.Update(screen_);
  // Well past the rate limit, so only the unchanged version can hold the update back.
  now_ += milliseconds(100);
  display_.Update(screen_);
  EXPECT_EQ(updates_.size(), 1u);
}

TEST(TerminalDisplayClockTest, ThousandsOfChangesSendAHandfulOfUpdates) {
  int updates = 0;
  FakeTerminal terminal;
  TerminalDisplay display(
      [&](std::string_view bytes) {
        ++updates;
        terminal.Feed(bytes);
      },
      [] { return std::chrono::steady_clock::now(); });
  Screen screen;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10000; ++i) {
    screen.SetCursor(12 + i % 10, 1);
    screen.WriteStdout("Message " + std::to_string(i));
    display.Update(screen);
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The quotient is a whole number of intervals: after 95 ms it is 4, which allows 6 updates.
  EXPECT_LE(updates, 2 + elapsed / TerminalDisplay::kMinimumInterval);
  EXPECT_LT(updates, 1000);
  // Sends whatever the rate limit still held back, so the rows can be compared.
  display.Flush(screen);
  for (int row = 12; row <= 21; ++row) {
    std::string shown;
    for (int column = 1; column <= 80; ++column) {
      shown.push_back(static_cast<char>(terminal.at(row, column).ch));
    }
    EXPECT_EQ(shown.substr(0, screen.RowText(row).size()), screen.RowText(row));
  }
  // The last message, 9999, went to row 12 + 9 = 21.
  EXPECT_EQ(terminal.row(), 21);
}

TEST(TerminalDisplayFdTest, WritesUpdatesToTheDescriptor) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    TerminalDisplay display(ends[1]);
    Screen screen;
    // Nothing reads the pipe until both flushes are done, so their bytes must fit in its buffer.
    display.Flush(screen);
    screen.SetCursor(3, 4);
    display.Flush(screen);
  }
  // Without this the read loop would never see end of file and would block.
  close(ends[1]);
  std::string received;
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, got);
  close(ends[0]);
  EXPECT_EQ(received.substr(received.size() - 6), "\x1b[3;4H");
  EXPECT_GT(received.size(), 24u * 80u);
}

TEST(Cp437Test, BytesShowAsTheirUnicodeCharacters) {
  struct Case {
    std::uint8_t byte;
    char32_t shown;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x0D, U'\u266A'}, {0x1A, U'\u2192'}, {0x1F, U'\u25BC'},
      {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x9E, U'\u20A7'}, {0xAF, U'\u00BB'}, {0xB0, U'\u2591'}, {0xB1, U'\u2592'}, {0xB2, U'\u2593'},
      {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDD, U'\u258C'},
      {0xDE, U'\u2590'}, {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF9, U'\u2219'},
      {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.shown) << int{c.byte};
}

TEST(Cp437Test, EveryByteButTheNullHasItsOwnCharacter) {
  std::set<char32_t> seen;
  // Starts at 1 because 0x00 shows as a blank, the same character as 0x20.
  for (int byte = 1; byte < 256; ++byte) {
    char32_t shown = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(seen.insert(shown).second) << byte;
    EXPECT_GE(shown, U' ') << byte;
    // DEL and the C1 controls would act on a terminal instead of showing a glyph.
    EXPECT_FALSE(shown >= 0x7F && shown < 0xA0) << byte;
  }
}

}  // namespace
}  // namespace tavlorix
