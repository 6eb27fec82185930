// A disk of drive C: held in memory, for the tests whose subject is not the
// disk: directories and files of this object, nothing on the host. It names
// entries as the POSIX file system does (an 8.3 host name in capitals is its
// own DOS name, any other gets its alias; a host name that begins with a dot
// is never seen) and raises what it raises, with the same host paths and
// reasons. It has no links, no read-ahead and no threads; space on the disk
// is FillingDisk's to ration, refused requests FailingFileSystem's.
//
// The test's side takes paths relative to the working directory, "/"
// between components, as ScratchDirectory does; the host names given are
// kept as they are.
#ifndef TAVLORIX_TESTING_MEMORY_FILE_SYSTEM_H_
#define TAVLORIX_TESTING_MEMORY_FILE_SYSTEM_H_

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/host_error.h"

namespace tavlorix {

class MemoryFileSystem : public FileSystem {
 public:
  // The bytes of a file and when they were last written, shared by the
  // files open on it: one deleted or replaced stays readable to them.
  struct Data {
    std::string bytes;
    std::time_t modified = 0;
  };

  // working: the host path of the working directory, made at once.
  explicit MemoryFileSystem(std::string working = "/WORK");

  // Writes bytes to a file below the working directory, making its
  // folders; written at now.
  void Write(const std::string& relative, const std::string& bytes);
  // The bytes of a file below the working directory; "" when there is none.
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeDirectory(const std::string& relative);
  // Removes the entry, a directory with everything in it.
  void Remove(const std::string& relative);
  void SetModified(const std::string& relative, std::time_t when);
  // The owner write bit cleared: a file is not written or deleted, in a
  // directory no file is made or deleted.
  void SetReadOnly(const std::string& relative, bool read_only = true);
  // The host refuses to open the file for reading (EACCES).
  void SetUnreadable(const std::string& relative);
  // Every read of the file fails (EIO).
  void FailReads(const std::string& relative);
  // Another process holds a lock on the file until Unlock: an exclusive one
  // refuses every open, a shared one the opens for output.
  void LockElsewhere(const std::string& relative, bool exclusive);
  void Unlock(const std::string& relative);
  // The host path of an entry below the working directory.
  std::string HostPath(const std::string& relative) const;
  // The host names in a directory below the working directory, in byte
  // order.
  std::vector<std::string> Names(const std::string& relative = "") const;

  // When the files written from now on are written.
  std::time_t now = 1799064000;  // 2027-01-04 12:00 UTC, the testing host's clock
  std::uint64_t free_bytes = 1000000000;

  std::string CurrentDirectory() override;
  std::unique_ptr<HostFile> OpenInput(const FullName& name) override;
  std::unique_ptr<HostFile> OpenOutput(const FullName& name) override;
  std::unique_ptr<HostFile> OpenReplacement(const FullName& name) override;
  std::unique_ptr<HostFile> OpenHostReplacement(const std::string& path) override;
  std::vector<FullName> Match(const FullName& pattern) override;
  void Delete(const FullName& name) override;
  std::vector<DirEntry> List(const FullName& directory) override;
  bool IsDirectory(const FullName& name) override;
  WriteRefusal ProbeWrite(const FullName& name) override;
  std::optional<ShortName> SeenAs(const FullName& directory, std::string_view host_name) override;
  std::optional<std::time_t> ModifiedAt(const FullName& name) override;
  std::optional<std::string> HostPathOf(const FullName& name) override;
  std::optional<std::uint64_t> SizeOf(const FullName& name) override;
  std::uint64_t FreeBytes() override { return free_bytes; }

  // The files of OpenReplacement and OpenHostReplacement: their bytes lie
  // in a hidden file beside the one they replace, ".NAME.tavlorix" as on
  // the real disk, until Replace puts them in its place (made when it is
  // missing) or Discard drops them. Replace raises kPathFileAccessError
  // when the directory has gone.
  std::shared_ptr<Data> Beside(const std::string& path);
  void Replace(const std::string& path, std::shared_ptr<Data> bytes);
  void Discard(const std::string& path, const std::shared_ptr<Data>& bytes);

 private:
  struct Node {
    bool directory = false;
    std::shared_ptr<Data> data;  // none for a directory
    bool read_only = false;
    bool unreadable = false;
    bool read_fails = false;
    int lock = 0;  // another process's: 0 none, 1 shared, 2 exclusive
  };
  // An entry of a directory as DOS sees it.
  struct Seen {
    std::string path;  // its host path
    ShortName name;
    bool hidden;
  };

  std::string Absolute(const std::string& relative) const;
  Node& At(const std::string& relative);
  const Node* Find(const std::string& path) const;
  void MakeDirectories(const std::string& path);
  // The entries of the directory at host path, named, in byte order of
  // their host names.
  std::vector<Seen> Entries(const std::string& dir) const;
  std::optional<Seen> Lookup(const std::string& dir, const ShortName& name, bool hidden_too) const;
  // The host path of the directory that the first depth components name.
  // find says what a failure on the way is.
  std::string Walk(const FullName& name, std::size_t depth, HostCall find) const;
  // The existing file of name, checked for an open; none when it is missing.
  // *path: its host path, or the one a file made there gets.
  const Node* OpenEntry(const FullName& name, bool output, std::string* path);

  std::string working_;
  std::map<std::string, Node> nodes_;  // by host path; "/" is there too
};

// Whether one of the run's temporary files (TICINFO.DAT, TICAREA.DAT,
// TICAREA.TXT) is in the working directory.
bool AnyTemporaryFile(const MemoryFileSystem& dir);

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_MEMORY_FILE_SYSTEM_H_
