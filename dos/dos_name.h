// DOS names: resolution of a name into a full name, and the 8.3 form of a
// name component.
#ifndef TAVLORIX_DOS_DOS_NAME_H_
#define TAVLORIX_DOS_DOS_NAME_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlorix {

// Whether DOS refuses the byte in a name component: a control byte or one of
// " + , : ; < = > [ ] |. Asked for every byte of every name, so a switch.
inline bool IsRefusedByte(char c) {
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
      return true;
    default:
      return static_cast<unsigned char>(c) < 0x20;
  }
}

// A name component in the file system's 8.3 form: a base of up to 8 bytes and
// an extension of up to 3, upper-case, without the blanks that fill them up.
// Held in twelve bytes of its own, so that a name is copied and compared
// without reaching into the heap: a listing's names are copied by the
// thousand.
class ShortName {
 public:
  static constexpr std::size_t kBaseBytes = 8;
  static constexpr std::size_t kExtBytes = 3;

  ShortName() = default;
  // Bytes past 8 of base or 3 of ext are not kept; no caller has them.
  ShortName(std::string_view base, std::string_view ext) {
    base = base.substr(0, kBaseBytes);
    ext = ext.substr(0, kExtBytes);
    base.copy(bytes_, base.size());
    ext.copy(bytes_ + kBaseBytes, ext.size());
    sizes_ = static_cast<std::uint8_t>(base.size() | ext.size() << 4);
  }

  std::string_view base() const { return {bytes_, sizes_ & 0x0Fu}; }
  std::string_view ext() const { return {bytes_ + kBaseBytes, std::size_t{sizes_} >> 4}; }
  bool empty() const { return sizes_ == 0; }
  // "BASE.EXT", or "BASE" without an extension.
  std::string ToString() const;
  bool operator==(const ShortName&) const = default;

 private:
  char bytes_[kBaseBytes + kExtBytes] = {};  // unused bytes stay 0 for ==
  std::uint8_t sizes_ = 0;                   // the base's size, the extension's in the top bits
};

// A resolved name: the drive and every component after it, the last one being
// the file (or pattern) named.
struct FullName {
  char drive = 'C';
  std::vector<ShortName> components;
  bool pattern = false;  // the last component holds * or ?
  // "C:\DIR\FILE.EXT"; "C:\" for the root.
  std::string ToString() const;
};

// Resolves name into a full name as DOS does. current_directory is the DOS
// form of the current directory of drive C: ("\" for the root, else
// "\DIR\SUB"); C: is the only drive there is. An absolute name on another
// drive resolves (the file system finds no path on it). Empty components (a
// doubled or trailing backslash) are dropped like ".". Raises
// kBadFileNameOrNumber (empty name), kBadFileName (a byte DOS refuses in a
// name: one of " + , : ; < = > [ ] | or a control byte; a second dot, a ninth
// base byte counting as one; a component that begins with a dot or holds only
// blanks; * or ? before the last component; ".." above the root; a full name
// over 129 bytes), kDeviceUnavailable (a device name, or a relative name on a
// drive that does not exist).
FullName ResolveName(std::string_view name, std::string_view current_directory);

// Resolves names one after another as ResolveName does. A name that lies in
// the directory of the name before (the same bytes up to its last backslash
// or slash) takes that directory's components over and only its last one is
// parsed: a listing names thousands of files in one directory.
class NameResolver {
 public:
  explicit NameResolver(std::string current_directory);
  FullName Resolve(std::string_view name);

 private:
  std::string current_directory_;
  // The last name resolved up to and with its last separator, and its full
  // name; empty when the last name ended in no ordinary component.
  std::string directory_;
  FullName last_;
};

// Whether a component of a pattern (the last component of a pattern name)
// matches a short name: base and extension compared separately, each filled up
// with blanks; ? matches any one byte, * stands for ? to the end of its part.
bool MatchesPattern(const ShortName& pattern, const ShortName& name);

}  // namespace tavlorix

#endif  // TAVLORIX_DOS_DOS_NAME_H_
