#include "platform/builtin_interpreter.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>

#include "common/error.h"
#include "common/text.h"
#include "dos/dir_listing.h"

namespace tavlorix {

namespace {

// A listing is written in pieces of about this size, made in one buffer.
constexpr std::size_t kPieceSize = std::size_t{64} << 10;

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
  std::optional<DirCommand> parsed = ParseListingCommand(command);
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
  std::string trimmed = TrimBlanks(path);
  FullName name;
  try {
    name = ResolveName(trimmed.empty() ? "." : trimmed, fs_.CurrentDirectory());
  } catch (const Error&) {
    return put(ListingHeading(Upper(trimmed)) + "File not found\r\n");
  }
  FullName directory = name;
  std::optional<ShortName> filter;
  if (name.pattern || !fs_.IsDirectory(name)) {
    if (name.components.empty()) return put(ListingHeading(name.ToString()) + "File not found\r\n");
    filter = name.components.back();
    directory = Parent(name);
  }
  Shown shown = Entries(directory, filter ? &*filter : nullptr);
  std::string heading = ListingHeading(directory.ToString());
  std::size_t count = shown.dots.size() + shown.listed.size();
  if (count == 0) return put(heading + "File not found\r\n");
  std::uint64_t free_bytes = fs_.FreeBytes();
  // A piece ends after the line that takes it to kPieceSize: room for that
  // line, or for every line of a short listing.
  std::size_t room = std::min(heading.size() + count * ListingLines::kMostSize,
                              kPieceSize + ListingLines::kMostSize);
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(room);
  char* end = std::copy(heading.begin(), heading.end(), buffer.get());
  ListingLines lines;
  std::uint64_t bytes = 0;
  for (const std::vector<DirEntry>* entries : {&shown.dots, &shown.listed}) {
    for (const DirEntry& entry : *entries) {
      end = lines.Put(end, entry);
      bytes += entry.size;
      if (static_cast<std::size_t>(end - buffer.get()) >= kPieceSize) {
        put(std::string_view(buffer.get(), static_cast<std::size_t>(end - buffer.get())));
        end = buffer.get();
      }
    }
  }
  std::string last(buffer.get(), end);
  put(last + ListingTotals(count, bytes, free_bytes));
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
