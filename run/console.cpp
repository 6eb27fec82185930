#include "run/console.h"

#include <algorithm>

#include "common/error.h"

namespace tavlorix {

Console::Console(Display& display, Printer& printer) : display_(display), printer_(printer) {}

void Console::SetColours(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    Raise(kIllegalFunctionCall);
  }
  attr_ = Attribute(foreground, background);
}

void Console::ClearTextArea() {
  screen_.Fill(top_, bottom_, attr_);
  screen_.SetCursor(top_, 1);
}

void Console::PlaceCursor(int row, int column) {
  if (row < top_ || row > bottom_ || column < 1 || column > Screen::kColumns) {
    Raise(kIllegalFunctionCall);
  }
  screen_.SetCursor(row, column);
}

void Console::Show(std::string_view text) {
  int room = std::max(0, Screen::kColumns + 1 - screen_.cursor_column());
  if (text.size() <= static_cast<std::size_t>(room)) {
    screen_.PutText(text, attr_);  // all in the cursor's row
  } else {
    for (char c : text) {
      if (screen_.cursor_column() > Screen::kColumns) LineEnd();
      screen_.Put(static_cast<std::uint8_t>(c), attr_);
    }
  }
  LineEnd();
  if (printer_on_) {
    printer_.Write(text);
    printer_.Write("\r\n");
  }
}

// Column 1 of the next row; below the text area the area scrolls up one row.
void Console::LineEnd() {
  if (screen_.cursor_row() < bottom_) {
    screen_.SetCursor(screen_.cursor_row() + 1, 1);
  } else {
    screen_.Scroll(top_, bottom_, attr_);
    screen_.SetCursor(bottom_, 1);
  }
}

void Console::SetTextArea(int top, int bottom) {
  if (top < 1 || bottom > Screen::kRows - 1 || top > bottom) Raise(kIllegalFunctionCall);
  top_ = top;
  bottom_ = bottom;
  screen_.SetCursor(top_, 1);
}

void Console::ShowMessage(int row, int column, std::string_view text, std::size_t times) {
  if (times == 0) return;
  Message& last = last_message_;
  bool untouched = last.version == screen_.version() && last.attr_before == attr_;
  bool same = untouched && last.row == row && last.column == column && last.text == text;
  if (!same) {
    std::uint8_t attr_before = attr_;
    bool printer_on = printer_on_;
    printer_on_ = false;  // the copy below holds every one
    if (untouched && last.in_one_row) {
      // The text area is blank but for the last message's row.
      screen_.Fill(last.row, last.row, attr_);
      screen_.SetCursor(top_, 1);
    } else {
      ClearTextArea();
    }
    PlaceCursor(row, column);
    SetColours(15, 6);
    Show(text);
    SetColours(7, 0);
    printer_on_ = printer_on;
    last.row = row;
    last.column = column;
    last.text.assign(text);  // reuses its memory: the messages are few and short
    last.attr_before = attr_before;
    last.version = screen_.version();
    last.in_one_row =
        row < bottom_ && static_cast<std::size_t>(column - 1) + text.size() <= Screen::kColumns;
  }
  // The screen comes out as after the first showing; only the printer sees the others.
  attr_ = Attribute(7, 0);
  PrintMessage(text, times);
}

void Console::PrintMessage(std::string_view text, std::size_t times) {
  if (!printer_on_) return;
  for (std::size_t i = 0; i < times; ++i) {
    printer_.Write(text);
    printer_.Write("\r\n");
  }
}

void Console::WriteStdout(std::string_view bytes) {
  screen_.WriteStdout(bytes);
  display_.WriteStdout(bytes);
}

void Console::Flush() {
  display_.Flush(screen_);
}

void Console::SwitchPrinter() {
  printer_on_ = !printer_on_;
  printer_.Switch(printer_on_);
}

}  // namespace tavlorix
