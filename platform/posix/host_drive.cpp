#include "platform/posix/host_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>
#include <utility>

#include "common/error.h"
#include "platform/posix/entry_stats.h"
#include "platform/posix/host_error.h"
#include "platform/posix/host_open.h"
#include "platform/posix/posix_host_file.h"
#include "platform/posix/replacement_file.h"
#include "platform/posix/staged_replacement.h"

namespace tavlorix {

namespace {

// Where a name leads on the host when its component i is missing in dir: the
// rest as the DOS components.
std::string MissingPath(std::string host, const FullName& name, std::size_t i) {
  for (; i < name.components.size(); ++i) host = JoinPath(host, name.components[i].ToString());
  return host;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// stat, or lstat for a link that leads nowhere.
bool StatEntry(const std::string& path, struct stat* st) {
  return ::stat(path.c_str(), st) == 0 || ::lstat(path.c_str(), st) == 0;
}

bool StatEntryAt(int dir_fd, const char* name, struct stat* st) {
  return ::fstatat(dir_fd, name, st, 0) == 0 ||
         ::fstatat(dir_fd, name, st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether path, fully resolved, lies below the directory inside (resolved).
// A link that leads nowhere lies nowhere.
bool LiesInside(const std::string& path, const std::string& inside) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return false;
  std::string_view resolved = real;
  std::size_t prefix = inside == "/" ? 0 : inside.size();
  bool below = resolved.size() > prefix + 1 && resolved.substr(0, prefix) == inside &&
               resolved[prefix] == '/';
  std::free(real);
  return below;
}

// What a listing shows of an entry: all zero when the host cannot tell. In
// a directory whose links must stay inside it (confined: it, resolved), a
// link that leads out is shown as the link itself.
EntryStat StatOf(int dir_fd, std::string_view host_name, unsigned char type = DT_REG,
                 const std::string* confined = nullptr, const std::string* dir = nullptr) {
  char name[NAME_MAX + 1];
  std::size_t size = std::min(host_name.size(), sizeof name - 1);
  host_name.copy(name, size);
  name[size] = '\0';
  struct stat st = {};
  if (confined != nullptr && (type == DT_LNK || type == DT_UNKNOWN) &&
      ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
      !LiesInside(JoinPath(*dir, name), *confined)) {
    return EntryStat{false, static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, true};
  }
  StatEntryAt(dir_fd, name, &st);
  bool directory = S_ISDIR(st.st_mode);
  return EntryStat{directory, directory ? 0 : static_cast<std::uint64_t>(st.st_size),
                   st.st_mtim.tv_sec};
}

// A directory is read for a listing in requests of this many bytes, each
// request's entries asked about on the workers while the next is read: a
// few hundred entries a request keep them busy from the first.
constexpr std::size_t kListRequestBytes = std::size_t{16} << 10;

// The entries of the table named, kept in cache for dir, with their stats by
// host order.
std::vector<DirEntry> Listed(DirectoryCache& cache, const std::string& dir,
                             std::unique_ptr<DirectoryTable> named,
                             const std::vector<EntryStat>& stats) {
  const DirectoryTable& table = *cache.Keep(dir, std::move(named));
  std::vector<DirEntry> entries;
  entries.reserve(table.visible_count());
  for (std::size_t i = 0; i < table.visible_count(); ++i) {
    const DirectoryTable::Entry& entry = table.entries()[i];
    const EntryStat& st = stats[entry.host_order];
    entries.push_back(DirEntry{entry.named.name, st.directory, st.size, st.modified, st.outside});
  }
  return entries;
}

std::optional<std::string> HostWorkingDirectory() {
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.c_str());
}

// A link that leads to no file: a run makes the file where it points.
WriteRefusal ProbeDanglingLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) < 0 || !S_ISLNK(st.st_mode)) return WriteRefusal::kNone;
  std::string target = FollowLink(path);
  std::size_t slash = target.rfind('/');
  std::string dir =
      slash == std::string::npos ? "." : target.substr(0, std::max<std::size_t>(slash, 1));
  if (::stat(dir.c_str(), &st) < 0 || !S_ISDIR(st.st_mode)) return WriteRefusal::kNoDirectory;
  return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0
             ? WriteRefusal::kNone
             : WriteRefusal::kDirectory;
}

}  // namespace

std::string HostDrive::CurrentDirectory() {
  return WorkingDirectory().text;
}

// A working directory that has no path any more (it was removed) stands for
// every name, so that nothing is made anywhere else.
const HostDrive::Working& HostDrive::WorkingDirectory() {
  if (!working_known_) {
    working_ = NameWorkingDirectory(HostWorkingDirectory());
    for (const ShortName& name : working_.dos) working_.text += "\\" + name.ToString();
    if (working_.text.empty()) working_.text = "\\";
    working_known_ = true;
  }
  return working_;
}

HostDrive::Working HostDrive::NameWorkingDirectory(const std::optional<std::string>& host) {
  Working work;
  work.hosts.push_back(host ? "/" : ".");
  std::string cwd = host.value_or("");
  std::size_t start = 0;
  while (start < cwd.size()) {
    std::size_t end = cwd.find('/', start);
    if (end == std::string::npos) end = cwd.size();
    std::string component = cwd.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    const std::string parent = work.hosts.back();
    work.dos.push_back(DosNameOf(parent, component));
    work.hosts.push_back(JoinPath(parent, component));
  }
  return work;
}

// A directory on the working directory's path may be hidden or unreadable;
// it still gets a name.
ShortName HostDrive::DosNameOf(const std::string& dir, const std::string& host_name) {
  bool read = false;
  const DirectoryTable* table = cache_.Get(dir, &read);
  const DirectoryTable::Entry* entry = table ? table->FindHost(host_name) : nullptr;
  if (table != nullptr && entry == nullptr && !read) {
    table = cache_.Reload(dir);
    entry = table ? table->FindHost(host_name) : nullptr;
  }
  return entry ? entry->named.name : NameAlone(host_name);
}

// Names under the working directory (or one of its parents) start from its
// host path, so they need no search of the directories above.
std::string HostDrive::Walk(const FullName& name, std::size_t depth, HostCall find) {
  // C: is the only drive: a name on another leads nowhere, as ENOENT says.
  if (name.drive != 'C') Raise(HostError(find, ENOENT));
  const Working& work = WorkingDirectory();
  if (IsLastWalk(name, depth)) return last_walk_->host;
  std::uint64_t generation = cache_.generation();
  std::size_t i = 0;
  while (i < depth && i < work.dos.size() && name.components[i] == work.dos[i]) ++i;
  std::string host = work.hosts[i];
  for (; i < depth; ++i) {
    std::optional<std::string> entry = Lookup(host, name.components[i], true, find);
    if (!entry) RaiseFor(find, ENOENT, MissingPath(host, name, i));
    host = JoinPath(host, *entry);
  }
  if (cache_.generation() == generation) {
    auto first = name.components.begin();
    last_walk_ = LastWalk{{first, first + static_cast<std::ptrdiff_t>(depth)}, host, generation};
  }
  return host;
}

bool HostDrive::IsLastWalk(const FullName& name, std::size_t depth) const {
  if (!last_walk_ || last_walk_->generation != cache_.generation()) return false;
  auto first = name.components.begin();
  return std::equal(first, first + static_cast<std::ptrdiff_t>(depth), last_walk_->dos.begin(),
                    last_walk_->dos.end());
}

const DirectoryTable& HostDrive::Table(const std::string& dir, HostCall find) {
  const DirectoryTable* table = cache_.Get(dir);
  if (table == nullptr) RaiseFor(find, errno, dir);
  return *table;
}

std::optional<std::string> HostDrive::Lookup(const std::string& dir, const ShortName& name,
                                             bool hidden_too, HostCall find) {
  std::optional<Located> located = Locate(dir, name, hidden_too, find);
  if (!located) return std::nullopt;
  return located->host;
}

// The entry of name in dir, with the directory's own descriptor to reach it
// by (AT_FDCWD with a full path when the directory could not be read).
std::optional<HostDrive::Located> HostDrive::Locate(const std::string& dir, const ShortName& name,
                                                    bool hidden_too, HostCall find) {
  if (cache_.Known(dir) == nullptr) {
    if (std::optional<std::string> path = EntryOfCapitals(dir, name)) {
      return Located{name.ToString(), std::move(*path), AT_FDCWD};
    }
  }
  bool read = false;
  const DirectoryTable* table = cache_.Get(dir, &read);
  const DirectoryTable::Entry* entry = table ? table->Find(name, hidden_too) : nullptr;
  if (table != nullptr && entry == nullptr && !read) {
    table = cache_.Reload(dir);
    entry = table ? table->Find(name, hidden_too) : nullptr;
  }
  if (table == nullptr) {
    std::optional<std::string> probed = Probe(dir, name, find);
    if (!probed) return std::nullopt;
    return Located{*probed, JoinPath(dir, *probed), AT_FDCWD};
  }
  if (entry == nullptr) return std::nullopt;
  return Located{entry->named.host, entry->named.host, table->fd()};
}

// A directory that may be searched but not read (mode 711): the host names
// that the DOS name most likely has are tried.
std::optional<std::string> HostDrive::Probe(const std::string& dir, const ShortName& name,
                                            HostCall find) {
  int error = errno;
  if (error != EACCES) RaiseFor(find, error, dir);
  for (const std::string& candidate : {name.ToString(), Lower(name.ToString())}) {
    struct stat st;
    if (::lstat(JoinPath(dir, candidate).c_str(), &st) == 0) return candidate;
    if (errno == EACCES) RaiseFor(find, EACCES, JoinPath(dir, candidate));
  }
  return std::nullopt;
}

int HostDrive::OpenEntry(const std::string& dir, const ShortName& name, int flags, HostCall find,
                         std::string* path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::optional<Located> located = Locate(dir, name, false, find);
    if (!located) break;
    *path = JoinPath(dir, located->host);
    int fd = OpenHost(located->dir_fd, located->path.c_str(), flags | kOpenFlags);
    if (fd >= 0 || errno != ENOENT) return fd;
    cache_.Forget(dir);  // the entry went away since the directory was read
  }
  *path = JoinPath(dir, name.ToString());
  errno = ENOENT;
  return -1;
}

int HostDrive::Create(const std::string& dir, const ShortName& name) {
  int fd =
      OpenRetrying(JoinPath(dir, name.ToString()), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666);
  int error = errno;
  cache_.Forget(dir);
  if (fd >= 0 || error != EEXIST) {
    errno = error;
    return fd;
  }
  // Made meanwhile by someone else: open what is there now, unless a link.
  std::string path;
  fd = OpenEntry(dir, name, O_WRONLY | O_NOFOLLOW, HostCall::kFindOutput, &path);
  if (fd < 0 && errno == ENOENT) errno = EEXIST;
  return fd;
}

std::unique_ptr<HostFile> HostDrive::OpenInput(const FullName& name) {
  if (name.pattern) Raise(kBadFileName);
  if (name.components.empty()) Raise(kPathFileAccessError);
  std::string dir = Walk(name, name.components.size() - 1, HostCall::kFindInput);
  std::string path;
  const std::string* confined = ConfinedIn(dir);
  int flags = O_RDONLY | (confined != nullptr ? O_NOFOLLOW : 0);
  int fd = OpenEntry(dir, name.components.back(), flags, HostCall::kFindInput, &path);
  // A link: followed only where it stays inside.
  if (fd < 0 && errno == ELOOP && confined != nullptr) {
    if (!LiesInside(path, *confined)) RaiseHost(kPathFileAccessError, path, EACCES);
    fd = OpenEntry(dir, name.components.back(), O_RDONLY, HostCall::kFindInput, &path);
  }
  if (fd < 0) RaiseFor(HostCall::kOpenInput, errno, path);
  auto file = std::make_unique<PosixHostFile>(fd, path);
  file->Prepare(false);
  return file;
}

// The inbound directory is written by whoever may send a file: a link there
// must not lead a run, a root run above all, to read and show a file it
// could not otherwise reach. Resolved now, while the directory is known.
void HostDrive::ConfineLinks(const std::optional<FullName>& directory) {
  confined_host_.clear();
  confined_real_.clear();
  if (!directory || directory->pattern) return;
  try {
    std::string host = Walk(*directory, directory->components.size(), HostCall::kFindListed);
    char* real = ::realpath(host.c_str(), nullptr);
    if (real == nullptr) return;
    confined_real_ = real;
    std::free(real);
    confined_host_ = std::move(host);
  } catch (const Error&) {
    // No such directory: no entry of it is opened either.
  }
}

const std::string* HostDrive::ConfinedIn(const std::string& dir) const {
  return !confined_host_.empty() && dir == confined_host_ ? &confined_real_ : nullptr;
}

// Anyone who may make a name in the directory could otherwise lead a run's
// output, a root run's too, into any file of the host. A link made after the
// removal is refused as a create the host refuses.
std::unique_ptr<HostFile> HostDrive::OpenOutput(const FullName& name) {
  if (name.pattern) Raise(kBadFileName);
  if (name.components.empty()) Raise(kPathFileAccessError);
  std::string dir = Walk(name, name.components.size() - 1, HostCall::kFindOutput);
  RemoveLinkIn(dir, name.components.back());
  std::string path;
  int fd =
      OpenEntry(dir, name.components.back(), O_WRONLY | O_NOFOLLOW, HostCall::kFindOutput, &path);
  if (fd < 0 && errno == ENOENT) fd = Create(dir, name.components.back());
  if (fd < 0 && errno == ELOOP) RaiseHost(kPathFileAccessError, path, ELOOP);
  if (fd < 0) RaiseFor(HostCall::kOpenOutput, errno, path);
  auto file = std::make_unique<PosixHostFile>(fd, path);
  file->Prepare(true);
  return file;
}

// The existing file is checked and locked as for output but left as it is;
// where no file can be made beside it, the run writes in place, staged.
std::unique_ptr<HostFile> HostDrive::OpenReplacement(const FullName& name) {
  if (name.pattern) Raise(kBadFileName);
  if (name.components.empty()) Raise(kPathFileAccessError);
  std::string dir = Walk(name, name.components.size() - 1, HostCall::kFindOutput);
  std::string path;
  int fd = OpenEntry(dir, name.components.back(), O_WRONLY, HostCall::kFindOutput, &path);
  if (fd < 0 && errno != ENOENT) RaiseFor(HostCall::kOpenOutput, errno, path);
  std::unique_ptr<PosixHostFile> existing;
  if (fd >= 0) {
    existing = std::make_unique<PosixHostFile>(fd, path);
    existing->Prepare(true);
  }
  std::string target = existing ? FollowLink(path) : path;
  // A link that leads to no file yet: the file is made where it points.
  std::optional<std::string> link;
  if (!existing) link = DanglingLink(dir, name.components.back());
  if (link) target = FollowLink(*link);
  std::unique_ptr<ReplacementFile> replacement = ReplacementFile::Make(target, &existing, pool_);
  int error = errno;
  cache_.Forget(dir);
  if (replacement != nullptr) return replacement;
  // Written in place, the bulletin would go through the link, into the same
  // directory that has just refused it.
  if (link) RaiseFor(HostCall::kOpenOutput, error, target);
  if (existing == nullptr) return OpenOutput(name);
  return StagedReplacement::Make(std::move(existing));
}

void HostDrive::RemoveLink(const FullName& name) {
  if (name.pattern || name.components.empty()) return;
  try {
    RemoveLinkIn(Walk(name, name.components.size() - 1, HostCall::kFindOutput),
                 name.components.back());
  } catch (const Error&) {
    // No directory, no entry: no link either.
  }
}

void HostDrive::RemoveLinkIn(const std::string& dir, const ShortName& name) {
  std::optional<std::string> host = Lookup(dir, name, false, HostCall::kFindOutput);
  if (!host) return;
  std::string path = JoinPath(dir, *host);
  struct stat st;
  if (::lstat(path.c_str(), &st) < 0 || !S_ISLNK(st.st_mode)) return;
  RetryInterrupted([&] { return ::unlink(path.c_str()); });
  cache_.Forget(dir);
}

// The existing file is locked as for output, and the new one made where a
// link leads, as for the bulletin.
std::unique_ptr<HostFile> HostDrive::OpenHostReplacement(const std::string& path) {
  std::string target = FollowLink(path);
  int fd = OpenRetrying(target, O_WRONLY | kOpenFlags, 0);
  if (fd < 0 && errno != ENOENT) RaiseFor(HostCall::kOpenOutput, errno, target);
  std::unique_ptr<PosixHostFile> existing;
  if (fd >= 0) {
    existing = std::make_unique<PosixHostFile>(fd, target);
    existing->Prepare(true);
  }
  std::unique_ptr<ReplacementFile> replacement = ReplacementFile::Make(target, &existing, pool_);
  if (replacement == nullptr) RaiseFor(HostCall::kOpenOutput, errno, target);
  return replacement;
}

std::optional<std::string> HostDrive::DanglingLink(const std::string& dir, const ShortName& name) {
  std::optional<std::string> host = Lookup(dir, name, false, HostCall::kFindOutput);
  if (!host) return std::nullopt;
  std::string path = JoinPath(dir, *host);
  struct stat st;
  if (::lstat(path.c_str(), &st) < 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
  return path;
}

std::vector<FullName> HostDrive::Match(const FullName& pattern) {
  std::vector<FullName> matches;
  if (pattern.components.empty()) return matches;
  std::string dir = Walk(pattern, pattern.components.size() - 1, HostCall::kFindListed);
  const DirectoryTable& table = Table(dir, HostCall::kFindListed);
  for (std::size_t i = 0; i < table.visible_count(); ++i) {
    const DirectoryTable::Entry& entry = table.entries()[i];
    if (!MatchesPattern(pattern.components.back(), entry.named.name)) continue;
    struct stat st;
    if (entry.type == DT_DIR) continue;
    if (entry.type != DT_REG && StatEntryAt(table.fd(), entry.named.host.c_str(), &st) &&
        S_ISDIR(st.st_mode)) {
      continue;
    }
    FullName full = pattern;
    full.pattern = false;
    full.components.back() = entry.named.name;
    matches.push_back(std::move(full));
  }
  return matches;
}

// A file that takes space on the disk is kept open across the unlink, so
// that the space goes back as a worker closes it, not in the unlink.
void HostDrive::Delete(const FullName& name) {
  if (name.components.empty()) Raise(kPathFileAccessError);
  std::string dir = Walk(name, name.components.size() - 1, HostCall::kFindDelete);
  std::optional<std::string> host =
      Lookup(dir, name.components.back(), false, HostCall::kFindDelete);
  if (!host) Raise(kFileNotFound);
  std::string path = JoinPath(dir, *host);
  struct stat st;
  if (!StatEntry(path, &st)) RaiseFor(HostCall::kStatDelete, errno, path);
  if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
    RaiseHost(kPathFileAccessError, path, S_ISDIR(st.st_mode) ? EISDIR : EACCES);
  }
  int kept = -1;
  if (S_ISREG(st.st_mode) && st.st_blocks > 0) {
    kept = OpenRetrying(path, O_RDONLY | O_NOFOLLOW | kOpenFlags, 0);
  }
  int rc = RetryInterrupted([&] { return ::unlink(path.c_str()); });
  int error = errno;  // the cache may change it
  cache_.Forget(dir);
  if (rc < 0) {
    if (kept >= 0) ::close(kept);
    RaiseFor(HostCall::kUnlink, error, path);
  }
  if (kept >= 0) pool_.CutAndClose(kept, -1);
}

// The host is asked about the entries on the pool's workers. A directory not
// read yet is read in requests where the host can, and each request's
// entries are asked about while the next is read.
std::vector<DirEntry> HostDrive::List(const FullName& directory) {
  std::string dir = Walk(directory, directory.components.size(), HostCall::kFindListed);
  if (const DirectoryTable* known = cache_.Known(dir)) return ListTable(dir, *known);
  if (HostDirectory::kReadsInRequests && pool_.StartFor(1)) return ListInRequests(dir);
  std::unique_ptr<HostDirectory> host = cache_.ReadNames(dir);
  if (host == nullptr) RaiseFor(HostCall::kFindListed, errno, dir);
  return ListRead(dir, std::move(host));
}

// The directory is named meanwhile: the naming is one more item of the
// batch. An item must not throw (it may run on a worker), so a failure of
// the naming (no memory) is raised once the batch is done.
std::vector<DirEntry> HostDrive::ListRead(const std::string& dir,
                                          std::unique_ptr<HostDirectory> host) {
  std::vector<EntryStat> stats(host->size());
  std::unique_ptr<DirectoryTable> named;
  std::exception_ptr failure;
  int fd = host->fd();  // the table takes the directory over
  const std::string* confined = ConfinedIn(dir);
  pool_.RunInParallel(stats.size() + 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      if (i == 0) {
        try {
          named = host->Name();
        } catch (...) {
          failure = std::current_exception();
        }
      } else if (host->name(i - 1)[0] != '.') {  // a hidden entry is never listed
        stats[i - 1] = StatOf(fd, host->name(i - 1), host->type(i - 1), confined, &dir);
      }
    }
  });
  if (failure) std::rethrow_exception(failure);
  return Listed(cache_, dir, std::move(named), stats);
}

// As ListRead, but the stats begin with the first request: the run's thread
// reads the rest and names the entries while the workers ask about them.
// A failure of the naming is raised once the stats are done, as there.
std::vector<DirEntry> HostDrive::ListInRequests(const std::string& dir) {
  std::unique_ptr<HostDirectory> host = cache_.OpenNames(dir);
  if (host == nullptr) RaiseFor(HostCall::kFindListed, errno, dir);
  int fd = host->fd();
  const std::string* confined = ConfinedIn(dir);
  auto stats =
      std::make_shared<EntryStats>([fd, confined, dir](std::string_view name, unsigned char type) {
        return StatOf(fd, name, type, confined, &dir);
      });
  struct StopFirst {  // before the directory closes
    ~StopFirst() { stats->Stop(); }
    EntryStats* stats;
  } stop_first{stats.get()};
  std::size_t seen = 0;
  bool read = host->ReadInRequests(kListRequestBytes, [&](std::unique_ptr<HostRecords> records) {
    seen += records->size();
    stats->Add(std::move(records));
    pool_.StartFor(seen);
    pool_.Schedule([stats] {
      while (stats->StatWaiting()) {
      }
    });
  });
  if (!read) {
    int error = errno;
    stats->Stop();
    RaiseFor(HostCall::kFindListed, error, dir);
  }
  std::unique_ptr<DirectoryTable> named;
  std::exception_ptr failure;
  try {
    named = host->Name();
  } catch (...) {
    failure = std::current_exception();
  }
  std::vector<EntryStat> all = stats->Finish(host->size());
  if (failure) std::rethrow_exception(failure);
  return Listed(cache_, dir, std::move(named), all);
}

// Each job fills its own entry, so nothing is copied after the host has
// answered.
std::vector<DirEntry> HostDrive::ListTable(const std::string& dir, const DirectoryTable& table) {
  std::vector<DirEntry> entries(table.visible_count());
  const std::string* confined = ConfinedIn(dir);
  pool_.RunInParallel(entries.size(), [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      const DirectoryTable::Entry& entry = table.entries()[i];
      EntryStat st = StatOf(table.fd(), entry.named.host, entry.type, confined, &dir);
      entries[i] = DirEntry{entry.named.name, st.directory, st.size, st.modified, st.outside};
    }
  });
  return entries;
}

std::optional<InputDirectory> HostDrive::DirectoryOfInput(const FullName& name) {
  if (name.pattern || name.components.empty()) return std::nullopt;
  try {
    std::string dir = Walk(name, name.components.size() - 1, HostCall::kFindInput);
    bool confined = ConfinedIn(dir) != nullptr;
    if (cache_.Known(dir) == nullptr && EntryOfCapitals(dir, name.components.back())) {
      std::shared_ptr<const OpenDirectory> opened = OpenDirectory::Open(dir);
      if (opened != nullptr)
        return InputDirectory{std::move(dir), nullptr, std::move(opened), confined};
    }
    std::shared_ptr<const DirectoryTable> table = cache_.Share(dir);
    if (table == nullptr) return std::nullopt;
    return InputDirectory{std::move(dir), std::move(table), nullptr, confined};
  } catch (const Error&) {
    return std::nullopt;
  }
}

// While no table is read or dropped, what was found current stays so.
bool HostDrive::StillAsFound(InputDirectory& directory) {
  if (directory.table == nullptr || directory.checked_at == cache_.generation()) return true;
  if (cache_.Known(directory.host) != directory.table.get()) return false;
  directory.checked_at = cache_.generation();
  return true;
}

std::optional<std::string> HostDrive::EntryOfCapitals(const std::string& dir,
                                                      const ShortName& name) {
  if (!SeenUnderItsText(name)) return std::nullopt;
  std::string path = JoinPath(dir, name.ToString());
  struct stat st;
  if (::lstat(path.c_str(), &st) < 0) return std::nullopt;
  return path;
}

bool HostDrive::IsDirectory(const FullName& name) {
  try {
    std::string dir = Walk(name, name.components.size(), HostCall::kFindListed);
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  } catch (const Error&) {
    return false;
  }
}

// Read-only is the owner write bit, as for an open; access() with the
// effective ids tells what else the host refuses this process.
WriteRefusal HostDrive::ProbeWrite(const FullName& name) {
  std::string path;
  try {
    path = HostPath(name);
  } catch (const Error&) {
    if (name.components.empty()) return WriteRefusal::kNone;
    try {
      std::string dir = Walk(name, name.components.size() - 1, HostCall::kFindListed);
      return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0
                 ? WriteRefusal::kNone
                 : WriteRefusal::kDirectory;
    } catch (const Error&) {
      return WriteRefusal::kNone;
    }
  }
  struct stat st;
  if (::stat(path.c_str(), &st) < 0) return ProbeDanglingLink(path);
  bool refused = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) < 0;
  if (S_ISDIR(st.st_mode)) {
    refused = refused || ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) < 0;
    return refused ? WriteRefusal::kDirectory : WriteRefusal::kNone;
  }
  if (!S_ISREG(st.st_mode)) return WriteRefusal::kNotAFile;
  if ((st.st_mode & S_IWUSR) == 0 || refused) return WriteRefusal::kReadOnly;
  return WriteRefusal::kNone;
}

bool HostDrive::WritesInPlaceUnstaged(const FullName& name) {
  try {
    std::string target = FollowLink(HostPath(name));
    std::size_t slash = target.rfind('/');
    std::string dir =
        slash == std::string::npos ? "." : target.substr(0, std::max<std::size_t>(slash, 1));
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return false;
    return !StagedReplacement::CanStage();
  } catch (const Error&) {
    return false;
  }
}

std::optional<ShortName> HostDrive::SeenAs(const FullName& directory, std::string_view host_name) {
  std::string dir;
  try {
    dir = HostPath(directory);
  } catch (const Error&) {
    return std::nullopt;
  }
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const struct dirent* entry = ::readdir(stream)) {
    std::string_view name = entry->d_name;
    if (name.size() == host_name.size() &&
        Lower(std::string(name)) == Lower(std::string(host_name))) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(stream);
  if (!found || found->front() == '.') return std::nullopt;
  return DosNameOf(dir, *found);
}

std::string HostDrive::HostPath(const FullName& name) {
  return Walk(name, name.components.size(), HostCall::kFindListed);
}

std::uint64_t HostDrive::FreeBytes() {
  struct statvfs vfs;
  if (::statvfs(".", &vfs) < 0) return 0;
  return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

}  // namespace tavlorix
