#include "platform/posix/staged_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "common/error.h"
#include "platform/posix/host_error.h"
#include "platform/posix/host_open.h"

namespace tavlorix {

namespace {

constexpr std::size_t kCopyRun = std::size_t{64} << 10;
constexpr char kCopyPrefix[] = ".tavlorix-staged-";
constexpr char kNoteSuffix[] = ".note";
constexpr char kNoteHeading[] = "tavlorix staged copy";

std::function<void(StagedReplacement::Step)>& StepHook() {
  static auto* hook = new std::function<void(StagedReplacement::Step)>();
  return *hook;
}

void Reached(StagedReplacement::Step step) {
  if (StepHook()) StepHook()(step);
}

// The staging directory of this user under base, made when missing: a
// directory that another user could make or change is never used.
std::optional<std::string> UserDirectory(const std::string& base, bool make) {
  std::string dir = JoinPath(base, "tavlorix-" + std::to_string(::geteuid()));
  if (make) ::mkdir(dir.c_str(), 0700);
  struct stat st;
  if (::lstat(dir.c_str(), &st) < 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 07777) != 0700) {
    return std::nullopt;
  }
  return dir;
}

// The directories under which the user's staging directory may be.
std::vector<std::string> StagingBases() {
  std::vector<std::string> bases;
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') bases.push_back(tmpdir);
  bases.push_back("/var/tmp");
  bases.push_back("/tmp");
  return bases;
}

// Where a staged copy may be: the working directory, which the run writes
// anyway, then the user's directories that there are.
std::vector<std::string> StagingPlaces() {
  std::vector<std::string> places = {"."};
  for (const std::string& base : StagingBases()) {
    if (std::optional<std::string> dir = UserDirectory(base, false)) places.push_back(*dir);
  }
  return places;
}

// A staged copy in place, locked, its path in *path; -1 when the place
// takes none.
int MakeCopy(const std::string& place, std::string* path) {
  *path = JoinPath(place, std::string(kCopyPrefix) + "XXXXXX");
  int fd = ::mkostemp(path->data(), O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  bool held = false;
  // Held while the run lasts, so that no other run takes it for a copy
  // left by a run that was killed.
  if (::fstat(fd, &st) < 0 || LockOpenFile(fd, st, true, &held) != 0) {
    ::unlink(path->c_str());
    ::close(fd);
    return -1;
  }
  return fd;
}

void SyncDirectory(const std::string& dir) {
  int fd = OpenHost(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
}

bool IsOwnRegularFile(int fd, struct stat* st) {
  return ::fstat(fd, st) == 0 && S_ISREG(st->st_mode) && st->st_uid == ::geteuid();
}

// What a note says: the bulletin's path and which file it was, and the size
// of the new bytes.
struct Note {
  std::string target;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
};

// The next line of text from *at, without its LF; none at the end.
std::optional<std::string_view> NextLine(std::string_view text, std::size_t* at) {
  std::size_t end = text.find('\n', *at);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(*at, end - *at);
  *at = end + 1;
  return line;
}

std::optional<Note> ReadNote(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got;
       (got = RetryInterrupted([&] { return ::read(fd, buffer, sizeof buffer); })) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > 65536) return std::nullopt;
  }
  std::size_t at = 0;
  std::optional<std::string_view> heading = NextLine(text, &at);
  std::optional<std::string_view> target = NextLine(text, &at);
  std::optional<std::string_view> numbers = NextLine(text, &at);
  std::optional<std::string_view> end = NextLine(text, &at);
  if (!heading || *heading != kNoteHeading || !target || !numbers || !end || *end != "end") {
    return std::nullopt;  // written only in part: the copy-over had not begun
  }
  std::string values(*numbers);
  char* next = values.data();
  Note note;
  note.target = std::string(*target);
  errno = 0;
  note.dev = static_cast<dev_t>(std::strtoull(next, &next, 10));
  note.ino = static_cast<ino_t>(std::strtoull(next, &next, 10));
  long long size = std::strtoll(next, &next, 10);
  if (errno != 0 || *next != '\0' || size < 0) return std::nullopt;
  note.size = static_cast<off_t>(size);
  return note;
}

// Copies size bytes of from over the file at to, cut to that size, and
// syncs it; false on any failure.
bool CopyAndSync(int from, int to, off_t size) {
  std::string buffer(kCopyRun, '\0');
  for (off_t at = 0; at < size;) {
    auto want = static_cast<std::size_t>(std::min<off_t>(size - at, kCopyRun));
    ssize_t got = RetryInterrupted([&] { return ::pread(from, buffer.data(), want, at); });
    if (got <= 0) return false;
    for (ssize_t put = 0; put < got;) {
      ssize_t n = RetryInterrupted([&] {
        return ::pwrite(to, buffer.data() + put, static_cast<std::size_t>(got - put), at + put);
      });
      if (n <= 0) return false;
      put += n;
    }
    at += got;
  }
  return ::ftruncate(to, size) == 0 && ::fsync(to) == 0;
}

// The copy-over that the note of a killed run names, where the bulletin is
// still the file it names and no other process holds it.
bool RollForward(const Note& note, int copy) {
  struct stat st;
  if (::fstat(copy, &st) < 0 || st.st_size != note.size) return false;
  int target = OpenHost(AT_FDCWD, note.target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
  if (target < 0) return errno == ENOENT;  // gone: nothing left to complete
  bool held = false;
  bool done = ::fstat(target, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == note.dev &&
              st.st_ino == note.ino && LockOpenFile(target, st, true, &held) == 0 &&
              CopyAndSync(copy, target, note.size);
  ::close(target);
  return done;
}

// One staged copy of the directory dir_fd (the place dir): its note acted
// on, or the copy removed when it has none.
void FinishCopy(int dir_fd, const std::string& dir, const std::string& name) {
  int copy = OpenHost(dir_fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
  if (copy < 0) return;
  struct stat st;
  bool held = false;
  // A copy of another user, or of a run that still runs, is left alone.
  if (!IsOwnRegularFile(copy, &st) || LockOpenFile(copy, st, true, &held) != 0) {
    ::close(copy);
    return;
  }
  std::string note_name = name + kNoteSuffix;
  int note_fd = OpenHost(dir_fd, note_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  bool finished = true;
  if (note_fd >= 0) {
    struct stat note_st;
    std::optional<Note> note;
    if (!IsOwnRegularFile(note_fd, &note_st)) {
      finished = false;  // not a note of this user's: left alone
    } else if ((note = ReadNote(note_fd))) {
      finished = RollForward(*note, copy);
    }
    ::close(note_fd);
    if (finished) {
      ::unlinkat(dir_fd, note_name.c_str(), 0);
      SyncDirectory(dir);
    }
  } else if (errno != ENOENT) {
    finished = false;  // a link, or what cannot be read
  }
  if (finished) ::unlinkat(dir_fd, name.c_str(), 0);
  ::close(copy);
}

}  // namespace

StagedReplacement::StagedReplacement(int staging, std::string staging_path,
                                     std::unique_ptr<PosixHostFile> bulletin)
    : PosixHostFile(staging, bulletin->HostPath()),
      staging_path_(std::move(staging_path)),
      bulletin_(std::move(bulletin)) {}

// A run that fails or is stopped before its copy-over leaves no copy.
StagedReplacement::~StagedReplacement() {
  if (!noted_) ::unlink(staging_path_.c_str());
}

// The user's directory under a base is made only when the places before
// it took no copy.
std::unique_ptr<HostFile> StagedReplacement::Make(std::unique_ptr<PosixHostFile> bulletin) {
  std::string path;
  int fd = MakeCopy(".", &path);
  for (const std::string& base : StagingBases()) {
    if (fd >= 0) break;
    if (std::optional<std::string> dir = UserDirectory(base, true)) fd = MakeCopy(*dir, &path);
  }
  if (fd >= 0) return std::make_unique<StagedReplacement>(fd, std::move(path), std::move(bulletin));
  bulletin->MarkInPlaceUnstaged();
  return bulletin;
}

bool StagedReplacement::CanStage() {
  auto writable = [](const std::string& dir) {
    return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  };
  for (const std::string& place : StagingPlaces()) {
    if (writable(place)) return true;
  }
  // A base where the user's directory can still be made.
  for (const std::string& base : StagingBases()) {
    struct stat st;
    std::string dir = JoinPath(base, "tavlorix-" + std::to_string(::geteuid()));
    if (::lstat(dir.c_str(), &st) < 0 && errno == ENOENT && writable(base)) return true;
  }
  return false;
}

void StagedReplacement::FinishInterrupted() {
  for (const std::string& place : StagingPlaces()) {
    DIR* stream = ::opendir(place.c_str());
    if (stream == nullptr) continue;
    std::vector<std::string> copies;
    while (const struct dirent* entry = ::readdir(stream)) {
      std::string_view name = entry->d_name;
      if (name.starts_with(kCopyPrefix) && !name.ends_with(kNoteSuffix)) {
        copies.emplace_back(name);
      }
    }
    for (const std::string& copy : copies) FinishCopy(::dirfd(stream), place, copy);
    ::closedir(stream);
  }
}

void StagedReplacement::SetStepHook(std::function<void(Step)> hook) {
  StepHook() = std::move(hook);
}

// The copy and its note are on the disk before the first byte of the
// bulletin changes, so that a kill from then on leaves what the next run
// needs to complete it.
void StagedReplacement::Commit() {
  struct stat st;
  if (::fstat(fd(), &st) < 0) RaiseFor(HostCall::kRead, errno, HostPath());
  if (::fsync(fd()) < 0 && HostError(HostCall::kWrite, errno) == 0) {
    RaiseHost(kDiskFull, HostPath(), errno);
  }
  Reached(Step::kCopySynced);
  Reserve(st.st_size);
  WriteNote(st.st_size);
  Reached(Step::kNoted);
  CopyOver(st.st_size);
  if (RetryInterrupted([&] { return ::ftruncate(bulletin_->fd(), st.st_size); }) < 0) {
    RaiseFor(HostCall::kTruncate, errno, HostPath());
  }
  ::fsync(bulletin_->fd());
  Reached(Step::kBulletinSynced);
  ::unlink((staging_path_ + kNoteSuffix).c_str());
  SyncDirectory(DirectoryOf(staging_path_));
  Reached(Step::kNoteRemoved);
  noted_ = false;
  ::unlink(staging_path_.c_str());
  Reached(Step::kCopyRemoved);
}

// The note is written whole and synced under its own name; a note cut
// short by a kill lacks its last line and names nothing.
void StagedReplacement::WriteNote(off_t size) {
  struct stat st;
  if (::fstat(bulletin_->fd(), &st) < 0) RaiseFor(HostCall::kRead, errno, HostPath());
  char* real = ::realpath(bulletin_->HostPath().c_str(), nullptr);
  if (real == nullptr) RaiseFor(HostCall::kOpenOutput, errno, HostPath());
  std::string text = std::string(kNoteHeading) + "\n" + real + "\n" + std::to_string(st.st_dev) +
                     " " + std::to_string(st.st_ino) + " " + std::to_string(size) + "\nend\n";
  std::free(real);
  std::string path = staging_path_ + kNoteSuffix;
  int fd = OpenHost(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0) RaiseFor(HostCall::kOpenOutput, errno, path);
  bool written = RetryInterrupted([&] { return ::write(fd, text.data(), text.size()); }) ==
                     static_cast<ssize_t>(text.size()) &&
                 ::fsync(fd) == 0;
  int error = errno;
  ::close(fd);
  if (!written) {
    ::unlink(path.c_str());
    RaiseHost(kDiskFull, HostPath(), error);
  }
  SyncDirectory(DirectoryOf(staging_path_));
  noted_ = true;
}

// The space is set aside past the bulletin's end, which stays where it is.
void StagedReplacement::Reserve(off_t size) {
#ifdef FALLOC_FL_KEEP_SIZE
  if (size > 0 && ::fallocate(bulletin_->fd(), FALLOC_FL_KEEP_SIZE, 0, size) < 0 &&
      HostError(HostCall::kWrite, errno) == 0) {
    RaiseHost(kDiskFull, HostPath(), errno);
  }
#else
  (void)size;
#endif
}

void StagedReplacement::CopyOver(off_t size) {
  std::string buffer(kCopyRun, '\0');
  if (::lseek(bulletin_->fd(), 0, SEEK_SET) < 0) RaiseFor(HostCall::kRead, errno, HostPath());
  for (off_t at = 0; at < size;) {
    auto want = static_cast<std::size_t>(std::min<off_t>(size - at, kCopyRun));
    ssize_t got = RetryInterrupted([&] { return ::pread(fd(), buffer.data(), want, at); });
    if (got <= 0) RaiseFor(HostCall::kRead, got < 0 ? errno : EIO, HostPath());
    auto n = static_cast<std::size_t>(got);
    if (bulletin_->Write(buffer.data(), n) < n) RaiseHost(kDiskFull, HostPath(), ENOSPC);
    at += got;
    Reached(Step::kRunCopied);
  }
}

}  // namespace tavlorix
