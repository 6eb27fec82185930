// The text of a DOS "DIR" listing (every line ending in CR LF):
//    Volume in drive C has no label
//    Volume Serial Number is 0000-0000
//    Directory of C:\IN
//   (empty line)
//   .            <DIR>         05-31-94  10:44a
//   ..           <DIR>         05-31-94  10:44a
//   ABC      TIC           123 05-31-94   6:22p
//   LONGNA~1 TIC         1,234 05-31-94  12:00a
//           4 file(s)          1,357 bytes
//                        1,234,567 bytes free
// An entry has its base name in columns 1-8, a blank, its extension in
// columns 10-12, then the size (or <DIR>) right-aligned to column 26, a blank,
// the date mm-dd-yy and the time, local. No heading or total line has a blank
// in column 9 followed by "TIC".
#ifndef TAVLORIX_DOS_DIR_LISTING_H_
#define TAVLORIX_DOS_DIR_LISTING_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_name.h"
#include "dos/local_minutes.h"

namespace tavlorix {

// One entry of a directory as DOS sees it.
struct DirEntry {
  ShortName name;  // the 8.3 name, or the generated alias
  bool directory = false;
  std::uint64_t size = 0;
  std::time_t modified = 0;
  // A symbolic link that leads out of its directory, shown as the link
  // itself: its size tells nothing of a file (FileSystem::ConfineLinks).
  bool outside = false;
};

// The text without the blanks and tabs around it, as a command's path is
// read.
std::string TrimBlanks(std::string_view text);

// "DIR [path] [> file]": DIR in any case, blanks around the path and the
// file ignored.
struct DirCommand {
  std::string path;
  std::optional<std::string> target;  // the file after ">"; none for the console
};
// None for any other command, pipes, input and appending redirections
// included.
std::optional<DirCommand> ParseListingCommand(std::string_view command);

// The four heading lines, the directory shown as given.
std::string ListingHeading(std::string_view shown);

// The entry lines of one listing, one after the other: the local time of the
// entries is asked for once a minute of file times, as most files of a
// directory were written within a few minutes, and its text made once.
class ListingLines {
 public:
  // The most a line takes: the name fields and the blank between them, the
  // size of 26 bytes at most, a blank, the date and time, CR LF.
  static constexpr std::size_t kMostSize = 8 + 1 + 3 + 26 + 1 + 48 + 2;

  // Writes the line of entry at out, which has room for kMostSize bytes;
  // returns where the line ends.
  char* Put(char* out, const DirEntry& entry);

 private:
  LocalMinutes minutes_;
  // The text of the date and time last written, and the fields it shows.
  char time_text_[48] = {};
  std::size_t time_size_ = 0;
  struct tm time_shown_ = {};
};

// The two total lines.
std::string ListingTotals(std::size_t count, std::uint64_t bytes, std::uint64_t free_bytes);

}  // namespace tavlorix

#endif  // TAVLORIX_DOS_DIR_LISTING_H_
