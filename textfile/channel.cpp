#include "textfile/channel.h"

namespace tavlorix {

namespace {
constexpr char kCtrlZ = 0x1A;
}

bool Channel::Get(char* c) {
  if (!more_data) return false;
  if (pos == count) {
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

}  // namespace tavlorix
