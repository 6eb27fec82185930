#include "platform/builtin_interpreter.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>

#include "common/error.h"
#include "common/text.h"
#include "platform/local_minutes.h"

namespace tavlorix {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::size_t kEntryLineSize = 45;  // with a name of 8.3 and a size below a terabyte
// A listing is written in pieces of about this size, made in one buffer.
constexpr std::size_t kPieceSize = std::size_t{64} << 10;
// The most an entry line takes besides its name fields: a blank, the size
// of 26 bytes at most, a blank, the date and time, CR LF.
constexpr std::size_t kLineRoom = 1 + 26 + 1 + 48 + 2;

std::string Trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return "";
  std::size_t last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

struct ListingCommand {
  std::string path;
  std::optional<std::string> target;  // the file after ">"; none for the console
};

// "DIR [path] [> file]"; none for anything else (pipes, input and appending
// redirections included).
std::optional<ListingCommand> ParseCommand(std::string_view command) {
  std::size_t start = command.find_first_not_of(kBlanks);
  std::string_view rest = command.substr(start == std::string_view::npos ? command.size() : start);
  if (rest.size() < 3 || Upper(rest.substr(0, 3)) != "DIR") return std::nullopt;
  rest.remove_prefix(3);
  if (!rest.empty() && kBlanks.find(rest[0]) == std::string_view::npos && rest[0] != '>') {
    return std::nullopt;
  }
  if (rest.find_first_of("<|") != std::string_view::npos) return std::nullopt;
  std::size_t arrow = rest.find('>');
  ListingCommand parsed{Trim(rest.substr(0, arrow)), std::nullopt};
  if (arrow == std::string_view::npos) return parsed;
  std::string target = Trim(rest.substr(arrow + 1));
  if (target.empty() || target.find('>') != std::string::npos) return std::nullopt;
  parsed.target = std::move(target);
  return parsed;
}

std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// n with a comma between every three digits, written to end before last;
// returns where it begins.
char* PutThousandsBefore(char* last, std::uint64_t n) {
  char* first = last;
  for (int i = 0; i == 0 || n > 0; ++i, n /= 10) {
    if (i > 0 && i % 3 == 0) *--first = ',';
    *--first = static_cast<char>('0' + n % 10);
  }
  return first;
}

std::string Thousands(std::uint64_t n) {
  char digits[32];
  return std::string(PutThousandsBefore(digits + sizeof digits, n), digits + sizeof digits);
}

// Two digits of a number from 0 to 99, the first a blank or '0' below 10.
char* PutTwoDigits(char* out, int n, char fill) {
  *out++ = n < 10 ? fill : static_cast<char>('0' + n / 10);
  *out++ = static_cast<char>('0' + n % 10);
  return out;
}

// "mm-dd-yy  hh:mmx" of a local time, the hour from 1 to 12, x 'a' or 'p';
// room for 48 bytes. Made by hand: a listing of a large directory formats
// thousands of these.
char* PutDateAndTime(char* out, const struct tm& local) {
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  int year = local.tm_year % 100;
  char half = local.tm_hour < 12 ? 'a' : 'p';
  if (year < 0) {  // before 1900: as printf shows a negative number
    int n = std::snprintf(out, 48, "%02d-%02d-%02d  %2d:%02d%c", local.tm_mon + 1, local.tm_mday,
                          year, hour, local.tm_min, half);
    return out + n;
  }
  out = PutTwoDigits(out, local.tm_mon + 1, '0');
  *out++ = '-';
  out = PutTwoDigits(out, local.tm_mday, '0');
  *out++ = '-';
  out = PutTwoDigits(out, year, '0');
  *out++ = ' ';
  *out++ = ' ';
  out = PutTwoDigits(out, hour, ' ');
  *out++ = ':';
  out = PutTwoDigits(out, local.tm_min, '0');
  *out++ = half;
  return out;
}

char* PutPadded(char* out, std::string_view field, std::size_t width) {
  out = std::copy(field.begin(), field.end(), out);
  for (std::size_t n = field.size(); n < width; ++n) *out++ = ' ';
  return out;
}

// The name fields, then the size (or <DIR>) right-aligned in 14 columns, the
// date and time. The line is put together in place.
void AppendEntryLine(std::string& text, const DirEntry& entry, LocalMinutes& minutes) {
  const ShortName& name = entry.name;
  std::size_t start = text.size();
  text.resize(start + 8 + 3 + kLineRoom);
  char* out = PutPadded(text.data() + start, name.base(), 8);
  *out++ = ' ';
  out = PutPadded(out, name.ext(), 3);
  if (entry.directory) {
    constexpr std::string_view kDir = " <DIR>        ";
    out = std::copy(kDir.begin(), kDir.end(), out);
  } else {
    char digits[32];
    char* last = digits + sizeof digits;
    char* first = PutThousandsBefore(last, entry.size);
    out = PutPadded(out, {},
                    static_cast<std::size_t>(std::max<std::ptrdiff_t>(14 - (last - first), 0)));
    out = std::copy(first, last, out);
  }
  *out++ = ' ';
  out = PutDateAndTime(out, minutes.Of(entry.modified));
  *out++ = '\r';
  *out++ = '\n';
  text.resize(static_cast<std::size_t>(out - text.data()));
}

// The count ends in column 9 and no total line has a blank there.
std::string Totals(std::size_t count, std::uint64_t bytes, std::uint64_t free_bytes) {
  return PadLeft(std::to_string(count), 9) + " file(s)" + PadLeft(Thousands(bytes), 15) +
         " bytes\r\n" + PadLeft(Thousands(free_bytes), 32) + " bytes free\r\n";
}

FullName Parent(FullName name) {
  name.components.pop_back();
  name.pattern = false;
  return name;
}

}  // namespace

BuiltinInterpreter::BuiltinInterpreter(FileSystem& fs,
                                       std::function<void(std::string_view)> write_console)
    : fs_(fs), write_console_(std::move(write_console)) {}

void BuiltinInterpreter::Run(std::string_view command) {
  std::optional<ListingCommand> parsed = ParseCommand(command);
  if (!parsed) {
    write_console_("Bad command or file name\r\n");
  } else if (!parsed->target) {
    write_console_(Listing(parsed->path));
  } else {
    WriteListing(parsed->path, *parsed->target);
  }
}

// The file is made before the listing is taken, so a listing of the working
// directory shows it, as the redirection of DOS does.
void BuiltinInterpreter::WriteListing(std::string_view path, std::string_view target) {
  std::unique_ptr<HostFile> file;
  try {
    file = fs_.OpenOutput(ResolveName(target, fs_.CurrentDirectory()));
    file->Truncate();
  } catch (const Error&) {
    write_console_("File creation error\r\n");
    return;
  }
  // A piece not stored whole ends the listing: what was stored stays, as a
  // full disk leaves it under DOS.
  bool stopped = false;
  Listing(path, [&file, &stopped](std::string_view piece) {
    if (stopped) return;
    try {
      stopped = file->Write(piece.data(), piece.size()) < piece.size();
    } catch (const Error&) {
      stopped = true;
    }
  });
}

std::string BuiltinInterpreter::Listing(std::string_view path) {
  std::string text;
  Listing(path, [&text](std::string_view piece) { text += piece; });
  return text;
}

// The free bytes are asked for before the first piece is written.
void BuiltinInterpreter::Listing(std::string_view path, const Put& put) {
  std::string trimmed = Trim(path);
  FullName name;
  try {
    name = ResolveName(trimmed.empty() ? "." : trimmed, fs_.CurrentDirectory());
  } catch (const Error&) {
    return put(Heading(Upper(trimmed)) + "File not found\r\n");
  }
  FullName directory = name;
  std::optional<ShortName> filter;
  if (name.pattern || !fs_.IsDirectory(name)) {
    if (name.components.empty()) return put(Heading(name.ToString()) + "File not found\r\n");
    filter = name.components.back();
    directory = Parent(name);
  }
  Shown shown = Entries(directory, filter ? &*filter : nullptr);
  std::string text = Heading(directory.ToString());
  std::size_t count = shown.dots.size() + shown.listed.size();
  if (count == 0) return put(text + "File not found\r\n");
  std::uint64_t free_bytes = fs_.FreeBytes();
  text.reserve(std::min(count * kEntryLineSize, kPieceSize) + 1024);
  LocalMinutes minutes;
  std::uint64_t bytes = 0;
  for (const std::vector<DirEntry>* entries : {&shown.dots, &shown.listed}) {
    for (const DirEntry& entry : *entries) {
      AppendEntryLine(text, entry, minutes);
      bytes += entry.size;
      if (text.size() >= kPieceSize) {
        put(text);
        text.clear();
      }
    }
  }
  put(text + Totals(count, bytes, free_bytes));
}

std::string BuiltinInterpreter::Heading(std::string_view shown) {
  return " Volume in drive C has no label\r\n"
         " Volume Serial Number is 0000-0000\r\n"
         " Directory of " +
         std::string(shown) + "\r\n\r\n";
}

BuiltinInterpreter::Shown BuiltinInterpreter::Entries(const FullName& directory,
                                                      const ShortName* filter) {
  Shown shown;
  try {
    shown.listed = fs_.List(directory);
  } catch (const Error&) {
    return shown;
  }
  if (!directory.components.empty()) {
    std::time_t modified = DirectoryTime(directory);
    shown.dots.push_back(DirEntry{ShortName{".", ""}, true, 0, modified});
    shown.dots.push_back(DirEntry{ShortName{"..", ""}, true, 0, modified});
  }
  if (filter != nullptr) {
    auto unmatched = [filter](const DirEntry& entry) {
      return !MatchesPattern(*filter, entry.name);
    };
    std::erase_if(shown.dots, unmatched);
    std::erase_if(shown.listed, unmatched);
  }
  return shown;
}

// The time of a directory, from its entry in its parent; both "." and ".."
// show it.
std::time_t BuiltinInterpreter::DirectoryTime(const FullName& directory) {
  try {
    for (const DirEntry& entry : fs_.List(Parent(directory))) {
      if (entry.name == directory.components.back()) return entry.modified;
    }
  } catch (const Error&) {
  }
  return 0;
}

}  // namespace tavlorix
