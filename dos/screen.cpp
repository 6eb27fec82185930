/*
 * Keeps a grid of character cells with a cursor, rows and columns counted from 1. Text enters
 * either with an attribute at the cursor or as a byte stream that wraps and scrolls; version_ goes
 * up as the contents change.
 */
#include "dos/screen.h"

#include <algorithm>

namespace tavlorix {

void Screen::SetCursor(int row, int column) {
  cursor_row_ = row;
  cursor_column_ = column;
  ++version_;
}

// The rows lie end to end, so they are one run of cells.
void Screen::Fill(int top, int bottom, std::uint8_t attr) {
  std::fill(cells_.begin() + Index(top, 1), cells_.begin() + Index(bottom, kColumns) + 1,
            Cell{' ', attr});
  ++version_;
}

// Copies from the top down, so each row is read before it is overwritten; with top equal to bottom
// the row is only blanked.
void Screen::Scroll(int top, int bottom, std::uint8_t attr) {
  for (int row = top; row < bottom; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      cells_[Index(row, column)] = cells_[Index(row + 1, column)];
    }
  }
  Fill(bottom, bottom, attr);
}

void Screen::Put(std::uint8_t ch, std::uint8_t attr) {
  if (cursor_column_ > kColumns) return;
  cells_[Index(cursor_row_, cursor_column_)] = {ch, attr};
  ++cursor_column_;
  ++version_;
}

void Screen::PutText(std::string_view text, std::uint8_t attr) {
  if (text.empty()) return;
  Cell* cell = &cells_[Index(cursor_row_, cursor_column_)];
  for (char c : text) *cell++ = {static_cast<std::uint8_t>(c), attr};
  cursor_column_ += static_cast<int>(text.size());
  ++version_;
}

void Screen::NewLine() {
  if (cursor_row_ < kRows) {
    ++cursor_row_;
  } else {
    Scroll(1, kRows, 0x07);
  }
}

void Screen::WriteStdout(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\r') {
      cursor_column_ = 1;
    } else if (c == '\n') {
      NewLine();
    } else {
      // A full row leaves the cursor one past the end, and only the next printable byte wraps. CR
      // LF after a full row thus gives one new line, not two.
      if (cursor_column_ > kColumns) {
        cursor_column_ = 1;
        NewLine();
      }
      Cell& cell = cells_[Index(cursor_row_, cursor_column_)];
      // The cell's attribute stays.
      cell.ch = static_cast<std::uint8_t>(c);
      ++cursor_column_;
    }
  }
  ++version_;
}

std::string Screen::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    text.push_back(static_cast<char>(at(row, column).ch));
  }
  // For a blank row npos + 1 is 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace tavlorix
