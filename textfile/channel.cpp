#include "textfile/channel.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tavlorix {

namespace {

constexpr char kCtrlZ = Channel::kCtrlZ;
constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighs = 0x8080808080808080;

bool EndsPlainRun(char c, char stop) {
  return c == '\r' || c == '\n' || c == '\0' || c == kCtrlZ || c == stop;
}

// The bytes of word below a blank (as every byte that ends a plain run but
// the stop byte is), each marked by its top bit. A borrow may also mark the
// byte above a marked one, never the first marked byte, nor a word without
// one.
std::uint64_t ControlBytes(std::uint64_t word) {
  return (word - kOnes * 0x20) & ~word & kHighs;
}

// The zero bytes of word, marked the same way.
std::uint64_t ZeroBytes(std::uint64_t word) {
  return (word - kOnes) & ~word & kHighs;
}

// How many bytes of the word lie before its first marked one, in memory
// order. On a big-endian host a borrow runs towards the earlier bytes, so a
// mark there may be false, and the answer is 0.
std::size_t FirstMarked(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  } else {
    return 0;
  }
}

}  // namespace

bool Channel::GetAtEdge(char* c) {
  if (!more_data) return false;
  if (pos == count) {
    before += count;
    count = file->Read(buffer.data(), buffer.size());
    pos = 0;
    if (count == 0) {
      more_data = false;
      return false;
    }
  }
  if (buffer[pos] == kCtrlZ) {
    more_data = false;
    return false;
  }
  *c = buffer[pos++];
  return true;
}

// Eight bytes at a time while none of them is a control byte: lines are
// read through here, and most of their bytes are printable.
std::string_view Channel::Plain(char stop) const {
  if (!more_data) return {};
  std::uint64_t stops = kOnes * static_cast<std::uint8_t>(stop);
  std::size_t end = pos;
  for (std::uint64_t word; end + 8 <= count; end += 8) {
    std::memcpy(&word, buffer.data() + end, 8);
    std::uint64_t marks = ControlBytes(word);
    if (stop != '\r') marks |= ZeroBytes(word ^ stops);  // a CR is a control byte
    if (marks != 0) {
      end += FirstMarked(marks);  // a TAB, say, is marked and goes on below
      break;
    }
  }
  while (end < count && !EndsPlainRun(buffer[end], stop)) ++end;
  return std::string_view(buffer.data() + pos, end - pos);
}

}  // namespace tavlorix
