// Interface for accessing the disk. Abstract so that tests can replace it (a
// file system that fails on demand).
//
// Threads: a FileSystem and every HostFile it opens belong to one thread,
// the run's, and every call of this interface comes from that thread; none
// is safe from another. A layer may make host calls on threads of its own
// (the POSIX file system reads ahead, and frees disk space and memory, on a
// few workers), but no such thread ever calls back into this interface or a
// caller's code. Every call returns only when nothing it started still uses
// what the caller passed in; what a layer keeps going on its threads after a
// call returns (a close, a sync, a file read ahead) changes nothing that a
// later call can tell, but the time it takes.
#ifndef TAVLORIX_PLATFORM_FILE_SYSTEM_H_
#define TAVLORIX_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "dos/dir_listing.h"
#include "dos/dos_name.h"

namespace tavlorix {

// One open host file. Closing (destruction) releases its lock.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to n bytes in one request; returns how many, 0 at the end of the
  // file. Raises kDeviceIoError when the host fails the read.
  virtual std::size_t Read(char* buffer, std::size_t n) = 0;
  // Writes n bytes in one request; returns how many were stored, fewer when
  // the disk is full. Raises kPermissionDenied (a lock of another process) or
  // kPathFileAccessError when the host refuses.
  virtual std::size_t Write(const char* buffer, std::size_t n) = 0;
  // Cuts the file to zero length. Raises kPermissionDenied or
  // kPathFileAccessError when the host refuses.
  virtual void Truncate() = 0;
  // Where the file lies on the host, for the line that names a failure; empty
  // when unknown.
  virtual std::string HostPath() const { return {}; }
  // When the file's content last changed, as the host keeps it, in
  // nanoseconds since the epoch, as the file was when it was opened; 0 when
  // unknown. A file that wraps another must pass it on.
  virtual std::int64_t Modified() const { return 0; }
  // The last byte meant for the file has been written (its channel is being
  // closed): the file may begin putting its bytes on the disk. Raises
  // nothing. Nothing for most files; a file that wraps another must pass it
  // on.
  virtual void Finished() {}
  // A file opened by OpenReplacement: puts what was written in place of the
  // file it replaces, in one step. Until then readers of the name see the
  // previous file; destroyed without it, the file is discarded and the name
  // stays as it was. Nothing for any other file; a file that wraps another
  // must pass it on. Raises kPathFileAccessError when the host refuses.
  virtual void Commit() {}
  // A file opened by OpenReplacement that is written in place with no
  // staged copy, as no staging place took one: a run that fails or is
  // stopped while it writes leaves it cut off. A file that wraps another
  // must pass it on.
  virtual bool InPlaceUnstaged() const { return false; }
};

// What keeps a run from writing a file, found without writing.
enum class WriteRefusal {
  kNone,
  kReadOnly,     // the file's owner write bit is clear, or the host refuses this process
  kNotAFile,     // a directory or other non-regular file
  kDirectory,    // the directory does not let this process make or delete files in it
  kNoDirectory,  // a link that leads to no file, into a directory that does not exist
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The DOS form of the working directory: "\" or "\DIR\SUB".
  virtual std::string CurrentDirectory() = 0;

  // Opens an existing regular file for reading under a shared lock. Raises
  // kPathNotFound (a directory of the name missing), kPermissionDenied (a lock
  // held elsewhere), kPathFileAccessError (a directory or other non-regular
  // file, access refused), kFileNotFound (missing, and every other failure).
  virtual std::unique_ptr<HostFile> OpenInput(const FullName& name) = 0;

  // Opens a file for writing under an exclusive lock, creating it (empty, its
  // host name in capitals) when it does not exist; an existing file keeps its
  // content. Never writes through a symbolic link: an entry of the name that
  // is one is removed first (as RemoveLink), and one that is there all the
  // same is refused. Raises kPathNotFound, kPermissionDenied,
  // kPathFileAccessError (read-only, a directory or other non-regular file, a
  // link, access refused), kTooManyFiles (cannot be created, and every other
  // failure).
  virtual std::unique_ptr<HostFile> OpenOutput(const FullName& name) = 0;

  // Removes the entry of name when it is a symbolic link: the link itself,
  // never what it leads to. Raises nothing; a link that cannot be removed
  // stays. A file system that passes requests on to another must pass this
  // one on as it is.
  virtual void RemoveLink(const FullName& name) { (void)name; }

  // Opens a file to replace name whole: checks name as OpenOutput does (and
  // locks an existing file the same way), but the bytes go to a file beside
  // it that HostFile::Commit puts in its place. Where no file can be made
  // beside it, opens name as OpenOutput does. A file system that passes
  // requests on to another must pass this one on as it is.
  virtual std::unique_ptr<HostFile> OpenReplacement(const FullName& name) = 0;

  // Opens the file at a host path (relative to the working directory, no DOS
  // name: a file the run writes for others, such as its web page) to
  // replace it whole as OpenReplacement does, but never in place: where no
  // file can be made beside it, it raises. Raises kPathNotFound,
  // kPermissionDenied, kPathFileAccessError, kTooManyFiles as OpenOutput.
  virtual std::unique_ptr<HostFile> OpenHostReplacement(const std::string& path) {
    (void)path;
    Raise(kPathFileAccessError);
  }

  // From now on, until the next call: an entry of directory that is a
  // symbolic link whose target, fully resolved, does not lie inside the
  // fully resolved directory (a link that leads nowhere included) is refused
  // by OpenInput as a file without read permission is (kPathFileAccessError),
  // and List shows it as the link itself (its own size and time, not a
  // directory, outside set), nothing of what it leads to. None: links are
  // followed everywhere, as without a call. Raises nothing. A file system
  // that passes requests on to another must pass this one on as it is.
  virtual void ConfineLinks(const std::optional<FullName>& directory) { (void)directory; }

  // The full names of the normal files (no directories, nothing hidden) that
  // match the pattern in its directory, in byte order of their DOS names.
  // Raises kPathNotFound when the directory does not exist.
  virtual std::vector<FullName> Match(const FullName& pattern) = 0;

  // Deletes one file. Raises kPathFileAccessError (read-only, refused),
  // kFileNotFound (any other failure).
  virtual void Delete(const FullName& name) = 0;

  // The visible entries of a directory, in byte order of their DOS names,
  // without "." and "..". Raises kPathNotFound when it is not a directory.
  virtual std::vector<DirEntry> List(const FullName& directory) = 0;

  // Whether the name is an existing directory.
  virtual bool IsDirectory(const FullName& name) = 0;

  // What would refuse a run's open of name for output (as OpenOutput
  // decides it) when name is an existing entry, or the making of name in its
  // directory when it is not; for a directory, the making and deleting of
  // files in it. kNone also where the way to name does not lead anywhere
  // (the open tells). Writes nothing; raises nothing.
  virtual WriteRefusal ProbeWrite(const FullName& name) {
    (void)name;
    return WriteRefusal::kNone;
  }

  // Whether OpenReplacement of the existing file name would write it in
  // place with no staged copy (HostFile::InPlaceUnstaged), as far as the
  // permissions tell. Writes nothing; raises nothing.
  virtual bool WritesInPlaceUnstaged(const FullName& name) {
    (void)name;
    return false;
  }

  // The DOS name under which directory shows its entry whose host name is
  // host_name in any letter case: the alias of a long host name. None when
  // there is no such entry. Raises nothing.
  virtual std::optional<ShortName> SeenAs(const FullName& directory, std::string_view host_name) {
    (void)directory;
    (void)host_name;
    return std::nullopt;
  }

  // When the file that name leads to (through links) was last written; none
  // when there is no such file, or the layer cannot tell. Raises nothing.
  virtual std::optional<std::time_t> ModifiedAt(const FullName& name) {
    (void)name;
    return std::nullopt;
  }

  // The size in bytes of what name leads to (through links); none when it
  // leads nowhere, or the layer cannot tell. Raises nothing.
  virtual std::optional<std::uint64_t> SizeOf(const FullName& name) {
    (void)name;
    return std::nullopt;
  }

  // The host path of the existing entry that name reaches, for advice that
  // names it; none when it reaches none, or where the layer does not say.
  // Raises nothing.
  virtual std::optional<std::string> HostPathOf(const FullName& name) {
    (void)name;
    return std::nullopt;
  }

  // The free bytes of the disk, for listings.
  virtual std::uint64_t FreeBytes() = 0;

  // Files named by host paths, not DOS names (those of --announce), as the
  // host names them: no aliases, no capitals, no locks. A file system that
  // reaches no host paths refuses them all with kDeviceUnavailable.
  //
  // The bytes of the regular file at path. Raises kFileNotFound (missing),
  // kPathNotFound (a directory on the way missing), kPathFileAccessError
  // (refused, not a regular file), kDeviceIoError (a read failed), each with
  // the host's reason.
  virtual std::string ReadHostFile(const std::string& path) {
    RaiseHost(kDeviceUnavailable, path, 0);
  }
  // Opens a new file for HostFile::Commit to put at path, a name no file
  // may have then (a packet for a tosser): until then its bytes go to a file
  // beside path whose name begins with a dot, and that file goes when it is
  // destroyed without a commit; the commit raises kPathFileAccessError when
  // path exists by then. Raises kPathNotFound (no such directory),
  // kPathFileAccessError (refused), kTooManyFiles (cannot be made), each with
  // the host's reason; a write reports fewer bytes stored on a full disk.
  virtual std::unique_ptr<HostFile> OpenNewHostFile(const std::string& path) {
    RaiseHost(kDeviceUnavailable, path, 0);
  }
  // Whether path names an entry, a link that leads nowhere included. Raises
  // nothing.
  virtual bool HostEntryExists(const std::string& path) {
    (void)path;
    return false;
  }
  // What keeps OpenNewHostFile from making a file in the host directory:
  // kNoDirectory (none there), kNotAFile (not a directory), kDirectory (no
  // write permission). Writes nothing; raises nothing.
  virtual WriteRefusal ProbeHostDirectory(const std::string& directory) {
    (void)directory;
    return WriteRefusal::kNoDirectory;
  }

  // A hint: these names are opened for input next, in this order, and of
  // each the first `bytes` bytes are read (with whole, the file to its end
  // when it is no longer). A layer may make the host calls of these opens
  // ahead of time; every open still answers, raises and locks as it would
  // without the hint. A new hint replaces the last one; an empty list only
  // drops what was expected. Raises nothing.
  virtual void ExpectInput(const std::vector<FullName>& names, std::size_t bytes, bool whole) {
    (void)names;
    (void)bytes;
    (void)whole;
  }
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_FILE_SYSTEM_H_
