#include "textfile/channel.h"

#include <algorithm>
#include <cstring>

namespace tavlorix {

namespace {
constexpr char kCtrlZ = 0x1A;
}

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

std::string_view Channel::Plain() const {
  if (!more_data) return {};
  std::size_t end = pos;
  while (end < count) {
    char c = buffer[end];
    if (c == '\r' || c == '\n' || c == '\0' || c == kCtrlZ) break;
    ++end;
  }
  return std::string_view(buffer.data() + pos, end - pos);
}

std::size_t Channel::Put(std::string_view bytes) {
  std::size_t n = std::min(bytes.size(), buffer.size() - pos);
  std::memcpy(buffer.data() + pos, bytes.data(), n);
  pos += n;
  return n;
}

}  // namespace tavlorix
