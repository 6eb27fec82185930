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

namespace {

bool IsControlByte(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

}  // namespace

namespace {

// The length of the valid UTF-8 sequence at the start of text, 0 when none
// begins there.
std::size_t Utf8Length(std::string_view text) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

void AppendOctal(std::string* shown, unsigned char byte) {
  shown->push_back('\\');
  shown->push_back(static_cast<char>('0' + (byte >> 6)));
  shown->push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
  shown->push_back(static_cast<char>('0' + (byte & 7)));
}

}  // namespace

std::string ShownText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = Utf8Length(text.substr(i));
    // A C1 control is C2 80 to C2 9F.
    bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (length == 0) {
      if (byte <= 0x9F) {
        AppendOctal(&shown, byte);
      } else {
        shown.push_back(text[i]);
      }
      ++i;
    } else if (c1 || IsControlByte(text[i])) {
      for (std::size_t j = 0; j < length; ++j) {
        AppendOctal(&shown, static_cast<unsigned char>(text[i + j]));
      }
      i += length;
    } else {
      shown.append(text.substr(i, length));
      i += length;
    }
  }
  return shown;
}

std::string ShownAreaLine(std::string_view line, std::size_t end) {
  std::size_t limit = std::min({line.size(), kShownAreaBytes, end});
  std::size_t shown = 0;
  while (shown < limit && !IsControlByte(line[shown])) ++shown;
  std::string text = ShownText(line.substr(0, shown));
  if (shown < line.size()) text += "...";
  return text;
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
