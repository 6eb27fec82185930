// The open-file record behind one channel and the byte stream it delivers or
// takes through its 512-byte buffer.
#ifndef TAVLORIX_TEXTFILE_CHANNEL_H_
#define TAVLORIX_TEXTFILE_CHANNEL_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "textfile/channel_table.h"

namespace tavlorix {

struct Channel {
  Channel(Mode mode_in, std::string full_name_in, std::unique_ptr<HostFile> file_in)
      : mode(mode_in), full_name(std::move(full_name_in)), file(std::move(file_in)) {}

  // The next byte of an input file; false at its end. A refill asks the host
  // for one whole block. A Ctrl-Z byte stays unread and ends the file: from
  // then on, as after the physical end, every read reports the end at once.
  bool Get(char* c) {
    if (more_data && pos < count && buffer[pos] != kCtrlZ) {
      *c = buffer[pos++];
      return true;
    }
    return GetAtEdge(c);
  }
  // Puts back the byte that the last successful Get delivered, so that the
  // next Get delivers it again. Costs no host request: that byte is still in
  // the buffer.
  void PutBack() { --pos; }

  // The buffered bytes from the next one on that need no rule of their own:
  // up to the first CR, LF, NUL or Ctrl-Z, the first byte equal to stop
  // (a field's comma or closing quote; a CR for none), or the end of the
  // buffer. Skip delivers n of them at once.
  std::string_view Plain(char stop = '\r') const;
  void Skip(std::size_t n) { pos += n; }

  // Stores bytes in the output buffer, as many as fit; returns how many.
  std::size_t Put(std::string_view bytes) {
    std::size_t n = std::min(bytes.size(), buffer.size() - pos);
    std::memcpy(buffer.data() + pos, bytes.data(), n);
    pos += n;
    return n;
  }

  static constexpr char kCtrlZ = 0x1A;

  Mode mode;
  std::string full_name;     // FullName::ToString(), to recognise the file on another channel
  std::string name;          // as the run gave it, to name the file when it fails
  bool replacement = false;  // opened by ChannelTable::OpenReplacement
  std::unique_ptr<HostFile> file;
  std::array<char, ChannelTable::kBufferSize> buffer{};
  std::size_t count = 0;     // input: the bytes the last refill delivered
  std::size_t pos = 0;       // the next byte to deliver, or the bytes buffered for output
  std::uint64_t before = 0;  // input: the bytes of the file before the buffer
  long lines = 0;            // input: the lines read so far, to number one whose read fails
  bool more_data = true;
  bool truncation_pending = true;

 private:
  // Get at the end of the buffered bytes, at a Ctrl-Z or at the end of the file.
  bool GetAtEdge(char* c);
};

}  // namespace tavlorix

#endif  // TAVLORIX_TEXTFILE_CHANNEL_H_
