// The interpreter used when COMSPEC is not set: it carries out the listing
// command "DIR path > file" itself, through the file system, and nothing
// else. It never starts a shell or any other program.
//
// The listing it writes (every line ending in CR LF):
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
// the date mm-dd-yy and the time, local. "." and ".." come first outside the
// root, then the entries by their 8.3 names and aliases in byte order. A path
// that names a file lists that file, one with * or ? the matching entries;
// when nothing is there the heading is followed by "File not found". No
// heading or total line has a blank in column 9 followed by "TIC".
#ifndef TAVLORIX_PLATFORM_BUILTIN_INTERPRETER_H_
#define TAVLORIX_PLATFORM_BUILTIN_INTERPRETER_H_

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tavlorix {

class BuiltinInterpreter {
 public:
  // *fs must outlive the interpreter; write_console shows bytes on the console.
  BuiltinInterpreter(FileSystem& fs, std::function<void(std::string_view)> write_console);

  // "DIR [path] > file" (DIR in any case, blanks around the path ignored, an
  // empty path the working directory) creates or replaces file with the
  // listing; "DIR [path]" alone shows it on the console. Any other command
  // shows "Bad command or file name". Raises nothing.
  void Run(std::string_view command);

  // The listing of path, resolved against the working directory.
  std::string Listing(std::string_view path);
  // The same in pieces, each given to put as soon as it is made.
  using Put = std::function<void(std::string_view)>;
  void Listing(std::string_view path, const Put& put);

 private:
  std::string Heading(std::string_view shown);
  // The entries of directory that match filter (all when null): "." and ".."
  // outside the root, and those listed; none when it cannot be listed.
  struct Shown {
    std::vector<DirEntry> dots;
    std::vector<DirEntry> listed;
  };
  Shown Entries(const FullName& directory, const ShortName* filter);
  std::time_t DirectoryTime(const FullName& directory);
  void WriteListing(std::string_view path, std::string_view target);

  FileSystem& fs_;
  std::function<void(std::string_view)> write_console_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_BUILTIN_INTERPRETER_H_
