#include "platform/read_ahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "common/error.h"

namespace tavlorix {

namespace {

// The flags of the file layer's own opens: nothing may wait at open (a FIFO
// without a writer) or take the terminal.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// List entries are handed out in runs of this many, so that the workers
// seldom meet at the lock.
constexpr std::size_t kBatchRun = 32;

bool SameName(const FullName& a, const FullName& b) {
  return a.drive == b.drive && a.pattern == b.pattern && a.components == b.components;
}

struct Fetched {
  int fd = -1;
  std::string bytes;
  bool at_end = false;
};

// A regular file, under the shared lock (or none where the host has no
// record locks), as OpenInput leaves it.
bool TypeAndLock(int fd) {
  struct stat st;
  if (::fstat(fd, &st) < 0 || !S_ISREG(st.st_mode)) return false;
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  int rc;
  do {
    rc = ::fcntl(fd, F_SETLK, &lock);
  } while (rc < 0 && errno == EINTR);
  return rc == 0 || (errno != EAGAIN && errno != EACCES);
}

// One request of up to bytes, or with whole requests until the end or bytes.
bool ReadFirst(int fd, std::size_t bytes, bool whole, Fetched* got) {
  got->bytes.resize(bytes);
  std::size_t have = 0;
  while (have < bytes) {
    ssize_t n = ::read(fd, got->bytes.data() + have, bytes - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      got->at_end = true;
      break;
    }
    have += static_cast<std::size_t>(n);
    if (!whole) break;
  }
  got->bytes.resize(have);
  got->bytes.shrink_to_fit();
  return true;
}

// fd -1 for anything unusual: the run's own open meets it again.
Fetched FetchEntry(int dir_fd, const std::string& path, std::size_t bytes, bool whole) {
  Fetched got;
  int fd;
  do {
    fd = ::openat(dir_fd, path.c_str(), kOpenFlags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return got;
  if (!TypeAndLock(fd) || !ReadFirst(fd, bytes, whole, &got)) {
    ::close(fd);
    return Fetched{};
  }
  got.fd = fd;
  return got;
}

}  // namespace

// A file opened ahead: the bytes read ahead first, then the file itself. Its
// descriptor is closed by the workers.
class ReadAhead::File : public HostFile {
 public:
  File(ReadAhead& owner, int fd, std::string bytes, bool at_end)
      : owner_(owner), fd_(fd), bytes_(std::move(bytes)), at_end_(at_end) {}
  ~File() override { owner_.CloseLater(fd_); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::size_t Read(char* buffer, std::size_t n) override {
    if (pos_ < bytes_.size()) {
      std::size_t count = std::min(n, bytes_.size() - pos_);
      std::memcpy(buffer, bytes_.data() + pos_, count);
      pos_ += count;
      return count;
    }
    if (at_end_) return 0;
    for (;;) {
      ssize_t got = ::read(fd_, buffer, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) Raise(kDeviceIoError);
    }
  }
  // The file is open for reading only, which the host refuses to change.
  std::size_t Write(const char*, std::size_t) override { Raise(kPathFileAccessError); }
  void Truncate() override { Raise(kPathFileAccessError); }

 private:
  ReadAhead& owner_;
  int fd_;
  std::string bytes_;
  std::size_t pos_ = 0;
  bool at_end_;
};

// The workers start with every signal blocked, so that a key's signal still
// reaches the run's thread (and interrupts only its calls).
ReadAhead::ReadAhead(PosixFileSystem& inner, unsigned threads) : inner_(inner) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for still serve.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

ReadAhead::~ReadAhead() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    DropAll(lock);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

unsigned ReadAhead::ThreadsForThisMachine() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min(cores, kMaxThreads);
}

void ReadAhead::ExpectInput(const std::vector<FullName>& names, std::size_t bytes, bool whole) {
  if (threads_.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  DropAll(lock);
  if (names.empty() || bytes == 0 || bytes > kMaxBytes) return;
  slots_.resize(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    Slot& slot = slots_[i];
    slot.name = names[i];
    std::optional<PosixFileSystem::InputEntry> entry = inner_.FindInput(names[i]);
    if (!entry) continue;
    if (entry->dir_fd != AT_FDCWD) {
      auto [known, fresh] = dir_fds_.try_emplace(entry->dir, -1);
      if (fresh) known->second = ::fcntl(entry->dir_fd, F_DUPFD_CLOEXEC, 0);
      entry->dir_fd = known->second;
    }
    if (entry->dir_fd == -1) continue;
    slot.dir_fd = entry->dir_fd;
    slot.path = std::move(entry->path);
  }
  bytes_ = bytes;
  whole_ = whole;
  work_.notify_all();
}

ReadAhead::Load ReadAhead::load() {
  std::lock_guard<std::mutex> lock(mutex_);
  return Load{held_files_, held_bytes_};
}

std::unique_ptr<HostFile> ReadAhead::OpenInput(const FullName& name) {
  if (!threads_.empty()) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot* slot = Claim(name, lock);
    std::unique_ptr<HostFile> file;
    if (slot != nullptr && slot->fd >= 0) {
      file = std::make_unique<File>(*this, slot->fd, std::move(slot->bytes), slot->at_end);
      slot->fd = -1;
    }
    if (slot != nullptr && cursor_ == slots_.size()) DropAll(lock);  // all expected were opened
    if (file) return file;
  }
  return inner_.OpenInput(name);
}

// The run's own output may lie in a directory of the names expected; the
// duplicates of the directories keep serving.
std::unique_ptr<HostFile> ReadAhead::OpenOutput(const FullName& name) {
  return inner_.OpenOutput(name);
}

std::vector<DirEntry> ReadAhead::List(const FullName& directory) {
  if (threads_.empty()) return inner_.List(directory);
  return inner_.List(directory,
                     [this](std::size_t count, const std::function<void(std::size_t)>& job) {
                       RunBatch(count, job);
                     });
}

void ReadAhead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    work_.wait(lock, [this] {
      return stopping_ || !closing_.empty() || (batch_ != nullptr && batch_next_ < batch_count_) ||
             CanStart();
    });
    --idle_;
    if (stopping_) return;
    if (CloseSome(lock) || TakeBatchJob(lock)) continue;
    Fetch(lock);
  }
}

bool ReadAhead::CanStart() const {
  return next_ < slots_.size() && held_files_ < kMaxFiles && held_bytes_ + bytes_ <= kMaxBytes;
}

void ReadAhead::Fetch(std::unique_lock<std::mutex>& lock) {
  Slot& slot = slots_[next_++];
  slot.state = State::kFetching;
  ++fetching_;
  ++held_files_;
  held_bytes_ += bytes_;
  const std::size_t bytes = bytes_;
  const bool whole = whole_;
  Fetched got;
  if (slot.dir_fd != -1) {
    lock.unlock();
    got = FetchEntry(slot.dir_fd, slot.path, bytes, whole);
    lock.lock();
  }
  --fetching_;
  if (slot.state == State::kFetching) {
    slot.state = State::kDone;
    slot.fd = got.fd;
    slot.bytes = std::move(got.bytes);
    slot.at_end = got.at_end;
  } else {
    if (got.fd >= 0) ::close(got.fd);  // passed by the run meanwhile
    --held_files_;
    held_bytes_ -= bytes;
  }
  if (run_waits_) done_.notify_all();
}

ReadAhead::Slot* ReadAhead::Claim(const FullName& name, std::unique_lock<std::mutex>& lock) {
  std::size_t end = std::min(slots_.size(), std::max(next_, cursor_) + kMaxFiles);
  std::size_t found = cursor_;
  while (found < end && !SameName(slots_[found].name, name)) ++found;
  if (found == end) return nullptr;
  for (std::size_t i = cursor_; i < found; ++i) Pass(slots_[i]);
  Slot& slot = slots_[found];
  cursor_ = found + 1;
  if (next_ <= found) {
    // Not begun yet: the run opens it itself, at once.
    for (std::size_t i = next_; i <= found; ++i) slots_[i].state = State::kTaken;
    next_ = found + 1;
    return nullptr;
  }
  WaitFor([&slot] { return slot.state != State::kFetching; }, lock);
  Release(slot);
  WakeWorkers();
  return &slot;
}

void ReadAhead::WaitFor(const std::function<bool()>& ready, std::unique_lock<std::mutex>& lock) {
  run_waits_ = true;
  done_.wait(lock, ready);
  run_waits_ = false;
}

// Idle workers are woken once half the room ahead is free again, not for
// every file taken: each wake-up costs the run's thread a host call.
void ReadAhead::WakeWorkers() {
  if (idle_ == 0 || next_ >= slots_.size()) return;
  std::size_t room = std::min(kMaxFiles, kMaxBytes / bytes_);
  if (held_files_ * 2 <= room) work_.notify_all();
}

// Gives up the slot's share of the bounds; a file still held is left in it
// for the caller to take or close.
void ReadAhead::Release(Slot& slot) {
  if (slot.state == State::kDone) {
    --held_files_;
    held_bytes_ -= bytes_;
  }
  slot.state = State::kTaken;
}

// A slot the run went past: what it holds is closed.
void ReadAhead::Pass(Slot& slot) {
  Release(slot);
  if (slot.fd >= 0) ::close(slot.fd);
  slot.fd = -1;
  slot.bytes = std::string();
}

// Closing a locked file costs the host more than most calls of the run; the
// run goes on meanwhile. A worker is woken for it only once a few are due.
void ReadAhead::CloseLater(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  closing_.push_back(fd);
  if (closing_.size() >= kCloseRun && idle_ > 0) work_.notify_one();
}

bool ReadAhead::CloseSome(std::unique_lock<std::mutex>& lock) {
  if (closing_.empty()) return false;
  std::vector<int> fds;
  fds.swap(closing_);
  ++closers_;
  lock.unlock();
  for (int fd : fds) ::close(fd);
  lock.lock();
  --closers_;
  if (run_waits_) done_.notify_all();
  return true;
}

void ReadAhead::DropAll(std::unique_lock<std::mutex>& lock) {
  next_ = slots_.size();  // nothing more is begun
  WaitFor([this] { return fetching_ == 0 && closers_ == 0; }, lock);
  for (int fd : closing_) ::close(fd);
  closing_.clear();
  for (Slot& slot : slots_) {
    if (slot.fd >= 0) ::close(slot.fd);
  }
  for (const auto& [dir, fd] : dir_fds_) {
    if (fd >= 0) ::close(fd);
  }
  slots_.clear();
  dir_fds_.clear();
  next_ = cursor_ = held_files_ = held_bytes_ = 0;
}

bool ReadAhead::TakeBatchJob(std::unique_lock<std::mutex>& lock) {
  if (batch_ == nullptr || batch_next_ >= batch_count_) return false;
  std::size_t first = batch_next_;
  std::size_t last = std::min(batch_count_, first + kBatchRun);
  batch_next_ = last;
  ++batch_running_;
  const std::function<void(std::size_t)>& job = *batch_;
  lock.unlock();
  for (std::size_t i = first; i < last; ++i) job(i);
  lock.lock();
  --batch_running_;
  if (run_waits_) done_.notify_all();
  return true;
}

void ReadAhead::RunBatch(std::size_t count, const std::function<void(std::size_t)>& job) {
  std::unique_lock<std::mutex> lock(mutex_);
  batch_ = &job;
  batch_count_ = count;
  batch_next_ = 0;
  work_.notify_all();
  while (TakeBatchJob(lock)) {
  }
  WaitFor([this] { return batch_running_ == 0; }, lock);
  batch_ = nullptr;
}

}  // namespace tavlorix
