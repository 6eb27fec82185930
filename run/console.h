// The console operations every stage uses to show something: colour pairs, the
// text area, the cursor and shown texts, with the printer copy.
#ifndef TAVLORIX_RUN_CONSOLE_H_
#define TAVLORIX_RUN_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/screen.h"
#include "platform/display.h"
#include "platform/printer.h"

namespace tavlorix {

class Console {
 public:
  // *display and *printer must outlive the console.
  Console(Display& display, Printer& printer);

  // Later output and clears use this pair. Raises kIllegalFunctionCall for a
  // foreground above 31 or a background above 15.
  void SetColours(int foreground, int background);
  // Blanks the rows of the text area in the current pair; the cursor goes to
  // the top row of the text area, column 1.
  void ClearTextArea();
  // Raises kIllegalFunctionCall unless row lies in the text area and column
  // in 1 to 80.
  void PlaceCursor(int row, int column);
  // Writes text at the cursor in the current pair, then a line end.
  void Show(std::string_view text);
  // The text area becomes rows top to bottom; the cursor goes to (top, 1).
  void SetTextArea(int top, int bottom);

  // A progress message: clear the text area, place the cursor at (row,
  // column), set 15 on 6, show text, set 7 on 0. Showing the same message
  // again on a screen that has not changed since costs next to nothing, so
  // showing it `times` times in a row leaves the screen as showing it once;
  // the printer copy gets every one.
  void ShowMessage(int row, int column, std::string_view text, std::size_t times = 1);

  // Writes through the process's standard output at the cursor; the text area
  // and the colour pair do not apply.
  void WriteStdout(std::string_view bytes);
  // Between two steps: the display may send what changed.
  void Update() { display_.Update(screen_); }
  // Sends what the display held back; at every wait and at the end.
  void Flush();

  // Ctrl+Print Screen: the printer copy on or off.
  void SwitchPrinter();

  const Screen& screen() const { return screen_; }
  int top() const { return top_; }
  int bottom() const { return bottom_; }

 private:
  void LineEnd();
  void PrintMessage(std::string_view text, std::size_t times);

  Display& display_;
  Printer& printer_;
  Screen screen_;
  int top_ = 1;
  int bottom_ = 24;
  std::uint8_t attr_ = 0x07;
  bool printer_on_ = false;

  // The last progress message and the screen version it left behind.
  struct Message {
    int row = 0;
    int column = 0;
    std::string text;
    std::uint8_t attr_before = 0;
    std::uint64_t version = 0;
    // Shown within its row, and no scroll after it: the rest of the text
    // area is blank in attr_before.
    bool in_one_row = false;
  };
  Message last_message_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_RUN_CONSOLE_H_
