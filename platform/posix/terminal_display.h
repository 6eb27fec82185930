// The display that mirrors rows 1 to 24 of the screen onto the top rows of a
// terminal with ANSI escape sequences: cursor positions, the 16 colours as SGR
// colours (blink for the attribute's bit 7), code page 437 as Unicode in UTF-8.
// Row 25 is never drawn.
#ifndef TAVLORIX_PLATFORM_TERMINAL_DISPLAY_H_
#define TAVLORIX_PLATFORM_TERMINAL_DISPLAY_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/display.h"

namespace tavlorix {

// The Unicode character that code page 437 shows for byte (0x00 as a blank,
// the graphic glyphs for 0x01 to 0x1F and 0x7F).
char32_t Cp437ToUnicode(std::uint8_t byte);

class TerminalDisplay : public Display {
 public:
  using Sink = std::function<void(std::string_view)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Every update goes to the terminal on file descriptor fd.
  explicit TerminalDisplay(int fd);
  // Every update is handed to sink in one piece; clock tells the time that
  // limits the rate of updates.
  TerminalDisplay(Sink sink, Clock clock);

  // Sends the cells changed since the last update, unless nothing changed or
  // an update went out less than a fiftieth of a second ago; then the change
  // is held back, and the first call once that fiftieth has passed sends the
  // screen as it stands then, whatever changed last. A screen that has come
  // back to what the terminal shows sends nothing and leaves the update due.
  void Update(const Screen& screen) override;
  // Sends every changed cell, puts the terminal's cursor at the screen's
  // cursor and, when colours were set, resets them (SGR 0).
  void Flush(const Screen& screen) override;
  // The screen shows these bytes already.
  void WriteStdout(std::string_view) override {}

  static constexpr std::chrono::milliseconds kMinimumInterval{20};
  static constexpr int kShownRows = 24;

 private:
  void Send(const Screen& screen, bool final, std::chrono::steady_clock::time_point now);
  // Whether the terminal shows the screen's cells and cursor already.
  bool ShowsAlready(const Screen& screen) const;
  void AppendCells(const Screen& screen, std::string& out);
  void AppendCell(int row, int column, Cell cell, std::string& out);

  Sink sink_;
  Clock clock_;
  std::chrono::steady_clock::time_point last_send_{};
  bool sent_once_ = false;
  std::uint64_t sent_version_ = 0;
  int sent_cursor_row_ = 0;
  int sent_cursor_column_ = 0;
  std::array<Cell, kShownRows * Screen::kColumns> sent_{};
  // Where the terminal stands within one update; 0 when not known.
  int terminal_row_ = 0;
  int terminal_column_ = 0;
  int terminal_attr_ = -1;  // -1: not known in this update
  bool colours_set_ = false;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_TERMINAL_DISPLAY_H_
