#include "platform/posix/read_ahead.h"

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

// A batch is handed out in runs of at least this many, and of no more than
// gives every thread kBatchRunsPerThread of them, so that the threads seldom
// meet at the lock, whether an item costs a host call or a few bytes' work.
constexpr std::size_t kBatchRun = 32;
constexpr std::size_t kBatchRunsPerThread = 8;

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
// into room. A file that holds no more than its size at the type check is
// at its end: it is not asked once more to say so. False when the host
// fails the read: the run's open meets that again.
bool ReadFirst(int fd, char* room, std::size_t bytes, bool whole, std::size_t size,
               std::size_t* have, bool* at_end) {
  while (*have < bytes) {
    ssize_t n = RetryInterrupted([&] { return ::read(fd, room + *have, bytes - *have); });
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

// The workers that a memory limit of the process leaves room for: the run
// itself needs the first share, and a run that succeeds alone must not fail
// for the address space its workers took.
unsigned WorkersWithinMemoryLimit() {
  unsigned workers = ReadAhead::kMaxThreads;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit;
    if (::getrlimit(resource, &limit) < 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    std::uint64_t shares = limit.rlim_cur / ReadAhead::kAddressSpacePerWorker;
    if (shares <= workers) workers = shares == 0 ? 0 : static_cast<unsigned>(shares - 1);
  }
  return workers;
}

}  // namespace

// One worker starts with the layer, while the run has other work to do (its
// configuration): the first listing then finds it ready, where otherwise the
// run's thread made most of the listing's host calls itself.
ReadAhead::ReadAhead(PosixDisk& inner, unsigned threads, std::size_t work_per_thread)
    : inner_(inner),
      max_threads_(DescriptorShare() > 0 ? threads : 0),
      work_per_thread_(std::max<std::size_t>(work_per_thread, 1)),
      max_files_(DescriptorShare() * kMaxFiles / (kMaxFiles + 2 * kCloseRun)),
      max_closes_(DescriptorShare() * kCloseRun / (kMaxFiles + 2 * kCloseRun)) {
  if (max_threads_ == 0) return;
  StartFor(work_per_thread_);
  inner_.SetFreer([this](int fd, off_t length) { Free(fd, length); });
  inner_.SetScheduler([this](std::function<void()> job) { return Schedule(std::move(job)); });
}

// The workers start with every signal blocked, so that a key's signal still
// reaches the run's thread (and interrupts only its calls). Beyond the first,
// they are started as the work asks for them: for a small inbound, starting
// and waking eight of them costs more than they save. The run's thread
// starts one, and each worker the next one as it begins, so that the run
// does not wait for every start.
bool ReadAhead::StartFor(std::size_t work) {
  std::size_t wanted = std::min<std::size_t>(max_threads_, work / work_per_thread_);
  bool first = false;
  {
    MutexLock lock(&mutex_);
    wanted_threads_ = std::max(wanted_threads_, wanted);
    if (starting_ || started_ >= wanted_threads_) return started_ > 0;
    starting_ = true;
    first = started_++ == 0;
  }
  if (first) GrowDescriptorTable();
  StartOne();
  MutexLock lock(&mutex_);
  return started_ > 0;
}

// Starts the thread counted in started_, outside the lock: no one waits at
// it for the start. Fewer threads than asked for still serve.
void ReadAhead::StartOne() {
  Thread thread;
  if (!thread.Start([this] { Work(); })) {
    MutexLock lock(&mutex_);
    wanted_threads_ = --started_;
    starting_ = false;
    if (run_waits_) done_.SignalAll();
    return;
  }
  MutexLock lock(&mutex_);
  if (!stopping_) {
    threads_.push_back(std::move(thread));
    return;
  }
  lock.Unlock();
  thread.Join();  // the layer is going; the new one ends at once
}

// A worker as it begins: the next one wanted is started.
void ReadAhead::StartNext() {
  {
    MutexLock lock(&mutex_);
    if (stopping_ || started_ >= wanted_threads_) {
      starting_ = false;
      if (run_waits_) done_.SignalAll();
      return;
    }
    ++started_;
  }
  StartOne();
}

// The host grows a process's table of descriptors as more files are open at
// once; while other threads share it, every growth waits for them all to
// pass a quiet point, which stalls every open and close of the process for
// milliseconds. Grown once while the run's thread is alone, to the number
// the layer may hold and some, it never has to grow again.
void ReadAhead::GrowDescriptorTable() {
  constexpr int kDescriptors = 2 * static_cast<int>(kMaxFiles + kCloseRun) + 64;
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) < 0) return;
  int highest = kDescriptors - 1;
  if (limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(highest) >= limit.rlim_cur) {
    highest = static_cast<int>(limit.rlim_cur) - 1;
  }
  if (highest <= 2 || ::dup2(2, highest) < 0) return;
  ::close(highest);
}

ReadAhead::~ReadAhead() {
  inner_.SetFreer(nullptr);
  inner_.SetScheduler(nullptr);
  std::vector<Thread> threads;
  {
    MutexLock lock(&mutex_);
    DropAll(true);
    stopping_ = true;  // no worker starts another from now on
    threads.swap(threads_);
  }
  work_.SignalAll();
  for (Thread& thread : threads) thread.Join();
  for (const auto& [fd, length] : freeing_) PosixDisk::GiveBack(fd, length);
  for (const std::function<void()>& job : jobs_) job();
}

// The CPUs the process may run on, not the machine's: a run held to one
// (taskset -c 0) has no core to spare for a worker.
unsigned ReadAhead::ThreadsForThisMachine() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) < 0) return 0;
  auto cpus = static_cast<unsigned>(CPU_COUNT(&set));
  return cpus <= 1 ? 0 : std::min({cpus, kMaxThreads, WorkersWithinMemoryLimit()});
}

// A share of the process's descriptors: the run keeps what it needs for its
// own files and directories (kKeptForRun), and the layer may hold half of the
// rest, open ahead or waiting to be closed. Below that share nothing is held.
std::size_t ReadAhead::DescriptorShare() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) < 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kMaxFiles + 2 * kCloseRun;
  }
  if (limit.rlim_cur <= kKeptForRun) return 0;
  return std::min<std::size_t>((limit.rlim_cur - kKeptForRun) / 2, kMaxFiles + 2 * kCloseRun);
}

void ReadAhead::ExpectInput(const std::vector<FullName>& names, std::size_t bytes, bool whole) {
  if (max_threads_ == 0) return;
  MutexLock lock(&mutex_);
  DropAll(names.empty());
  if (names.empty() || bytes == 0 || bytes > kMaxBytes || max_files_ == 0) return;
  lock.Unlock();
  if (!StartFor(names.size())) return;
  std::unique_ptr<Slot[]> slots = MakeSlots(names);
  lock.Lock();
  slots_ = std::move(slots);
  count_ = names.size();
  bytes_ = bytes;
  whole_ = whole;
  room_ = std::min({max_files_, kMaxBytes / bytes, names.size()});
  rooms_ = std::make_unique_for_overwrite<char[]>(room_ * bytes);
  next_ = 0;
  cursor_ = 0;
  work_.SignalAll();
}

// Names expected together mostly share their directory with the name before:
// the workers tell which do while they take the last components, and only
// the others are looked up.
std::unique_ptr<ReadAhead::Slot[]> ReadAhead::MakeSlots(const std::vector<FullName>& names) {
  auto slots = std::make_unique<Slot[]>(names.size());
  auto named = [&names](std::size_t i) {
    return !names[i].pattern && !names[i].components.empty();
  };
  std::vector<char> as_before(names.size(), 0);
  RangeJob job = [&](std::size_t first, std::size_t last) {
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
    RunBatch(names.size(), job);
  }
  MutexLock lock(&mutex_);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!named(i)) continue;
    slots[i].directory = as_before[i] ? slots[i - 1].directory : DirectoryOf(names[i]);
  }
  return slots;
}

std::optional<std::size_t> ReadAhead::DirectoryOf(const FullName& name) {
  std::vector<ShortName> dos(name.components.begin(), name.components.end() - 1);
  for (std::size_t k = 0; k < directories_.size(); ++k) {
    if (directories_[k].drive == name.drive && directories_[k].dos == dos) return k;
  }
  directories_.push_back({name.drive, std::move(dos), inner_.FindInputDirectory(name)});
  Directory& directory = directories_.back();
  struct stat st;
  struct timespec now;
  if (directory.host && ::fstat(directory.host->fd(), &st) == 0 &&
      ::clock_gettime(CLOCK_REALTIME, &now) == 0) {
    directory.changed = st.st_mtim;
    directory.changed_tells = LiesTicksBack(st.st_mtim, now);
  }
  return directories_.size() - 1;
}

bool ReadAhead::IsSlot(const FullName& name, std::size_t k) const {
  const Slot& slot = slots_[k];
  if (!slot.directory || name.pattern || name.components.empty()) return false;
  const Directory& directory = directories_[*slot.directory];
  return name.components.back() == slot.entry && name.drive == directory.drive &&
         name.components.size() == directory.dos.size() + 1 &&
         std::equal(directory.dos.begin(), directory.dos.end(), name.components.begin());
}

ReadAhead::Load ReadAhead::load() {
  MutexLock lock(&mutex_);
  Load load{next_ - cursor_, (next_ - cursor_) * bytes_, 0};
  for (std::size_t i = cursor_; i < next_; ++i) {
    if (slots_[i].state.load(std::memory_order_acquire) == State::kDone) ++load.done;
  }
  return load;
}

ReadAhead::Load ReadAhead::Settled() {
  {
    MutexLock lock(&mutex_);
    work_.SignalAll();  // idle workers wait to be woken for a free room
    run_waits_ = true;
    while (!AtRest()) done_.Wait(&mutex_);
    run_waits_ = false;
  }
  return load();
}

bool ReadAhead::AtRest() const {
  return !starting_ && fetching_ == 0 && closers_ == 0 && freers_ == 0 && closing_.empty() &&
         freeing_.empty() && jobs_.empty() && (started_ == 0 || !CanStart());
}

std::unique_ptr<HostFile> ReadAhead::OpenInput(const FullName& name) {
  std::optional<std::size_t> k;
  std::size_t cursor = cursor_.load(std::memory_order_relaxed);
  if (cursor < count_ && IsSlot(name, cursor)) {
    k = cursor;
  } else if (count_ > 0) {
    k = Find(name);
  }
  return Open(k, name);
}

std::unique_ptr<HostFile> ReadAhead::Open(std::optional<std::size_t> k, const FullName& name) {
  if (k) {
    GiveUpBefore(*k);
    std::unique_ptr<HostFile> file = Take(*k);
    if (cursor_ == count_) {
      MutexLock lock(&mutex_);
      DropAll(false);  // every name expected was opened
    }
    if (file) return file;
  }
  return inner_.OpenInput(name);
}

std::unique_ptr<HostFile> ReadAhead::Take(std::size_t k) {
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
  if (slot.fd >= 0) {
    const PosixDisk::InputDirectory& directory = *directories_[*slot.directory].host;
    std::string capitals = slot.host != nullptr ? std::string() : slot.entry.ToString();
    std::string_view host_name = slot.host != nullptr ? std::string_view(slot.host) : capitals;
    if (!StillMeant(directories_[*slot.directory], host_name, slot.dev, slot.ino)) {
      CloseLater(slot.fd);
      slot.fd = -1;
      cursor_.store(k + 1);
      WakeWorkers();
      return nullptr;  // the run's own open meets the name as it is now
    }
    // Out of the slot's room before the next slot to use it may begin.
    file = std::make_unique<PosixHostFile>(
        slot.Opened(), PosixDisk::InputPath(directory, host_name),
        std::string_view(RoomOf(k), slot.have), slot.at_end, [this](int fd) { CloseLater(fd); });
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
bool ReadAhead::StillMeant(Directory& entries, std::string_view host_name, dev_t dev,
                           ino_t ino) const {
  const PosixDisk::InputDirectory& directory = *entries.host;
  std::uint64_t generation = inner_.TablesGeneration();
  if (generation != entries.current_at) {
    if (!inner_.IsCurrent(directory)) return false;
    entries.current_at = generation;
  }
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
  char name[NAME_MAX + 1];
  if (host_name.size() > NAME_MAX) return false;
  host_name.copy(name, host_name.size());
  name[host_name.size()] = '\0';
  struct stat now;
  return ::fstatat(directory.fd(), name, &now, 0) == 0 && now.st_ino == ino && now.st_dev == dev;
}

std::optional<std::size_t> ReadAhead::Find(const FullName& name) const {
  std::size_t cursor = cursor_.load(std::memory_order_relaxed);
  std::size_t end = std::min(count_, std::max(next_.load(), cursor) + max_files_);
  for (std::size_t k = cursor; k < end; ++k) {
    if (IsSlot(name, k)) return k;
  }
  return std::nullopt;
}

void ReadAhead::GiveUpBefore(std::size_t k) {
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
void ReadAhead::WaitDone(std::size_t k) {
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

// Idle workers are woken once half the room ahead is free again, not for
// every file taken: each wake-up costs the run's thread a host call.
void ReadAhead::WakeWorkers() {
  if (idle_.load() == 0) return;
  std::size_t next = next_.load();
  if (next >= count_ || (next - cursor_.load()) * 2 > room_) return;
  MutexLock lock(&mutex_);
  GiveClosed();
  work_.SignalAll();
}

// The run's own output may lie in a directory of the names expected; the
// duplicates of the directories keep serving.
std::unique_ptr<HostFile> ReadAhead::OpenOutput(const FullName& name) {
  GiveUpCopiesOf(name);
  return inner_.OpenOutput(name);
}

std::unique_ptr<HostFile> ReadAhead::OpenReplacement(const FullName& name) {
  GiveUpCopiesOf(name);
  return inner_.OpenReplacement(name);
}

void ReadAhead::Delete(const FullName& name) {
  GiveUpCopiesOf(name);
  inner_.Delete(name);
}

// An entry of that last component in any directory counts: an alias or a
// link may lead two names to one file, and a copy given up only means that
// the run opens the name itself.
void ReadAhead::GiveUpCopiesOf(const FullName& name) {
  if (max_threads_ == 0 || name.components.empty()) return;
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

// Nothing waits for such a close but the layer's end: it is not one of the
// files that the run or a hint holds. No more than max_closes_ wait for a
// worker (a pattern may delete thousands), so that the run's own opens
// always find descriptors free.
void ReadAhead::Free(int fd, off_t length) {
  MutexLock lock(&mutex_);
  if (started_ == 0 || freeing_.size() >= max_closes_) {
    lock.Unlock();
    PosixDisk::GiveBack(fd, length);
    return;
  }
  freeing_.emplace_back(fd, length);
  lock.Unlock();
  work_.Signal();
}

// A sync waits for the disk as long as a freeing of room; a worker takes it
// before the next batch job or slot.
bool ReadAhead::Schedule(std::function<void()> job) {
  {
    MutexLock lock(&mutex_);
    if (started_ == 0 || stopping_) return false;
    jobs_.push_back(std::move(job));
  }
  work_.Signal();
  return true;
}

bool ReadAhead::RunJob() {
  if (jobs_.empty()) return false;
  std::function<void()> job = std::move(jobs_.front());
  jobs_.erase(jobs_.begin());
  ++freers_;
  mutex_.Unlock();
  job();
  mutex_.Lock();
  --freers_;
  if (run_waits_) done_.SignalAll();
  return true;
}

std::vector<DirEntry> ReadAhead::List(const FullName& directory) {
  return inner_.List(directory,
                     [this](std::size_t count, const std::function<void(std::size_t)>& job) {
                       RunInParallel(count, [&](std::size_t first, std::size_t last) {
                         for (std::size_t i = first; i < last; ++i) job(i);
                       });
                     });
}

void ReadAhead::RunInParallel(std::size_t count, const RangeJob& job) {
  if (!StartFor(count)) {
    if (count > 0) job(0, count);
  } else {
    RunBatch(count, job);
  }
}

void ReadAhead::Work() {
  StartNext();
  MutexLock lock(&mutex_);
  for (;;) {
    ++idle_;
    while (!stopping_ && closing_.empty() && freeing_.empty() && jobs_.empty() &&
           (batch_ == nullptr || batch_next_ >= batch_count_) && !CanStart()) {
      work_.Wait(&mutex_);
    }
    --idle_;
    if (stopping_) return;
    if (CloseSome() || FreeSome() || RunJob() || TakeBatchJob()) continue;
    FetchSome();
  }
}

bool ReadAhead::CanStart() const {
  std::size_t next = next_.load();
  return next < count_ && next - cursor_.load() < room_;
}

// A few slots at a time, so that the workers seldom meet at the lock.
void ReadAhead::FetchSome() {
  std::size_t first = next_.load();
  std::size_t last = first;
  while (last < first + kFetchRun && CanStart()) next_ = ++last;
  for (std::size_t i = first; i < last; ++i) slots_[i].state.store(State::kFetching);
  ++fetching_;
  mutex_.Unlock();
  for (std::size_t i = first; i < last; ++i) Fetch(i);
  mutex_.Lock();
  --fetching_;
  if (run_waits_) done_.SignalAll();
}

void ReadAhead::Fetch(std::size_t k) {
  Slot& slot = slots_[k];
  const std::optional<PosixDisk::InputDirectory>* host =
      slot.directory ? &directories_[*slot.directory].host : nullptr;
  if (host != nullptr && *host && !slot.given_up) {
    std::string capitals;  // no heap: an 8.3 name is short
    const char* host_name = PosixDisk::FindInput(**host, slot.entry, &capitals);
    if (host_name != nullptr) {
      int flags = O_RDONLY | ((*host)->confined ? O_NOFOLLOW : 0);
      OpenedFile opened = OpenChecked((*host)->fd(), host_name, flags);
      if (opened.fd >= 0 &&
          !ReadFirst(opened.fd, RoomOf(k), bytes_, whole_,
                     static_cast<std::size_t>(opened.st.st_size), &slot.have, &slot.at_end)) {
        ::close(opened.fd);
        opened.fd = -1;
      }
      slot.fd = opened.fd;
      slot.dev = opened.st.st_dev;
      slot.ino = opened.st.st_ino;
      slot.modified = opened.st.st_mtim;
      slot.locked = opened.locked;
    }
    slot.host = (*host)->table != nullptr ? host_name : nullptr;
  }
  bool awaited = false;
  {
    MutexLock lock(&handover_);
    slot.state.store(State::kDone, std::memory_order_release);
    awaited = slot_awaited_;
  }
  if (awaited) fetched_.Signal();
}

// Closing a locked file costs the host more than most calls of the run; the
// run goes on meanwhile. While a hint runs, the workers get the descriptors
// a run at a time, and close them between the files they fetch; a worker is
// woken for them only when half the closes that may wait are waiting and no
// worker is closing. Once no hint runs, one is woken
// for each. Past max_closes_ waiting, the run closes the file itself.
void ReadAhead::CloseLater(int fd) {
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
    work_.Signal();
  }
}

void ReadAhead::GiveClosed() {
  closing_.insert(closing_.end(), closed_.begin(), closed_.end());
  closed_.clear();
}

bool ReadAhead::CloseSome() {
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

bool ReadAhead::FreeSome() {
  if (freeing_.empty()) return false;
  // One at a time: each waits for the disk, and other workers take the next.
  auto [fd, length] = freeing_.back();
  freeing_.pop_back();
  ++freers_;
  mutex_.Unlock();
  PosixDisk::GiveBack(fd, length);
  mutex_.Lock();
  --freers_;
  if (run_waits_) done_.SignalAll();
  return true;
}

void ReadAhead::DropAll(bool now) {
  next_ = count_;  // nothing more is begun
  run_waits_ = true;
  while (fetching_ != 0 || (now && closers_ != 0)) done_.Wait(&mutex_);
  run_waits_ = false;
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
    work_.Signal();
  }
  directories_.clear();
  slots_.reset();
  rooms_.reset();
  count_ = 0;
  next_ = 0;
  cursor_ = 0;
}

bool ReadAhead::TakeBatchJob() {
  if (batch_ == nullptr || batch_next_ >= batch_count_) return false;
  std::size_t first = batch_next_;
  std::size_t last = std::min(batch_count_, first + batch_run_);
  batch_next_ = last;
  ++batch_running_;
  const RangeJob& job = *batch_;
  mutex_.Unlock();
  std::exception_ptr failure;
  try {
    job(first, last);
  } catch (...) {
    failure = std::current_exception();
  }
  mutex_.Lock();
  --batch_running_;
  if (failure) {
    batch_next_ = batch_count_;  // no more of it is begun
    if (!batch_failure_) batch_failure_ = failure;
  }
  if (run_waits_) done_.SignalAll();
  return true;
}

void ReadAhead::RunBatch(std::size_t count, const RangeJob& job) {
  MutexLock lock(&mutex_);
  batch_ = &job;
  batch_count_ = count;
  batch_next_ = 0;
  batch_run_ = std::max(kBatchRun, count / (kBatchRunsPerThread * (wanted_threads_ + 1)));
  work_.SignalAll();
  while (TakeBatchJob()) {
  }
  run_waits_ = true;
  while (batch_running_ != 0) done_.Wait(&mutex_);
  run_waits_ = false;
  batch_ = nullptr;
  if (std::exception_ptr failure = std::exchange(batch_failure_, nullptr)) {
    std::rethrow_exception(failure);
  }
}

}  // namespace tavlorix
