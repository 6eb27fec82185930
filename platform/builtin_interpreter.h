// The interpreter used when COMSPEC is not set: it carries out the listing
// command "DIR path > file" itself, through the file system, and nothing
// else. It never starts a shell or any other program.
//
// The listing it writes is the text of dos/dir_listing.h. "." and ".." come
// first outside the root, then the entries by their 8.3 names and aliases in
// byte order. A path that names a file lists that file, one with * or ? the
// matching entries; when nothing is there the heading is followed by "File
// not found".
#ifndef TAVLORIX_PLATFORM_BUILTIN_INTERPRETER_H_
#define TAVLORIX_PLATFORM_BUILTIN_INTERPRETER_H_

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dir_listing.h"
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
