// The 80 x 25 text screen: a code page 437 byte and a colour attribute per
// cell, and the cursor. It is the truth that every console operation changes
// and that tests read; a Display may mirror it.
#ifndef TAVLORIX_DOS_SCREEN_H_
#define TAVLORIX_DOS_SCREEN_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlorix {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // Rows and columns count from 1. The caller keeps them in range.
  const Cell& at(int row, int column) const { return cells_[Index(row, column)]; }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  void SetCursor(int row, int column);

  // Every cell of rows top to bottom becomes a blank in attr.
  void Fill(int top, int bottom, std::uint8_t attr);
  // Rows top+1 to bottom move up one row; row bottom becomes blanks in attr.
  void Scroll(int top, int bottom, std::uint8_t attr);
  // Stores ch in attr at the cursor and moves the cursor one column on (past
  // column 80 it stands at column 81 until the caller moves it).
  void Put(std::uint8_t ch, std::uint8_t attr);
  // Stores the bytes of text in attr from the cursor on, as Put does each;
  // the caller keeps them within the row (column + size - 1 <= 80).
  void PutText(std::string_view text, std::uint8_t attr);

  // Writes bytes as the process's standard output does on the console: at the
  // cursor, keeping the colours of the cells written; CR goes to column 1, LF
  // one row down (the whole screen scrolls at row 25), a line that passes
  // column 80 goes on in the next row.
  void WriteStdout(std::string_view bytes);

  // The characters of a row, trailing blanks dropped (for tests).
  std::string RowText(int row) const;

  // Counts every change, so a display can tell whether anything is new.
  std::uint64_t version() const { return version_; }

 private:
  static int Index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  void NewLine();

  std::array<Cell, kRows * kColumns> cells_{};
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  std::uint64_t version_ = 0;
};

// The colour attribute of a pair: (background mod 8) x 16 + (foreground mod
// 16), plus 128 for a foreground of 16 and up. The caller checks the ranges.
constexpr std::uint8_t Attribute(int foreground, int background) {
  int attr = (background % 8) * 16 + (foreground % 16) + (foreground >= 16 ? 128 : 0);
  return static_cast<std::uint8_t>(attr);
}

}  // namespace tavlorix

#endif  // TAVLORIX_DOS_SCREEN_H_
