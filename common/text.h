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
  // Gives back n bytes charged before.
  void Release(std::size_t n);
  std::size_t used() const { return used_; }

 private:
  std::size_t capacity_;
  std::size_t used_ = 0;
};

}  // namespace tavlorix

#endif  // TAVLORIX_COMMON_TEXT_H_
