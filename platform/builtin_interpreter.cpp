#include "platform/builtin_interpreter.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>

#include "common/error.h"
#include "common/text.h"

namespace tavlorix {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::size_t kEntryLineSize = 45;  // with a name of 8.3 and a size below a terabyte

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

std::string Thousands(std::uint64_t n) {
  char digits[32];
  char* first = digits + sizeof digits;
  for (int i = 0; i == 0 || n > 0; ++i, n /= 10) {
    if (i > 0 && i % 3 == 0) *--first = ',';
    *--first = static_cast<char>('0' + n % 10);
  }
  return std::string(first, digits + sizeof digits);
}

// Two digits of a number from 0 to 99, the first a blank or '0' below 10.
void AppendTwoDigits(std::string& text, int n, char fill) {
  text.push_back(n < 10 ? fill : static_cast<char>('0' + n / 10));
  text.push_back(static_cast<char>('0' + n % 10));
}

// "mm-dd-yy  hh:mmx" in local time, the hour from 1 to 12, x 'a' or 'p'.
// Made by hand: a listing of a large directory formats thousands of these.
void AppendDateAndTime(std::string& text, std::time_t when) {
  struct tm local = {};
  localtime_r(&when, &local);
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  int year = local.tm_year % 100;
  if (year < 0) {  // before 1900: as printf shows a negative number
    char odd[48];
    std::snprintf(odd, sizeof odd, "%02d-%02d-%02d  %2d:%02d%c", local.tm_mon + 1, local.tm_mday,
                  year, hour, local.tm_min, local.tm_hour < 12 ? 'a' : 'p');
    text += odd;
    return;
  }
  AppendTwoDigits(text, local.tm_mon + 1, '0');
  text.push_back('-');
  AppendTwoDigits(text, local.tm_mday, '0');
  text.push_back('-');
  AppendTwoDigits(text, year, '0');
  text += "  ";
  AppendTwoDigits(text, hour, ' ');
  text.push_back(':');
  AppendTwoDigits(text, local.tm_min, '0');
  text.push_back(local.tm_hour < 12 ? 'a' : 'p');
}

void AppendPadded(std::string& text, std::string_view field, std::size_t width) {
  text += field;
  if (field.size() < width) text.append(width - field.size(), ' ');
}

void AppendEntryLine(std::string& text, const DirEntry& entry) {
  AppendPadded(text, entry.name.base, 8);
  text.push_back(' ');
  AppendPadded(text, entry.name.ext, 3);
  if (entry.directory) {
    text += " <DIR>        ";
  } else {
    std::string size = Thousands(entry.size);
    if (size.size() < 14) text.append(14 - size.size(), ' ');
    text += size;
  }
  text.push_back(' ');
  AppendDateAndTime(text, entry.modified);
  text += "\r\n";
}

// The count ends in column 9 and no total line has a blank there.
std::string Totals(const std::vector<DirEntry>& entries, std::uint64_t free_bytes) {
  std::uint64_t bytes = 0;
  for (const DirEntry& entry : entries) bytes += entry.size;
  return PadLeft(std::to_string(entries.size()), 9) + " file(s)" + PadLeft(Thousands(bytes), 15) +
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
  std::string text = Listing(path);
  try {
    file->Write(text.data(), text.size());
  } catch (const Error&) {
    // What was stored stays, as a full disk leaves it under DOS.
  }
}

std::string BuiltinInterpreter::Listing(std::string_view path) {
  std::string trimmed = Trim(path);
  FullName name;
  try {
    name = ResolveName(trimmed.empty() ? "." : trimmed, fs_.CurrentDirectory());
  } catch (const Error&) {
    return Heading(Upper(trimmed)) + "File not found\r\n";
  }
  FullName directory = name;
  std::optional<ShortName> filter;
  if (name.pattern || !fs_.IsDirectory(name)) {
    if (name.components.empty()) return Heading(name.ToString()) + "File not found\r\n";
    filter = name.components.back();
    directory = Parent(name);
  }
  std::vector<DirEntry> entries = Entries(directory, filter ? &*filter : nullptr);
  std::string text = Heading(directory.ToString());
  if (entries.empty()) return text + "File not found\r\n";
  text.reserve(text.size() + entries.size() * kEntryLineSize + 128);
  for (const DirEntry& entry : entries) AppendEntryLine(text, entry);
  return text + Totals(entries, fs_.FreeBytes());
}

std::string BuiltinInterpreter::Heading(std::string_view shown) {
  return " Volume in drive C has no label\r\n"
         " Volume Serial Number is 0000-0000\r\n"
         " Directory of " +
         std::string(shown) + "\r\n\r\n";
}

std::vector<DirEntry> BuiltinInterpreter::Entries(const FullName& directory,
                                                  const ShortName* filter) {
  std::vector<DirEntry> listed;
  try {
    listed = fs_.List(directory);
  } catch (const Error&) {
    return listed;
  }
  std::vector<DirEntry> shown;
  if (!directory.components.empty()) {
    std::time_t modified = DirectoryTime(directory);
    shown.push_back(DirEntry{ShortName{".", ""}, true, 0, modified});
    shown.push_back(DirEntry{ShortName{"..", ""}, true, 0, modified});
  }
  shown.insert(shown.end(), std::make_move_iterator(listed.begin()),
               std::make_move_iterator(listed.end()));
  if (filter == nullptr) return shown;
  std::vector<DirEntry> matching;
  for (DirEntry& entry : shown) {
    if (MatchesPattern(*filter, entry.name)) matching.push_back(std::move(entry));
  }
  return matching;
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
