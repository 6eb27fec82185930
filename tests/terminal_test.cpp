// The program on a real terminal: a tmux pane of its own (a private tmux
// server per test), read back character by character with its colours, and
// keys typed into it as a sysop types them.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "stages/startup.h"
#include "testing/case_name.h"
#include "testing/test_labels.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

// They need tmux (ctest -L terminal runs them alone, -LE terminal all others).
TAVLORIX_TEST_LABELS("terminal");

using std::chrono::milliseconds;

constexpr const char kPrompt[] = "TTSH> ";

// What the run leaves: the banner and text area colours in the program's own
// colour numbers (foreground, background mod 8); -1 is the terminal's default.
struct Colours {
  int foreground;
  int background;
  bool operator==(const Colours&) const = default;
};
constexpr Colours kBanner = {11, 1};
constexpr Colours kClearedBlue = {15, 1};
constexpr Colours kNormal = {7, 0};
constexpr Colours kMessage = {15, 6};
constexpr Colours kDefault = {-1, -1};

void PrintTo(const Colours& c, std::ostream* os) {
  *os << c.foreground << " on " << c.background;
}

struct Cell {
  std::string ch = " ";  // one character in UTF-8
  Colours colours = kDefault;
};

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command and returns what it wrote to standard output.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  pclose(pipe);
  return out;
}

bool Eventually(const std::function<bool()>& condition, milliseconds limit = milliseconds(10000)) {
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

// The ANSI colour number of each colour, back to the program's numbering.
constexpr int kDosColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void ApplySgr(const std::vector<int>& params, Colours& colours) {
  for (size_t i = 0; i < params.size(); ++i) {
    int p = params[i];
    if (p == 0) colours = kDefault;
    if (p >= 30 && p <= 37) colours.foreground = kDosColour[p - 30];
    if (p >= 90 && p <= 97) colours.foreground = 8 + kDosColour[p - 90];
    if (p == 39) colours.foreground = -1;
    if (p >= 40 && p <= 47) colours.background = kDosColour[p - 40];
    if (p >= 100 && p <= 107) colours.background = kDosColour[p - 100];
    if (p == 49) colours.background = -1;
    if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      int n = params[i + 2];
      int colour = n < 16 ? (n & 8) + kDosColour[n & 7] : -1;
      (p == 38 ? colours.foreground : colours.background) = colour;
      i += 2;
    }
  }
}

// A pane as tmux shows it: capture-pane -e writes each colour change once and
// carries it on over line ends.
class Pane {
 public:
  Pane(const std::string& captured, int columns, int rows) : cells_(rows) {
    Colours colours = kDefault;
    size_t row = 0;
    for (size_t i = 0; i < captured.size() && row < cells_.size();) {
      unsigned char c = static_cast<unsigned char>(captured[i]);
      if (c == 0x1B) {
        i = ReadEscape(captured, i, colours);
      } else if (c == '\n') {
        ++row;
        ++i;
      } else {
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        cells_[row].push_back({captured.substr(i, length), colours});
        i += length;
      }
    }
    for (auto& line : cells_) line.resize(columns);
  }

  const Cell& at(int row, int column) const { return cells_[row - 1][column - 1]; }
  int columns() const { return static_cast<int>(cells_[0].size()); }

  // The characters of a row without its trailing blanks.
  std::string Text(int row) const {
    std::string text;
    for (const Cell& cell : cells_[row - 1]) text += cell.ch;
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  // Whether the row is blank in colours from column first on.
  bool Blank(int row, Colours colours, int first = 1) const {
    for (int column = first; column <= columns(); ++column) {
      if (at(row, column).ch != " " || !(at(row, column).colours == colours)) return false;
    }
    return true;
  }

  std::string Dump() const {
    std::string dump;
    for (size_t row = 1; row <= cells_.size(); ++row) dump += Text(static_cast<int>(row)) + "\n";
    return dump;
  }

 private:
  static size_t ReadEscape(const std::string& s, size_t i, Colours& colours) {
    if (i + 1 >= s.size() || s[i + 1] != '[') return i + 2;
    size_t end = s.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
    if (end == std::string::npos) return s.size();
    if (s[end] == 'm') {
      std::vector<int> params;
      std::string digits = s.substr(i + 2, end - i - 2);
      for (size_t at = 0; at <= digits.size();) {
        size_t next = digits.find_first_of(";:", at);
        if (next == std::string::npos) next = digits.size();
        params.push_back(next > at ? std::atoi(digits.substr(at, next - at).c_str()) : 0);
        at = next + 1;
      }
      ApplySgr(params, colours);
    }
    return end + 1;
  }

  std::vector<std::vector<Cell>> cells_;
};

// A tmux server of the test's own, with one pane running an interactive shell
// (with job control, as a sysop's) in the scratch directory. The binary is
// $T in that shell, so that the typed line stays short.
class Terminal {
 public:
  Terminal(const Scratch& dir, int columns, int rows, const std::string& environment = "")
      : dir_(dir), columns_(columns), rows_(rows) {
    std::string shell = "env -i PATH=/usr/bin:/bin TERM=screen PS1=" + Quote(kPrompt) +
                        " T=" + Quote(TAVLORIX_BINARY) + " " + environment + " /bin/sh -i";
    Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
         std::to_string(rows) + " -c " + Quote(dir.path()) + " " + Quote(shell));
    started_ = Eventually([this] { return Screen().Text(1) == "TTSH>"; });
  }
  ~Terminal() { Tmux("kill-server"); }

  bool started() const { return started_; }

  // Types a line of text and Enter.
  void TypeLine(const std::string& text) {
    Tmux("send-keys -l " + Quote(text));
    Keys("Enter");
  }
  // Sends keys by their tmux names (C-c, Enter), or text as typed after "-l".
  void Keys(const std::string& keys) { Tmux("send-keys " + keys); }

  // Starts the binary after clearing the pane; before it, row 25 gets a mark
  // that the run must leave alone.
  // command stands for the binary ("$T" in the pane's shell).
  void StartRun(const std::string& command = "\"$T\"") {
    TypeLine("printf '\\033[2J\\033[25;1Hrow 25 kept'; " + command + "; echo $? > STATUS");
  }

  Pane Screen() const { return Pane(Tmux("capture-pane -p -e -N"), columns_, rows_); }

  // From now on every byte the pane is sent goes into the file as well: what
  // the run sent, not a sample of the screen.
  void Record(const std::string& file) { Tmux("pipe-pane " + Quote("cat > " + Quote(file))); }

  // Row and column, counted from 1.
  std::pair<int, int> Cursor() const {
    int row = 0, column = 0;
    std::sscanf(Tmux("display-message -p '#{cursor_y} #{cursor_x}'").c_str(), "%d %d", &row,
                &column);
    return {row + 1, column + 1};
  }

  // The exit status the shell recorded after the run, once it is there.
  std::optional<int> Status() const {
    std::string text = dir_.Read("STATUS");
    if (text.empty() || text.back() != '\n') return std::nullopt;
    return std::atoi(text.c_str());
  }
  std::optional<int> WaitStatus() const {
    Eventually([this] { return Status().has_value(); });
    return Status();
  }

  bool WaitText(int row, const std::string& text) const {
    return Eventually([&] { return Screen().Text(row) == text; });
  }

  // The pane's terminal settings as `stty -a` shows them.
  std::string Settings() const {
    std::string tty = Tmux("display-message -p '#{pane_tty}'");
    tty.erase(tty.find_last_not_of('\n') + 1);
    return Capture("stty -a < " + Quote(tty) + " 2>/dev/null");
  }

  // The terminal goes away, as when the sysop's connection drops.
  void HangUp() { Tmux("kill-server"); }

 private:
  std::string Tmux(const std::string& arguments) const {
    return Capture("tmux -u -S " + Quote(dir_.path() + "/.tmux") + " " + arguments +
                   " 2>/dev/null");
  }

  const Scratch& dir_;
  int columns_;
  int rows_;
  bool started_ = false;
};

bool HaveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
  }

  // One TIC file of an area that the table lists, and the output NEWS.TXT.
  void WriteBbs() const {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.Write("IN/A.TIC", "Area alpha\r\nFile a.zip\r\n");
    dir.Write("TAVLORIX.DAT", "AREA ALPHA,Alpha files,ALPHA.BLK\r\n");
    dir.Write("QLEPHEAD.DAT", "New files\r\n");
    dir.Write("ALPHA.BLK", "a.zip  An archive\r\n");
  }

  // COMSPEC for a listing that takes a second: the interpreter marks that it
  // has started, sleeps, then puts the listing in place in one move.
  std::string SlowListing() const {
    std::string path = dir.path() + "/.slowdir";
    dir.Write(".slowdir",
              "#!/bin/sh\n"
              ": > .started\n"
              "sleep 1\n"
              "printf '%s\\r\\n' ' Volume in drive C has no label' '' "
              "'A        TIC        24 01-01-80  12:00a' > .listing\n"
              "mv .listing TICINFO.DAT\n");
    chmod(path.c_str(), 0755);
    return "COMSPEC=" + Quote(path);
  }

  // A matching stage that runs for a while: kLongItems areas, every second
  // one in the table with a block of 20 lines.
  static constexpr int kLongItems = 6000;
  void WriteLongBbs() const {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.Write("QLEPHEAD.DAT", "New files\r\n");
    std::string block;
    for (int i = 1; i <= 20; ++i) block += "file" + std::to_string(i) + ".zip  An archive\r\n";
    dir.Write("A.BLK", block);
    std::string table;
    for (int i = 1; i <= kLongItems; ++i) {
      char area[16];
      std::snprintf(area, sizeof area, "A%05d", i);
      dir.Write(std::string("IN/") + area + ".TIC", std::string("Area ") + area + "\r\n");
      if (i % 2 == 0) table += std::string("AREA ") + area + ",Files of " + area + ",A.BLK\r\n";
    }
    dir.Write("TAVLORIX.DAT", table);
  }

  // A script that runs the binary as the job of the pane's shell and records
  // its process id in .pid and its exit status in STATUS. It ignores the keys'
  // signals and the hang-up itself, so that it outlives them.
  void WriteRunScript() const {
    dir.Write(".run",
              "#!/bin/sh\n"
              "trap '' HUP INT QUIT TSTP\n"
              "sh -c 'echo $$ > .pid; exec \"$0\"' \"$T\"\n"
              "echo $? > STATUS\n");
    chmod((dir.path() + "/.run").c_str(), 0755);
  }

  Scratch dir;
};

constexpr const char kSearching[] = "Searching for a match!";
constexpr const char kWriting[] = "Writting the match!";

// Whether row shows text from column 30 on, white on brown, and nothing else.
bool ShowsMessage(const Pane& pane, int row, const std::string& text) {
  if (pane.Text(row) != std::string(29, ' ') + text) return false;
  for (int column = 30; column < 30 + static_cast<int>(text.size()); ++column) {
    if (!(pane.at(row, column).colours == kMessage)) return false;
  }
  return true;
}

bool ShowsAMessage(const Pane& pane) {
  return ShowsMessage(pane, 12, kSearching) || ShowsMessage(pane, 19, kWriting);
}

// Whether `stty -a` output lists flag ("echo", "-echo").
bool HasFlag(const std::string& settings, const std::string& flag) {
  return std::regex_search(settings, std::regex("(^|\\s)" + flag + "(\\s|$)"));
}

// The run holds after Ctrl+Z: it reads the terminal in non-canonical mode.
bool Held(const Terminal& terminal) {
  return HasFlag(terminal.Settings(), "-icanon");
}

// The row that shows text, or 0.
int RowOf(const Pane& pane, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (pane.Text(row) == text) return row;
  }
  return 0;
}

bool ShowsAnywhere(const Pane& pane, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (pane.Text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The banner as the terminal shows code page 437: the four characters it is
// drawn with.
std::string BannerAsUnicode(int index) {
  std::string text;
  for (char c : BannerRows()[index]) {
    switch (static_cast<unsigned char>(c)) {
      case 0xB1:
        text += "\u2592";
        break;
      case 0xDB:
        text += "\u2588";
        break;
      case 0xDC:
        text += "\u2584";
        break;
      case 0xDF:
        text += "\u2580";
        break;
      default:
        text += c;
    }
  }
  return text;
}

void ExpectBanner(const Pane& pane) {
  EXPECT_TRUE(pane.Blank(1, kClearedBlue));
  for (int row = 2; row <= 9; ++row) {
    std::string expected = BannerAsUnicode(row - 2);
    EXPECT_EQ(pane.Text(row), expected) << "row " << row;
    int last = 0;
    for (int column = 1; column <= pane.columns(); ++column) {
      if (pane.at(row, column).ch != " ") last = column;
    }
    for (int column = 1; column <= last; ++column) {
      EXPECT_EQ(pane.at(row, column).colours, kBanner) << "row " << row << " column " << column;
    }
    EXPECT_TRUE(pane.Blank(row, kClearedBlue, last + 1)) << "row " << row;
  }
  EXPECT_TRUE(pane.Blank(10, kClearedBlue));
}

class NormalRunTest : public TerminalTest, public ::testing::WithParamInterface<int> {};

TEST_P(NormalRunTest, BannerStaysAndTheShellGoesOnBelowIt) {
  int rows = GetParam();
  WriteBbs();
  Terminal terminal(dir, 80, rows);
  ASSERT_TRUE(terminal.started());
  terminal.StartRun();
  ASSERT_EQ(terminal.WaitStatus(), 0);
  ASSERT_TRUE(terminal.WaitText(11, "TTSH>"));
  Pane pane = terminal.Screen();
  SCOPED_TRACE(pane.Dump());
  ExpectBanner(pane);
  EXPECT_TRUE(pane.Blank(11, kNormal, sizeof kPrompt));
  for (int row = 12; row <= 23; ++row) EXPECT_TRUE(pane.Blank(row, kNormal)) << "row " << row;
  EXPECT_TRUE(pane.Blank(24, kClearedBlue));
  if (rows == 25) {
    EXPECT_EQ(pane.Text(25), "row 25 kept");
  }
  EXPECT_EQ(terminal.Cursor(), std::make_pair(11, static_cast<int>(sizeof kPrompt)));
  EXPECT_EQ(dir.Read("NEWS.TXT"), "NEW FILES\r\nALPHA FILES\r\nA.ZIP  AN ARCHIVE\r\n");
}

INSTANTIATE_TEST_SUITE_P(Sizes, NormalRunTest, ::testing::Values(25, 24),
                         [](const auto& size) { return "80x" + std::to_string(size.param); });

// A warning about a TIC file comes once the screen is done with: the banner
// and the text area are those of any normal run, the warning below them.
TEST_F(TerminalTest, WarningComesBelowTheScreenOfANormalRun) {
  WriteBbs();
  dir.Write("IN/B.TIC", "Created by HTick\nArea alpha\n");
  Terminal terminal(dir, 80, 25);
  ASSERT_TRUE(terminal.started());
  terminal.StartRun();
  ASSERT_EQ(terminal.WaitStatus(), 0);
  const std::string line = "tavlorix: warning: IN\\B.TIC (" + dir.path() +
                           "/IN/B.TIC): its area line 'CREATED BY HTICK...' does not begin with "
                           "Area; --area-keyword finds the Area line anywhere in the file";
  const int line_rows = static_cast<int>((line.size() + 79) / 80);
  ASSERT_TRUE(terminal.WaitText(11 + line_rows, "TTSH>"));
  Pane pane = terminal.Screen();
  SCOPED_TRACE(pane.Dump());
  ExpectBanner(pane);
  // A row's text ends at its last character: a blank that ended a row is
  // not told apart from none, so the blanks are left out of the comparison.
  auto without_blanks = [](std::string text) {
    std::erase(text, ' ');
    return text;
  };
  std::string shown;
  for (int row = 11; row < 11 + line_rows; ++row) shown += pane.Text(row);
  EXPECT_EQ(without_blanks(shown), without_blanks(line));
  EXPECT_TRUE(pane.Blank(24, kClearedBlue));
  EXPECT_EQ(dir.Read("NEWS.TXT"), "NEW FILES\r\nALPHA FILES\r\nA.ZIP  AN ARCHIVE\r\n");
}

TEST_F(TerminalTest, EmptyRunLeavesItsMessageAndTheShellGoesOnBelowIt) {
  WriteConfig(dir, "IN", "NEWS.TXT");
  dir.MakeDirectory("IN");
  Terminal terminal(dir, 80, 25);
  ASSERT_TRUE(terminal.started());
  terminal.StartRun();
  ASSERT_EQ(terminal.WaitStatus(), 0);
  ASSERT_TRUE(terminal.WaitText(13, "TTSH>"));
  Pane pane = terminal.Screen();
  SCOPED_TRACE(pane.Dump());
  const std::string message = "Nothing to Process at this time";
  EXPECT_EQ(pane.Text(12), std::string(23, ' ') + message);
  for (int column = 1; column <= 80; ++column) {
    bool inside = column >= 24 && column < 24 + static_cast<int>(message.size());
    EXPECT_EQ(pane.at(12, column).colours, inside ? kMessage : kNormal) << "column " << column;
  }
  EXPECT_TRUE(pane.Blank(11, kNormal));
  EXPECT_EQ(terminal.Cursor(), std::make_pair(13, static_cast<int>(sizeof kPrompt)));
  EXPECT_FALSE(dir.Exists("NEWS.TXT"));
}

// --check and --help answer below the command line, as other commands do:
// no banner, no cleared screen, no prompt for a key.
TEST_F(TerminalTest, CheckAndHelpShowNoScreen) {
  WriteBbs();
  Terminal terminal(dir, 80, 25);
  ASSERT_TRUE(terminal.started());
  terminal.TypeLine("\"$T\" --check; echo $? > STATUS");
  ASSERT_EQ(terminal.WaitStatus(), 0);
  ASSERT_TRUE(terminal.WaitText(3, "TTSH>"));
  Pane pane = terminal.Screen();
  SCOPED_TRACE(pane.Dump());
  EXPECT_EQ(pane.Text(2), "ok");
  EXPECT_TRUE(pane.Blank(4, kDefault));
  terminal.TypeLine("\"$T\" --help | head -n 1");
  ASSERT_TRUE(terminal.WaitText(5, "TTSH>"));
  EXPECT_EQ(terminal.Screen().Text(4), "Usage: tavlorix [OPTION]...");
  EXPECT_FALSE(dir.Exists("TICINFO.DAT"));
}

TEST_F(TerminalTest, MissingConfigurationIsReportedAndTheRunWaitsForAKey) {
  Terminal terminal(dir, 80, 25);
  ASSERT_TRUE(terminal.started());
  terminal.StartRun();
  ASSERT_TRUE(terminal.WaitText(14, "Hit any key to return to system"));
  Pane pane = terminal.Screen();
  SCOPED_TRACE(pane.Dump());
  // The run ended before the text area was cleared in its normal colours: the
  // report's cells keep the colours of the first clear.
  for (int row = 11; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(pane.at(row, column).colours, kClearedBlue)
          << "row " << row << " column " << column;
    }
  }
  EXPECT_TRUE(std::regex_match(
      pane.Text(12),
      std::regex("File not found in module TAVLORIX at address [0-9A-F]{4}:[0-9A-F]{4}")));
  EXPECT_EQ(pane.Text(13), "");
  // It waits for the key (the terminal out of canonical mode), not ended.
  ASSERT_TRUE(Eventually([&] { return Held(terminal); }));
  EXPECT_FALSE(terminal.Status().has_value());
  terminal.Keys("-l x");
  EXPECT_EQ(terminal.WaitStatus(), 1);
  // After the key, the line that names the file comes on standard error,
  // below the screen's rows; the key was taken by the prompt, not left for
  // the shell.
  const std::string line = "tavlorix: opening the configuration file: TAVLORIX.CFG (" + dir.path() +
                           "/TAVLORIX.CFG): No such file or directory";
  const int line_rows = static_cast<int>((line.size() + 79) / 80);
  EXPECT_TRUE(terminal.WaitText(15 + line_rows, "TTSH>"));
  Pane after = terminal.Screen();
  std::string shown;
  for (int row = 15; row < 15 + line_rows; ++row) shown += after.Text(row);
  EXPECT_EQ(shown, line);
  EXPECT_FALSE(dir.Exists("TICINFO.DAT"));
  EXPECT_FALSE(dir.Exists("TICAREA.DAT"));
}

TEST_F(TerminalTest, CtrlCDuringTheListingStopsTheRunOnceTheListingIsDone) {
  WriteBbs();
  Terminal terminal(dir, 80, 25, SlowListing());
  ASSERT_TRUE(terminal.started());
  terminal.StartRun();
  ASSERT_TRUE(Eventually([&] { return dir.Exists(".started"); }));
  terminal.Keys("C-c");
  std::this_thread::sleep_for(milliseconds(100));
  Pane during = terminal.Screen();
  if (!dir.Exists("TICINFO.DAT")) {
    EXPECT_EQ(during.Text(11), "") << during.Dump();
  }
  ASSERT_TRUE(terminal.WaitText(13, "Hit any key to return to system"));
  Pane pane = terminal.Screen();
  SCOPED_TRACE(pane.Dump());
  EXPECT_EQ(pane.Text(11), "*Break*");
  EXPECT_EQ(pane.Text(12), "");
  // The run stopped at the first check after the listing.
  EXPECT_TRUE(dir.Exists("TICINFO.DAT"));
  EXPECT_FALSE(dir.Exists("TICAREA.DAT"));
  terminal.Keys("-l x");
  EXPECT_EQ(terminal.WaitStatus(), 130);
}

TEST_F(TerminalTest, CtrlZHoldsTheRunUntilAKey) {
  WriteBbs();
  Terminal terminal(dir, 80, 25, SlowListing());
  ASSERT_TRUE(terminal.started());
  terminal.StartRun();
  ASSERT_TRUE(Eventually([&] { return dir.Exists(".started"); }));
  terminal.Keys("C-z");
  ASSERT_TRUE(Eventually([&] { return dir.Exists("TICINFO.DAT"); }));
  // Held at the first check after the listing, waiting for the key: the
  // listing scan has not begun.
  ASSERT_TRUE(Eventually([&] { return Held(terminal); }));
  EXPECT_FALSE(terminal.Status() || dir.Exists("TICAREA.DAT"));
  terminal.Keys("-l x");
  EXPECT_EQ(terminal.WaitStatus(), 0);
  // The key that ended the hold was discarded, not left for the shell.
  EXPECT_TRUE(terminal.WaitText(11, "TTSH>")) << terminal.Screen().Dump();
  EXPECT_EQ(dir.Read("NEWS.TXT"), "NEW FILES\r\nALPHA FILES\r\nA.ZIP  AN ARCHIVE\r\n");
}

// On a terminal narrower than the screen nothing is drawn; the error report
// and its prompt are written as they are. The pane is cleared first, so the
// first row is the one the run starts on.
struct NarrowCase {
  const char* name;
  bool configured;
  std::vector<std::string> rows;  // rows 1 on, after the run
  int status;
  const char* stderr_pattern;
};

class NarrowTerminalTest : public TerminalTest, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(NarrowTerminalTest, ShowsNothingButTheReport) {
  if (GetParam().configured) WriteBbs();
  Terminal terminal(dir, 79, 25);
  ASSERT_TRUE(terminal.started());
  terminal.TypeLine("printf '\\033[H\\033[2J'; \"$T\" 2> STDERR; echo $? > STATUS");
  if (!GetParam().configured) {
    ASSERT_TRUE(terminal.WaitText(4, "Hit any key to return to system"));
    terminal.Keys("-l x");
  }
  EXPECT_EQ(terminal.WaitStatus(), GetParam().status);
  const std::vector<std::string>& rows = GetParam().rows;
  ASSERT_TRUE(terminal.WaitText(static_cast<int>(rows.size()), "TTSH>"));
  Pane pane = terminal.Screen();
  for (size_t row = 1; row <= rows.size(); ++row) {
    std::string text = pane.Text(static_cast<int>(row));
    EXPECT_TRUE(std::regex_match(text, std::regex(rows[row - 1]))) << "row " << row << ": " << text;
  }
  for (int row = static_cast<int>(rows.size()) + 1; row <= 25; ++row) {
    EXPECT_EQ(pane.Text(row), "") << "row " << row;
  }
  EXPECT_TRUE(std::regex_match(dir.Read("STDERR"), std::regex(GetParam().stderr_pattern)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowTerminalTest,
    ::testing::Values(
        NarrowCase{"NormalRun", true, {"TTSH>"}, 0, ""},
        NarrowCase{"MissingConfiguration",
                   false,
                   {"", "File not found in module TAVLORIX at address [0-9A-F]{4}:[0-9A-F]{4}", "",
                    "Hit any key to return to system", "TTSH>"},
                   1,
                   "tavlorix: opening the configuration file: TAVLORIX.CFG \\(.*/TAVLORIX.CFG\\): "
                   "No such file or directory\n"}),
    CaseName());

// While the matching stage runs, the run sends the terminal the message of
// the step it is in, searching and writing by turns, as every byte sent
// shows; sampled meanwhile, the terminal shows a message (white on brown at
// column 30 of row 12 or 19), not a text area cleared for it.
TEST_F(TerminalTest, LongMatchingStageShowsItsProgressMessages) {
  WriteLongBbs();
  Terminal terminal(dir, 80, 25);
  ASSERT_TRUE(terminal.started());
  terminal.Record(dir.path() + "/.sent");
  terminal.StartRun();
  int with_message = 0;
  int without_message = 0;  // between two captures that show one
  int without_since_message = 0;
  Eventually(
      [&] {
        Pane pane = terminal.Screen();
        bool search = ShowsMessage(pane, 12, kSearching);
        bool write = ShowsMessage(pane, 19, kWriting);
        if (search || write) {
          ++with_message;
          without_message += without_since_message;
          without_since_message = 0;
        } else if (with_message > 0) {
          ++without_since_message;
        }
        return terminal.Status().has_value();
      },
      milliseconds(30000));
  // The run sent both messages, whichever the captures happened to catch.
  std::string bytes = dir.Read(".sent");
  EXPECT_NE(bytes.find(kSearching), std::string::npos);
  EXPECT_NE(bytes.find(kWriting), std::string::npos);
  // A capture may catch tmux in the middle of an update.
  EXPECT_LE(without_message * 4, with_message)
      << with_message << " captures showed a message, " << without_message << " did not";
  EXPECT_EQ(terminal.WaitStatus(), 0);
}

// Keys typed while the run owns the terminal, Ctrl+Z and the key that ends
// its hold among them, are not echoed; the line typed ahead is the shell's
// after the run, and the terminal's settings are as before.
TEST_F(TerminalTest, TypedKeysAreNotShownAndStayForTheShell) {
  WriteLongBbs();
  Terminal terminal(dir, 80, 25);
  ASSERT_TRUE(terminal.started());
  std::string before = terminal.Settings();
  ASSERT_TRUE(HasFlag(before, "echo")) << before;
  terminal.StartRun();
  ASSERT_TRUE(Eventually([&] { return ShowsAMessage(terminal.Screen()); }));
  std::string during = terminal.Settings();
  for (const char* flag : {"-echo", "-echoctl", "icanon"}) {
    EXPECT_TRUE(HasFlag(during, flag)) << flag << " in " << during;
  }
  terminal.Keys("C-z");
  ASSERT_TRUE(Eventually([&] { return Held(terminal); }));
  terminal.Keys("-l q");
  terminal.TypeLine("echo typed ahead > KEPT");
  EXPECT_EQ(terminal.WaitStatus(), 0);
  EXPECT_TRUE(Eventually([&] { return dir.Exists("KEPT"); })) << "the shell lost the typed line";
  Pane pane = terminal.Screen();
  SCOPED_TRACE(pane.Dump());
  for (const char* shown : {"^", "q", "typed"}) EXPECT_FALSE(ShowsAnywhere(pane, shown)) << shown;
  EXPECT_EQ(terminal.Settings(), before);
}

// A stop requested while the run is held after Ctrl+Z ends the hold and the
// run: "*Break*" and 128 + the signal, the temporary files left in place.
enum class StopKind { kCtrlC, kSigterm, kHangUp };
struct HoldStopCase {
  const char* name;
  StopKind kind;
  int status;
};

class StopDuringHoldTest : public TerminalTest,
                           public ::testing::WithParamInterface<HoldStopCase> {};

TEST_P(StopDuringHoldTest, EndsTheHoldAndTheRun) {
  WriteLongBbs();
  WriteRunScript();
  Terminal terminal(dir, 80, 25);
  ASSERT_TRUE(terminal.started());
  std::string before = terminal.Settings();
  terminal.TypeLine("printf '\\033[2J'; ./.run");
  ASSERT_TRUE(Eventually([&] { return ShowsAMessage(terminal.Screen()); }));
  terminal.Keys("C-z");
  ASSERT_TRUE(Eventually([&] { return Held(terminal); }));
  switch (GetParam().kind) {
    case StopKind::kCtrlC:
      terminal.Keys("C-c");
      break;
    case StopKind::kSigterm:
      ASSERT_EQ(kill(std::atoi(dir.Read(".pid").c_str()), SIGTERM), 0);
      break;
    case StopKind::kHangUp:
      terminal.HangUp();
      break;
  }
  if (GetParam().kind != StopKind::kHangUp) {
    const std::string prompt = "Hit any key to return to system";
    ASSERT_TRUE(Eventually([&] { return RowOf(terminal.Screen(), prompt) != 0; }))
        << terminal.Screen().Dump();
    Pane pane = terminal.Screen();
    SCOPED_TRACE(pane.Dump());
    EXPECT_EQ(pane.Text(RowOf(pane, prompt) - 2), "*Break*");
    EXPECT_FALSE(ShowsAnywhere(pane, "^"));
    terminal.Keys("-l q");
  }
  EXPECT_EQ(terminal.WaitStatus(), GetParam().status);
  EXPECT_TRUE(dir.Exists("TICAREA.TXT"));
  if (GetParam().kind != StopKind::kHangUp) {
    EXPECT_EQ(terminal.Settings(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, StopDuringHoldTest,
                         ::testing::Values(HoldStopCase{"CtrlC", StopKind::kCtrlC, 130},
                                           HoldStopCase{"Sigterm", StopKind::kSigterm, 143},
                                           HoldStopCase{"HangUp", StopKind::kHangUp, 129}),
                         CaseName());

// The terminal's settings after the run are those before it, however the run
// ended. A run in the background of the shell leaves them alone (changing them
// would stop it).
enum class Setup { kBbs, kEmpty, kNone };
struct SettingsCase {
  const char* name;
  Setup setup;
  bool stop;
  bool background;
  int status;
};

class SettingsTest : public TerminalTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTest, SettingsAfterTheRunAreThoseBefore) {
  const SettingsCase& c = GetParam();
  if (c.setup == Setup::kBbs) WriteBbs();
  if (c.setup == Setup::kEmpty) {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.MakeDirectory("IN");
  }
  Terminal terminal(dir, 80, 25, c.stop ? SlowListing() : "");
  ASSERT_TRUE(terminal.started());
  std::string before = terminal.Settings();
  terminal.StartRun(c.background ? "\"$T\" & wait $!" : "\"$T\"");
  if (c.stop) {
    ASSERT_TRUE(Eventually([&] { return dir.Exists(".started"); }));
    terminal.Keys("C-c");
  }
  if (c.setup == Setup::kNone || c.stop) {
    ASSERT_TRUE(Eventually(
        [&] { return RowOf(terminal.Screen(), "Hit any key to return to system") != 0; }));
    terminal.Keys("-l q");
  }
  EXPECT_EQ(terminal.WaitStatus(), c.status);
  EXPECT_EQ(terminal.Settings(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SettingsTest,
    ::testing::Values(SettingsCase{"Normal", Setup::kBbs, false, false, 0},
                      SettingsCase{"Empty", Setup::kEmpty, false, false, 0},
                      SettingsCase{"FatalReport", Setup::kNone, false, false, 1},
                      SettingsCase{"Stop", Setup::kBbs, true, false, 130},
                      SettingsCase{"InTheBackground", Setup::kBbs, false, true, 0}),
    CaseName());

}  // namespace
}  // namespace tavlorix
