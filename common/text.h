// Text values and the order of texts.
//
// A text value is a std::string of 0 to 32767 bytes. Bytes carry no character
// set: every operation passes bytes 0x80-0xFF, control bytes and blanks through
// unchanged unless it says otherwise.
#ifndef TAVLORIX_COMMON_TEXT_H_
#define TAVLORIX_COMMON_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tavlorix {

constexpr std::size_t kMaxTextLength = 32767;

// Changes a-z into A-Z and no other byte.
std::string Upper(std::string_view text);
// The same in place.
void UpperInPlace(std::string* text);

// a followed by b; raises kIllegalFunctionCall when the result would pass
// 32767 bytes.
std::string Join(std::string_view a, std::string_view b);

// Outside text (a host name, a line of a file, an argument) as the program
// prints it on standard output or standard error, so that no byte of it can
// move the cursor, retitle the window or clear the screen of the terminal
// that shows it: valid UTF-8 passes, except its control characters; each
// byte of a C0 control, DEL, a C1 control (U+0080-U+009F, C2 80-C2 9F) or a
// byte 0x80-0x9F outside a valid UTF-8 sequence (which many terminals take
// for a C1 control) is written "\ooo", three octal digits. Other bytes pass
// as they are. Its result is shown again unchanged.
std::string ShownText(std::string_view text);

// An area line or item as the program prints it (a warning, --report,
// --check, the failure line): up to its first control byte (TAB included),
// up to end, and at most kShownAreaBytes bytes; "..." where it was cut; then
// ShownText.
// end is where the area line ends within an item that a field read ran on
// past it (ChannelTable::ReadField): no byte of a TIC file after its area line is
// ever printed, a password of the lines after it among them.
constexpr std::size_t kShownAreaBytes = 76;
std::string ShownAreaLine(std::string_view line, std::size_t end = std::string_view::npos);

// The order of texts: byte by byte as unsigned values; a beginning of a text is
// smaller than the text. Negative, zero or positive, as memcmp.
int CompareTexts(std::string_view a, std::string_view b);

// The shared text storage behind kOutOfStringSpace. Values that the run keeps
// in number (the area array) are charged to it; every other text of a run is
// bounded by the text value length.
class TextStore {
 public:
  static constexpr std::size_t kDefaultCapacity = 16u << 20;  // 16 MiB

  explicit TextStore(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  // Takes n bytes from the storage; raises kOutOfStringSpace when fewer are
  // left.
  void Charge(std::size_t n);
  // Returns n bytes charged before to the storage.
  void Release(std::size_t n);
  std::size_t used() const { return used_; }

 private:
  std::size_t capacity_;
  std::size_t used_ = 0;
};

}  // namespace tavlorix

#endif  // TAVLORIX_COMMON_TEXT_H_
