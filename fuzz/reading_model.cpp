#include "fuzz/reading_model.h"

#include <algorithm>

namespace tavlorix::fuzz {
namespace {

constexpr int kIllegalFunctionCall = 5;
constexpr int kInputPastEnd = 62;

// The value of an unquoted field: its bytes without the leading blanks and
// TABs and without the trailing blanks. A double quote that begins what is
// left could not open a quoted field (a TAB or a NUL came first) and goes
// with the leading blanks.
std::string Trimmed(const std::string& raw) {
  std::size_t first = raw.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  if (raw[first] == '"') ++first;
  std::size_t last = raw.find_last_not_of(' ');
  if (last == std::string::npos || last < first) return "";
  return raw.substr(first, last - first + 1);
}

}  // namespace

int ReadingModel::Next() {
  if (!more_) return kEnd;
  if (pos_ == bytes_.size()) {
    more_ = false;
    met_physical_end_ = true;
    return kEnd;
  }
  examined_ = std::max(examined_, pos_ + 1);
  if (bytes_[pos_] == '\x1A') {
    more_ = false;
    return kEnd;
  }
  return static_cast<unsigned char>(bytes_[pos_++]);
}

bool ReadingModel::AtEnd() {
  if (Next() == kEnd) return true;
  PutBack();
  return false;
}

void ReadingModel::FinishLineEnd() {
  int c = Next();
  if (c != '\n' && c != kEnd) PutBack();
}

ReadResult ReadingModel::ReadLine() {
  int c = Next();
  if (c == kEnd) return {"", kInputPastEnd};
  std::string line;
  bool after_lf = false;
  for (; c != kEnd; c = Next()) {
    if (c == '\r' && !after_lf) {
      FinishLineEnd();
      break;
    }
    after_lf = c == '\n';
    if (c == 0) continue;
    if (line.size() == kLongest) return {"", kIllegalFunctionCall};
    line += static_cast<char>(c);
  }
  return {line, 0};
}

ReadResult ReadingModel::ReadField() {
  int c = Next();
  while (c == ' ') c = Next();
  if (c == kEnd) return {"", kInputPastEnd};
  if (c == '"') return Quoted();
  return Unquoted(c);
}

ReadResult ReadingModel::Quoted() {
  std::string value;
  int c = Next();
  for (; c != kEnd && c != '"'; c = Next()) {
    if (c == 0) continue;
    if (value.size() + 1 == kLongest) return {"", kIllegalFunctionCall};  // the quote counts
    value += static_cast<char>(c);
  }
  if (c == kEnd) return {value, 0};
  c = Next();
  while (c == ' ') c = Next();
  if (c == '\r') {
    FinishLineEnd();
  } else if (c != ',' && c != kEnd) {
    PutBack();
  }
  return {value, 0};
}

ReadResult ReadingModel::Unquoted(int first) {
  std::string raw;
  bool after_lf = false;
  for (int c = first; c != kEnd && c != ','; c = Next()) {
    if (c == '\r' && !after_lf) {
      FinishLineEnd();
      break;
    }
    after_lf = c == '\n';
    if (c == 0 || c == '\n' || c == '\r') continue;
    if (raw.size() == kLongest) return {"", kIllegalFunctionCall};
    raw += static_cast<char>(c);
  }
  return {Trimmed(raw), 0};
}

}  // namespace tavlorix::fuzz
