#include "platform/posix/prefetched_inputs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <utility>

#include "common/error.h"
#include "platform/posix/host_error.h"
#include "platform/posix/posix_host_file.h"
#include "platform/posix/read_buffer.h"
#include "platform/posix/thread.h"

namespace tavlorix {

namespace {

// Whether a change made now would leave a time other than changed: a change
// within the same tick of the host's coarse clock may leave the time as it
// was. A host that keeps whole seconds (or FAT's two) shows no fraction of a
// second; one that keeps finer times moves its clock every few milliseconds.
bool LiesTicksBack(const struct timespec& changed, const struct timespec& now) {
  constexpr std::int64_t kCoarseTicks = 2'000'000'000;  // nanoseconds
  constexpr std::int64_t kFineTicks = 100'000'000;
  std::int64_t back =
      (now.tv_sec - changed.tv_sec) * std::int64_t{1'000'000'000} + (now.tv_nsec - changed.tv_nsec);
  return back > (changed.tv_nsec == 0 ? kCoarseTicks : kFineTicks);
}

// A slot's worker is mostly done within a few microseconds of the run's
// arrival: the run looks again that long before it sleeps, which would cost
// it a wake-up by the host.
constexpr int kSpins = 16;
void Relax(int spin) {
#if defined(__x86_64__) || defined(__i386__)
  if (spin < 12) {
    __builtin_ia32_pause();
    return;
  }
#endif
  (void)spin;
  ::sched_yield();
}

bool SameDirectory(const FullName& a, const FullName& b) {
  return a.drive == b.drive && !a.components.empty() &&
         a.components.size() == b.components.size() &&
         std::equal(a.components.begin(), a.components.end() - 1, b.components.begin());
}

// One request of up to bytes, or with whole requests until the end or bytes,
// into buffer. A file that holds no more than its size at the type check is
// at its end: it is not asked once more to say so. False when the host
// fails the read: the run's open meets that again.
bool ReadFirst(int fd, char* buffer, std::size_t bytes, bool whole, std::size_t size,
               std::size_t* have, bool* at_end) {
  while (*have < bytes) {
    ssize_t n = RetryInterrupted([&] { return ::read(fd, buffer + *have, bytes - *have); });
    if (n < 0) return false;
    if (n == 0) {
      *at_end = true;
      return true;
    }
    *have += static_cast<std::size_t>(n);
    if (*have == size) {
      *at_end = true;
      return true;
    }
    if (!whole) break;
  }
  return true;
}

}  // namespace

PrefetchedInputs::PrefetchedInputs(InputDirectories& drive, WorkerPool& pool, WorkerPool* readers,
                                   std::size_t names_for_readers)
    : drive_(drive),
      pool_(pool),
      readers_(readers),
      names_for_readers_(names_for_readers),
      max_files_(DescriptorShare() * kMaxFiles / (kMaxFiles + 2 * kCloseRun)),
      max_closes_(ClosesOf(DescriptorShare())) {}

// The jobs handed to the pool end before the read-ahead goes.
PrefetchedInputs::~PrefetchedInputs() {
  MutexLock lock(&mutex_);
  DropAll(true);
  stopping_ = true;
  run_waits_ = true;
  while (serving_ != 0 || reading_ != 0) done_.Wait(&mutex_);
  run_waits_ = false;
}

// A share of the process's descriptors: the run keeps what it needs for its
// own files and directories (kKeptForRun), and the layer may hold half of the
// rest, open ahead or waiting to be closed. Below that share nothing is held.
std::size_t PrefetchedInputs::DescriptorShare() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) < 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kMaxFiles + 2 * kCloseRun;
  }
  if (limit.rlim_cur <= kKeptForRun) return 0;
  return std::min<std::size_t>((limit.rlim_cur - kKeptForRun) / 2, kMaxFiles + 2 * kCloseRun);
}

void PrefetchedInputs::Expect(const std::vector<FullName>& names, std::size_t bytes, bool whole) {
  if (pool_.max_threads() == 0) return;
  MutexLock lock(&mutex_);
  DropAll(names.empty());
  if (names.empty() || bytes == 0 || bytes > kMaxBytes || max_files_ == 0) return;
  lock.Unlock();
  if (!pool_.StartFor(names.size())) return;
  std::unique_ptr<Slot[]> slots = MakeSlots(names);
  lock.Lock();
  slots_ = std::move(slots);
  count_ = names.size();
  bytes_ = bytes;
  whole_ = whole;
  ++hints_;
  by_readers_ = ForReaders() && readers_->StartFor(count_);
  held_ = std::min({max_files_, kMaxBytes / bytes, names.size()});
  buffers_ = std::make_unique_for_overwrite<char[]>(held_ * bytes);
  next_ = 0;
  cursor_ = 0;
  WakeAll();
}

// Names expected together mostly share their directory with the name before:
// the workers tell which do while they take the last components, and only
// the others are looked up.
std::unique_ptr<PrefetchedInputs::Slot[]> PrefetchedInputs::MakeSlots(
    const std::vector<FullName>& names) {
  auto slots = std::make_unique<Slot[]>(names.size());
  auto named = [&names](std::size_t i) {
    return !names[i].pattern && !names[i].components.empty();
  };
  std::vector<char> as_before(names.size(), 0);
  WorkerPool::RangeJob job = [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      if (!named(i)) continue;
      slots[i].entry = names[i].components.back();
      as_before[i] = i > 0 && named(i - 1) && SameDirectory(names[i], names[i - 1]);
    }
  };
  // Waking the workers costs more than a few hundred names take.
  constexpr std::size_t kNamesWorthWaking = 1024;
  if (names.size() < kNamesWorthWaking) {
    job(0, names.size());
  } else {
    pool_.RunInParallel(names.size(), job);
  }
  MutexLock lock(&mutex_);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!named(i)) continue;
    slots[i].directory = as_before[i] ? slots[i - 1].directory : DirectoryOf(names[i]);
  }
  return slots;
}

std::uint32_t PrefetchedInputs::DirectoryOf(const FullName& name) {
  std::vector<ShortName> dos(name.components.begin(), name.components.end() - 1);
  for (std::size_t k = 0; k < directories_.size(); ++k) {
    if (directories_[k].drive == name.drive && directories_[k].dos == dos) {
      return static_cast<std::uint32_t>(k);
    }
  }
  std::shared_ptr<InputDirectory> host;
  if (std::optional<InputDirectory> found = drive_.DirectoryOfInput(name)) {
    host = std::make_shared<InputDirectory>(std::move(*found));
  }
  directories_.push_back({name.drive, std::move(dos), std::move(host)});
  Directory& directory = directories_.back();
  struct stat st;
  struct timespec now;
  if (directory.host && ::fstat(directory.host->fd(), &st) == 0 &&
      ::clock_gettime(CLOCK_REALTIME, &now) == 0) {
    directory.changed = st.st_mtim;
    directory.changed_tells = LiesTicksBack(st.st_mtim, now);
  }
  return static_cast<std::uint32_t>(directories_.size() - 1);
}

// A hint worth the readers' start, of small files, whose every directory
// tells a change by its time: a worker of readers_ could close none of the
// others' files. The open and close of a small file are most of what a
// worker does for it; a larger one's reads are, and block files fetched by
// the readers left the run's thread waiting longer (0.5 ms on heavy).
bool PrefetchedInputs::ForReaders() const {
  constexpr std::size_t kSmallFileBytes = 4096;
  if (readers_ == nullptr || count_ < names_for_readers_ || bytes_ > kSmallFileBytes) {
    return false;
  }
  for (const Directory& directory : directories_) {
    if (directory.host != nullptr && !directory.changed_tells) return false;
  }
  return true;
}

bool PrefetchedInputs::IsSlot(const FullName& name, std::size_t k) const {
  const Slot& slot = slots_[k];
  if (slot.directory == kNoDirectory || name.pattern || name.components.empty()) return false;
  const Directory& directory = directories_[slot.directory];
  return name.components.back() == slot.entry && name.drive == directory.drive &&
         name.components.size() == directory.dos.size() + 1 &&
         std::equal(directory.dos.begin(), directory.dos.end(), name.components.begin());
}

PrefetchedInputs::Load PrefetchedInputs::load() {
  MutexLock lock(&mutex_);
  Load load{next_ - cursor_, (next_ - cursor_) * bytes_, 0};
  for (std::size_t i = cursor_; i < next_; ++i) {
    if (slots_[i].state.load(std::memory_order_acquire) == State::kDone) ++load.done;
  }
  return load;
}

PrefetchedInputs::Load PrefetchedInputs::Settled() {
  {
    MutexLock lock(&mutex_);
    WakeAll();  // the workers are woken for a free buffer only once half are free
    run_waits_ = true;
    while (!AtRest()) done_.Wait(&mutex_);
    run_waits_ = false;
  }
  pool_.Settle();
  if (readers_ != nullptr) readers_->Settle();
  return load();
}

bool PrefetchedInputs::AtRest() const {
  return serving_ == 0 && reading_ == 0 && fetching_ == 0 && closers_ == 0 && closing_.empty() &&
         refetch_.empty();
}

std::unique_ptr<HostFile> PrefetchedInputs::Take(const FullName& name) {
  std::optional<std::size_t> k;
  std::size_t cursor = cursor_.load(std::memory_order_relaxed);
  if (cursor < count_ && IsSlot(name, cursor)) {
    k = cursor;
  } else if (count_ > 0) {
    k = Find(name);
  }
  if (!k) return nullptr;
  GiveUpBefore(*k);
  std::unique_ptr<HostFile> file = TakeSlot(*k);
  if (cursor_ == count_) {
    MutexLock lock(&mutex_);
    DropAll(false);  // every name expected was opened
  }
  return file;
}

std::unique_ptr<HostFile> PrefetchedInputs::TakeSlot(std::size_t k) {
  Slot& slot = slots_[k];
  if (slot.state.load(std::memory_order_acquire) == State::kWaiting) {
    MutexLock lock(&mutex_);
    if (next_ <= k) {
      // Not begun yet: the run opens it itself, at once.
      next_ = k + 1;
      cursor_ = k + 1;
      return nullptr;
    }
  }
  WaitDone(k);
  std::unique_ptr<HostFile> file;
  if (slot.fd >= 0 || slot.fd == kReadWhole) {
    Directory& directory = directories_[slot.directory];
    std::string capitals = slot.host != nullptr ? std::string() : slot.entry.ToString();
    std::string_view host_name = slot.host != nullptr ? std::string_view(slot.host) : capitals;
    if (!StillLeadsTo(directory, host_name, slot.dev, slot.ino, slot.fd >= 0)) {
      if (slot.fd >= 0) CloseLater(slot.fd);
      slot.fd = -1;
      cursor_.store(k + 1);
      WakeWorkers();
      return nullptr;  // the run's own open meets the name as it is now
    }
    // Out of the slot's buffer before the next slot to use it may begin.
    file = std::make_unique<PosixHostFile>(slot.Opened(), directory.host, slot.host, slot.entry,
                                           std::string_view(BufferOf(k), slot.have), slot.at_end,
                                           [this](int fd) { CloseLater(fd); });
    slot.fd = -1;
  }
  cursor_.store(k + 1);
  WakeWorkers();
  return file;
}

// The read-ahead never changes what a name means. The table a worker took
// the host name from must still be the run's: once the run has read the
// directory again (an entry went, an alias moved), the names of the hint
// are the run's to look up. And the entry must still be the file opened:
// one removed or replaced since gives the run what its own open gives now.
bool PrefetchedInputs::StillLeadsTo(Directory& entries, std::string_view host_name, dev_t dev,
                                    ino_t ino, bool open) {
  InputDirectory& directory = *entries.host;
  if (!drive_.StillAsFound(directory)) return false;
  if (entries.changed_tells) {
    // The directory is asked again once kUnchangedFor has passed since it
    // was last found unchanged: a change made within that time may go
    // unseen, as it would have if the run had come to this open that much
    // earlier, and the run makes one host call for a few dozen files.
    constexpr std::int64_t kUnchangedFor = 200 * 1000;  // nanoseconds
    struct timespec clock;
    ::clock_gettime(CLOCK_MONOTONIC, &clock);
    std::int64_t now = clock.tv_sec * std::int64_t{1000000000} + clock.tv_nsec;
    if (now - entries.unchanged_at < kUnchangedFor) return true;
    struct stat st;
    if (::fstat(directory.fd(), &st) == 0 && st.st_mtim.tv_sec == entries.changed.tv_sec &&
        st.st_mtim.tv_nsec == entries.changed.tv_nsec) {
      entries.unchanged_at = now;
      return true;  // no entry of the directory changed
    }
  }
  // The entry itself is asked. Only a file still held open keeps its inode
  // number from a file made since: a closed one's may have been given to it.
  if (!open) return false;
  char name[NAME_MAX + 1];
  if (host_name.size() > NAME_MAX) return false;
  host_name.copy(name, host_name.size());
  name[host_name.size()] = '\0';
  struct stat now;
  return ::fstatat(directory.fd(), name, &now, 0) == 0 && now.st_ino == ino && now.st_dev == dev;
}

std::optional<std::size_t> PrefetchedInputs::Find(const FullName& name) const {
  std::size_t cursor = cursor_.load(std::memory_order_relaxed);
  std::size_t end = std::min(count_, std::max(next_.load(), cursor) + max_files_);
  for (std::size_t k = cursor; k < end; ++k) {
    if (IsSlot(name, k)) return k;
  }
  return std::nullopt;
}

void PrefetchedInputs::GiveUpBefore(std::size_t k) {
  std::size_t cursor = cursor_.load(std::memory_order_relaxed);
  if (k == cursor) return;
  {
    MutexLock lock(&mutex_);
    if (next_ < k) next_ = k;  // those not begun never will be
  }
  for (std::size_t i = cursor; i < k; ++i) {
    Slot& slot = slots_[i];
    WaitDone(i);
    if (slot.fd >= 0) CloseLater(slot.fd);
    slot.fd = -1;
  }
  cursor_.store(k);
}

// A slot begun is done soon: its worker makes a few host calls. The worker
// stores kDone holding handover_, so the check under that lock and the wait
// on fetched_ are one step to it: its wake-up cannot come in between.
void PrefetchedInputs::WaitDone(std::size_t k) {
  Slot& slot = slots_[k];
  for (int spin = 0; spin < kSpins; ++spin) {
    if (slot.state.load(std::memory_order_acquire) != State::kFetching) return;
    Relax(spin);
  }
  MutexLock lock(&handover_);
  slot_awaited_ = true;
  while (slot.state.load(std::memory_order_acquire) == State::kFetching) fetched_.Wait(&handover_);
  slot_awaited_ = false;
}

// Workers are woken once half the buffers ahead are free again, not for
// every file taken: each wake-up costs the run's thread a host call.
void PrefetchedInputs::WakeWorkers() {
  if (Serving(by_readers_).load() >= Fetchers().workers()) return;
  std::size_t next = next_.load();
  if (next >= count_ || (next - cursor_.load()) * 2 > held_) return;
  MutexLock lock(&mutex_);
  GiveClosed();
  WakeAll();
}

// One job of Serve for every worker wanted, handed to the pool at once.
void PrefetchedInputs::WakeAll() {
  WorkerPool& fetchers = Fetchers();
  bool own_table = by_readers_;
  std::atomic<std::size_t>& jobs = Serving(own_table);
  std::size_t serving = jobs.load();
  std::size_t workers = fetchers.workers();
  if (serving >= workers) return;
  jobs += workers - serving;
  std::size_t taken =
      fetchers.ScheduleCopies([this, own_table] { Serve(own_table); }, workers - serving);
  jobs -= workers - serving - taken;
}

void PrefetchedInputs::WakeOne() {
  if (serving_ >= pool_.workers()) return;
  ++serving_;
  if (!pool_.Schedule([this] { Serve(false); })) --serving_;
}

void PrefetchedInputs::Serve(bool own_table) {
  RunDescriptorCopies copies;
  std::uint64_t copies_of = 0;
  {
    MutexLock lock(&mutex_);
    while (!stopping_) {
      if (!own_table && (Refetch() || CloseSome())) continue;
      if (!CanStart()) break;
      if (own_table && copies_of != hints_) {
        copies.Clear();
        copies_of = hints_;
      }
      FetchSome(own_table ? &copies : nullptr);
    }
  }
  copies.Clear();
  MutexLock lock(&mutex_);
  --Serving(own_table);
  if (run_waits_) done_.SignalAll();
}

// The run's own output may lie in a directory of the names expected; the
// other names of the hint keep being served.
// An entry of that last component in any directory counts: an alias or a
// link may lead two names to one file, and a copy given up only means that
// the run opens the name itself.
void PrefetchedInputs::GiveUpCopiesOf(const FullName& name) {
  if (pool_.max_threads() == 0 || name.components.empty()) return;
  const ShortName& entry = name.components.back();
  std::vector<std::size_t> begun;
  {
    MutexLock lock(&mutex_);
    std::size_t next = next_.load();
    for (std::size_t k = cursor_.load(); k < count_; ++k) {
      if (!(slots_[k].entry == entry)) continue;
      if (k >= next) {
        slots_[k].given_up = true;  // no worker has begun it, and none will
      } else {
        begun.push_back(k);
      }
    }
    GiveClosed();
    for (int fd : closing_) ::close(fd);
    waiting_closes_ -= closing_.size();
    closing_.clear();
    run_waits_ = true;
    while (closers_ != 0) done_.Wait(&mutex_);
    run_waits_ = false;
  }
  for (std::size_t k : begun) {
    Slot& slot = slots_[k];
    WaitDone(k);
    if (slot.fd >= 0) ::close(slot.fd);
    slot.fd = -1;
  }
}

bool PrefetchedInputs::CanStart() const {
  std::size_t next = next_.load();
  return next < count_ && next - cursor_.load() < held_;
}

// A few slots at a time, so that the workers seldom meet at the lock.
void PrefetchedInputs::FetchSome(RunDescriptorCopies* copies) {
  std::size_t first = next_.load();
  std::size_t last = first;
  while (last < first + kFetchRun && CanStart()) next_ = ++last;
  for (std::size_t i = first; i < last; ++i) slots_[i].state.store(State::kFetching);
  ++fetching_;
  mutex_.Unlock();
  std::size_t left[kFetchRun];
  std::size_t lefts = 0;
  for (std::size_t i = first; i < last; ++i) {
    if (!Fetch(i, copies)) left[lefts++] = i;
  }
  mutex_.Lock();
  --fetching_;
  // A job scheduled for the slots left takes all that are left when it runs.
  if (lefts > 0 && refetch_.empty()) {
    ++serving_;
    if (!pool_.Schedule([this] { Serve(false); })) {
      --serving_;
      // No worker shares the run's table: the run opens those names itself.
      for (std::size_t i = 0; i < lefts; ++i) MarkDone(left[i]);
      lefts = 0;
    }
  }
  refetch_.insert(refetch_.end(), left, left + lefts);
  if (run_waits_) done_.SignalAll();
}

// A worker of readers_ opens only what it may close itself: a file of a
// directory whose time tells no change, or one not read to its end under
// its own lock, is left to a worker that shares the run's table, which
// fetches it from the start (Refetch).
bool PrefetchedInputs::Fetch(std::size_t k, RunDescriptorCopies* copies) {
  Slot& slot = slots_[k];
  const InputDirectory* host =
      slot.directory != kNoDirectory ? directories_[slot.directory].host.get() : nullptr;
  if (host != nullptr && !slot.given_up) {
    int dir_fd = host->fd();
    if (copies != nullptr) {
      if (!directories_[slot.directory].changed_tells) return false;
      if ((dir_fd = copies->Copy(slot.directory, dir_fd)) < 0) return false;
    }
    std::string capitals;  // no heap: an 8.3 name is short
    const char* host_name = host->HostNameOf(slot.entry, &capitals);
    if (host_name != nullptr) {
      int flags = O_RDONLY | (host->confined ? O_NOFOLLOW : 0);
      OpenedFile opened = OpenChecked(dir_fd, host_name, flags);
      std::size_t have = 0;
      bool at_end = false;
      if (opened.fd >= 0 &&
          !ReadFirst(opened.fd, BufferOf(k), bytes_, whole_,
                     static_cast<std::size_t>(opened.st.st_size), &have, &at_end)) {
        ::close(opened.fd);
        opened.fd = -1;
      }
      // A file read to its end under its own lock is asked nothing more: it
      // is closed here, and the run's thread makes no close for it. Only in
      // a directory whose time tells a change, by which alone the run can
      // know the entry unchanged once the file is closed (StillLeadsTo).
      if (opened.fd >= 0 && at_end && opened.locked && opened.lock_of_the_file &&
          directories_[slot.directory].changed_tells) {
        ::close(opened.fd);
        opened.fd = kReadWhole;
        opened.locked = false;
      }
      if (copies != nullptr && opened.fd >= 0) {
        ::close(opened.fd);  // the run could not use it
        return false;
      }
      slot.fd = opened.fd;
      slot.have = static_cast<std::uint32_t>(have);  // no more than kMaxBytes
      slot.at_end = at_end;
      slot.dev = opened.st.st_dev;
      slot.ino = opened.st.st_ino;
      slot.modified_sec = opened.st.st_mtim.tv_sec;
      slot.modified_nsec = static_cast<std::int32_t>(opened.st.st_mtim.tv_nsec);
      slot.locked = opened.locked;
    }
    slot.host = host->table != nullptr ? host_name : nullptr;
  }
  MarkDone(k);
  return true;
}

void PrefetchedInputs::MarkDone(std::size_t k) {
  bool awaited = false;
  {
    MutexLock lock(&handover_);
    slots_[k].state.store(State::kDone, std::memory_order_release);
    awaited = slot_awaited_;
  }
  if (awaited) fetched_.Signal();
}

// The slots a worker of readers_ left, fetched as a worker of pool_ fetches
// any slot; mutex_ is held.
bool PrefetchedInputs::Refetch() {
  if (refetch_.empty()) return false;
  std::vector<std::size_t> slots;
  slots.swap(refetch_);
  ++fetching_;
  mutex_.Unlock();
  for (std::size_t k : slots) Fetch(k, nullptr);
  mutex_.Lock();
  --fetching_;
  if (run_waits_) done_.SignalAll();
  return true;
}

// Closing a locked file costs the host more than most calls of the run; the
// run goes on meanwhile. While a hint runs, the workers get the descriptors
// a run at a time, and close them between the files they fetch; a worker is
// woken for them only when half the closes that may wait are waiting and no
// worker is closing. Once no hint runs, one is woken
// for each. Past max_closes_ waiting, the run closes the file itself.
void PrefetchedInputs::CloseLater(int fd) {
  if (waiting_closes_.load() >= max_closes_) {
    ::close(fd);
    return;
  }
  ++waiting_closes_;
  closed_.push_back(fd);
  if (closed_.size() * 4 < max_closes_ && count_ != 0) return;
  MutexLock lock(&mutex_);
  GiveClosed();
  // Half the closes that may wait are waiting: a worker that closes none now
  // is woken, before the run has to close its files itself.
  if (count_ == 0 || (closers_ == 0 && waiting_closes_.load() * 2 >= max_closes_)) {
    WakeOne();
  }
}

void PrefetchedInputs::GiveClosed() {
  closing_.insert(closing_.end(), closed_.begin(), closed_.end());
  closed_.clear();
}

bool PrefetchedInputs::CloseSome() {
  if (closing_.empty()) return false;
  std::vector<int> fds;
  fds.swap(closing_);
  ++closers_;
  mutex_.Unlock();
  for (int fd : fds) ::close(fd);
  waiting_closes_ -= fds.size();
  mutex_.Lock();
  --closers_;
  if (run_waits_) done_.SignalAll();
  return true;
}

void PrefetchedInputs::DropAll(bool now) {
  next_ = count_;  // nothing more is begun
  run_waits_ = true;
  while (fetching_ != 0 || (now && closers_ != 0)) done_.Wait(&mutex_);
  run_waits_ = false;
  for (std::size_t k : refetch_) MarkDone(k);
  refetch_.clear();
  for (std::size_t i = 0; i < count_; ++i) {
    if (slots_[i].fd < 0) continue;
    if (now || waiting_closes_.load() >= max_closes_) {
      ::close(slots_[i].fd);
      continue;
    }
    ++waiting_closes_;
    closed_.push_back(slots_[i].fd);
  }
  GiveClosed();
  if (now) {
    for (int fd : closing_) ::close(fd);
    waiting_closes_ -= closing_.size();
    closing_.clear();
  } else if (!closing_.empty()) {
    WakeOne();
  }
  directories_.clear();
  slots_.reset();
  buffers_.reset();
  count_ = 0;
  next_ = 0;
  cursor_ = 0;
}

}  // namespace tavlorix
