#include "textfile/channel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tavlorix {

namespace {

constexpr char kCtrlZ = 0x1A;

bool EndsPlainRun(char c) {
  return c == '\r' || c == '\n' || c == '\0' || c == kCtrlZ;
}

// Whether any byte of word is below a blank, as every byte that ends a plain
// run is. A borrow may also mark the byte above a marked one, never a word
// without one, so the answer for the word is exact.
bool HasControlByte(std::uint64_t word) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  return ((word - kBlanks) & ~word & kHighs) != 0;
}

}  // namespace

bool Channel::Get(char* c) {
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
std::string_view Channel::Plain() const {
  if (!more_data) return {};
  std::size_t end = pos;
  for (std::uint64_t word; end + 8 <= count; end += 8) {
    std::memcpy(&word, buffer.data() + end, 8);
    if (HasControlByte(word)) break;
  }
  while (end < count && !EndsPlainRun(buffer[end])) ++end;
  return std::string_view(buffer.data() + pos, end - pos);
}

std::size_t Channel::Put(std::string_view bytes) {
  std::size_t n = std::min(bytes.size(), buffer.size() - pos);
  std::memcpy(buffer.data() + pos, bytes.data(), n);
  pos += n;
  return n;
}

}  // namespace tavlorix
