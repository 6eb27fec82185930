#include "platform/posix/terminal_display.h"

#include <utility>

#include "platform/posix/fd_output.h"

namespace tavlorix {
namespace {

// Code page 437, byte by byte.
constexpr char16_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The ANSI colour number of each of the eight basic DOS colours.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendPosition(int row, int column, std::string& out) {
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Resets first, so that no blink or brightness of the previous cell stays.
void AppendColours(std::uint8_t attr, std::string& out) {
  int foreground = attr & 0x0F;
  int background = (attr >> 4) & 0x07;
  int fg = (foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 0x07];
  out += "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(40 + kAnsiColour[background]);
  out += (attr & 0x80) ? ";5m" : "m";
}

void WriteToFd(int fd, std::string_view bytes) {
  WriteAll(fd, bytes);
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
  return kCp437[byte];
}

TerminalDisplay::TerminalDisplay(int fd)
    : TerminalDisplay([fd](std::string_view bytes) { WriteToFd(fd, bytes); },
                      [] { return std::chrono::steady_clock::now(); }) {}

TerminalDisplay::TerminalDisplay(Sink sink, Clock clock)
    : sink_(std::move(sink)), clock_(std::move(clock)) {}

void TerminalDisplay::Update(const Screen& screen) {
  if (screen.version() == sent_version_) return;
  std::chrono::steady_clock::time_point now = clock_();
  if (sent_once_ && now - last_send_ < kMinimumInterval) return;
  if (sent_once_ && ShowsAlready(screen)) {
    // The screen came back to what the terminal shows (a message cleared and
    // shown again): the update stays due, so the next change goes out at the
    // next call and a screen that flips between two messages shows both.
    sent_version_ = screen.version();
    return;
  }
  Send(screen, false, now);
}

bool TerminalDisplay::ShowsAlready(const Screen& screen) const {
  if (screen.cursor_row() != sent_cursor_row_ || screen.cursor_column() != sent_cursor_column_) {
    return false;
  }
  for (int row = 1; row <= kShownRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      if (!(sent_[(row - 1) * Screen::kColumns + (column - 1)] == screen.at(row, column))) {
        return false;
      }
    }
  }
  return true;
}

void TerminalDisplay::Flush(const Screen& screen) {
  Send(screen, true, clock_());
}

// Another program may have written to the terminal since the last update, so
// every update starts from an unknown position and colour.
void TerminalDisplay::Send(const Screen& screen, bool final,
                           std::chrono::steady_clock::time_point now) {
  std::string out;
  terminal_row_ = 0;
  terminal_attr_ = -1;
  AppendCells(screen, out);
  int column =
      screen.cursor_column() > Screen::kColumns ? Screen::kColumns : screen.cursor_column();
  AppendPosition(screen.cursor_row(), column, out);
  if (final && colours_set_) {
    out += "\x1b[0m";
    colours_set_ = false;
  }
  sink_(out);
  sent_once_ = true;
  sent_version_ = screen.version();
  sent_cursor_row_ = screen.cursor_row();
  sent_cursor_column_ = screen.cursor_column();
  last_send_ = now;
}

void TerminalDisplay::AppendCells(const Screen& screen, std::string& out) {
  for (int row = 1; row <= kShownRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      Cell& sent = sent_[(row - 1) * Screen::kColumns + (column - 1)];
      const Cell& cell = screen.at(row, column);
      if (sent_once_ && sent == cell) continue;
      AppendCell(row, column, cell, out);
      sent = cell;
    }
  }
}

void TerminalDisplay::AppendCell(int row, int column, Cell cell, std::string& out) {
  if (row != terminal_row_ || column != terminal_column_) AppendPosition(row, column, out);
  if (cell.attr != terminal_attr_) {
    AppendColours(cell.attr, out);
    terminal_attr_ = cell.attr;
    colours_set_ = true;
  }
  AppendUtf8(Cp437ToUnicode(cell.ch), out);
  // Past the last column the terminal's cursor position depends on its wrap
  // rules, so the next cell places it again.
  terminal_row_ = column < Screen::kColumns ? row : 0;
  terminal_column_ = column + 1;
}

}  // namespace tavlorix
