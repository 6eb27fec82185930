// The keyword lines of one TIC file (File, Fullname, Size, Desc, LDesc)
// gathered into the bulletin entry of the file it announces.
#ifndef TAVLORIX_STAGES_TIC_KEYWORDS_H_
#define TAVLORIX_STAGES_TIC_KEYWORDS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run/file_list.h"

namespace tavlorix {

class TicKeywords {
 public:
  // A description keeps at most this many lines and bytes; what is cut ends
  // in "...".
  static constexpr std::size_t kMaxLines = 32;
  static constexpr std::size_t kMaxBytes = 4096;
  // The bytes of a line worth reading: a longer one is cut in any case.
  static constexpr std::size_t kLineBytes = kMaxBytes + 64;
  // The largest size shown: ten digits.
  static constexpr std::uint64_t kMaxSize = 9'999'999'999;
  // A name keeps at most this many bytes.
  static constexpr std::size_t kMaxName = 255;

  // One line of the TIC file. A keyword line is its first word in any
  // letter case, then a blank or TAB, then the value; the first File line
  // that names a file, the first Fullname and Size line count, every Desc
  // and LDesc line in order (an LDesc line with the blanks it begins with).
  void Take(std::string_view line);
  // Ready for the next TIC file, with the memory of this one kept.
  void Clear();

  bool has_file() const { return has_file_; }
  // Size, when it is a number of at most ten digits.
  std::optional<std::uint64_t> size() const { return size_; }
  // The File name as the TIC file gives it, for finding the file itself.
  const std::string& file() const { return file_; }

  // The entry for area (the area item), the description its LDesc lines
  // where it has any, else its Desc lines; only when has_file(). Its texts
  // are this object's until the next Take or Clear.
  FileEntry Entry(std::string_view area, std::optional<std::uint64_t> size) const;

 private:
  // Description lines kept within the bounds, each ended by '\n'.
  struct DescriptionLines {
    void Add(std::string_view line);
    void Clear();
    std::string text;
    std::size_t lines = 0;
    std::size_t bytes = 0;  // of the lines, without their ends
    bool cut = false;
  };

  bool has_file_ = false;
  std::string file_;
  bool has_full_name_ = false;
  std::string full_name_;
  std::optional<std::uint64_t> size_;
  bool size_seen_ = false;
  DescriptionLines desc_;
  DescriptionLines long_desc_;
  std::string shown_;  // a line as it is shown, its memory reused
};

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_TIC_KEYWORDS_H_
