#include "common/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/error.h"

namespace tavlorix {

namespace {

// Eight bytes at once: a byte is a small letter when its low seven bits lie
// in a to z and its top bit is clear; its 0x20 bit then goes. No sum carries
// into the next byte, as the low seven bits plus 0x1F stay below 0x100.
std::uint64_t UpperWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = kOnes * 0x80;
  std::uint64_t low = word & ~kHighs;
  std::uint64_t from_a = low + kOnes * (0x80 - 'a');
  std::uint64_t past_z = low + kOnes * (0x80 - 'z' - 1);
  return word ^ (from_a & ~past_z & ~word & kHighs) >> 2;
}

}  // namespace

std::string Upper(std::string_view text) {
  std::string result(text);
  UpperInPlace(&result);
  return result;
}

// The last few bytes go in pieces of four, two and one, each as a number
// whose bytes above them are zeros, which stay as they are.
void UpperInPlace(std::string* text) {
  char* bytes = text->data();
  char* end = bytes + text->size();
  for (; end - bytes >= 8; bytes += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    word = UpperWord(word);
    std::memcpy(bytes, &word, 8);
  }
  if (end - bytes >= 4) {
    std::uint32_t piece;
    std::memcpy(&piece, bytes, 4);
    piece = static_cast<std::uint32_t>(UpperWord(piece));
    std::memcpy(bytes, &piece, 4);
    bytes += 4;
  }
  for (; bytes < end; ++bytes)
    *bytes = static_cast<char>(UpperWord(static_cast<std::uint8_t>(*bytes)));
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
