#include "common/text.h"

#include <algorithm>

#include "common/error.h"

namespace tavlorix {

std::string Upper(std::string_view text) {
  std::string result(text);
  UpperInPlace(&result);
  return result;
}

void UpperInPlace(std::string* text) {
  // Without a branch, so that the compiler can change many bytes at once.
  for (char& c : *text) {
    c = static_cast<char>(c - (c >= 'a' && c <= 'z' ? 'a' - 'A' : 0));
  }
}

std::string Join(std::string_view a, std::string_view b) {
  if (a.size() + b.size() > kMaxTextLength) Raise(kIllegalFunctionCall);
  std::string result(a);
  result.append(b);
  return result;
}

int CompareTexts(std::string_view a, std::string_view b) {
  // std::char_traits<char> compares as unsigned char, which is the order of texts.
  return a.compare(b);
}

void TextStore::Charge(std::size_t n) {
  if (n > capacity_ - used_) Raise(kOutOfStringSpace);
  used_ += n;
}

void TextStore::Release(std::size_t n) {
  used_ -= std::min(n, used_);
}

}  // namespace tavlorix
