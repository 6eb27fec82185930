// A file layer over the POSIX one that makes the slow host calls of the
// inputs to come on a few threads of its own while the run goes on, and hands
// each result to the run when its own open asks for it.
//
// What comes next is told by ExpectInput. For every name expected, in order,
// a worker opens the entry, asks the open file for its type, takes the shared
// lock and reads its first bytes; the run's OpenInput of that name then takes
// the open file over, those bytes first, the rest read as usual. Whenever a
// worker met anything unusual (no entry, a FIFO, a lock held elsewhere, a
// failed read), the run's open opens the name itself, so every error arises
// at the open that meets it, as without the layer. An entry removed or
// replaced after a worker opened it is read as it was then: the run answers
// as if it had come to that open a moment earlier, as a race with the other
// process may have it anyway. A List asks for the entries' sizes and dates on
// the workers at once.
//
// At most kMaxFiles files and kMaxBytes bytes are held ahead of the run at
// any time, and fewer where the process may open few files
// (DescriptorShare): what the layer holds never takes a descriptor that the
// run without it would have had. Before the run opens a file for output,
// replaces or deletes it, the layer gives up every copy of it that it holds,
// so that a lock that stops the run is always another process's.
//
// A file handed over is closed by a worker after the run closes it; what a
// hint left open is closed by the workers once the run has opened all its
// names or given a new hint, and at once by an empty ExpectInput, which
// leaves nothing open. The workers also close what gives a file's room back
// to the disk (PosixDisk::SetFreer) and make the background syncs of
// replacements (PosixDisk::SetScheduler): the file system has this one pool
// of threads. A job of a batch that raises is caught where it runs, no more
// of the batch is begun, and the failure is raised to the caller once every
// job begun has ended. All but the workers' calls come from one thread, the
// run's. Destruction also stops and joins the workers; every file handed
// over must be closed before it. Without workers the layer passes
// everything on.
#ifndef TAVLORIX_PLATFORM_READ_AHEAD_H_
#define TAVLORIX_PLATFORM_READ_AHEAD_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_disk.h"
#include "platform/posix/posix_host_file.h"
#include "platform/posix/thread.h"
#include "platform/thread_annotations.h"

namespace tavlorix {

class ReadAhead : public FileSystem {
 public:
  static constexpr std::size_t kMaxFiles = 256;
  static constexpr std::size_t kMaxBytes = std::size_t{8} << 20;
  static constexpr unsigned kMaxThreads = 8;
  // The names or entries that make one more worker worth its start.
  static constexpr std::size_t kWorkPerThread = 64;
  // Closes handed to the workers at once, and slots a worker begins at once.
  static constexpr std::size_t kCloseRun = 64;
  static constexpr std::size_t kFetchRun = 4;

  // *inner must outlive the layer and is used on the caller's thread only.
  // Up to threads workers are started: one at once, and one for every
  // work_per_thread names expected or entries listed at once.
  ReadAhead(PosixDisk& inner, unsigned threads, std::size_t work_per_thread = 1);
  ~ReadAhead() override;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // As many threads as the process has CPUs to run on, at most kMaxThreads,
  // and one for every kAddressSpacePerWorker of its memory limit beyond the
  // first (ulimit -v, ulimit -d); none when it has one CPU.
  static unsigned ThreadsForThisMachine();
  // What a worker may take of the process's address space: its stack and
  // the allocator's arena of its own.
  static constexpr std::uint64_t kAddressSpacePerWorker = std::uint64_t{128} << 20;
  // The descriptors left to the run whatever the limit of the process.
  static constexpr std::size_t kKeptForRun = 32;
  // The descriptors the layer may hold at once, open ahead or waiting to be
  // closed or freed, under the process's limit now; 0 when it may hold none.
  static std::size_t DescriptorShare();

  std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }
  std::unique_ptr<HostFile> OpenInput(const FullName& name) override;
  std::unique_ptr<HostFile> OpenOutput(const FullName& name) override;
  std::unique_ptr<HostFile> OpenReplacement(const FullName& name) override;
  void RemoveLink(const FullName& name) override { inner_.RemoveLink(name); }
  void ConfineLinks(const std::optional<FullName>& directory) override {
    inner_.ConfineLinks(directory);
  }
  std::vector<FullName> Match(const FullName& pattern) override { return inner_.Match(pattern); }
  void Delete(const FullName& name) override;
  std::vector<DirEntry> List(const FullName& directory) override;
  bool IsDirectory(const FullName& name) override { return inner_.IsDirectory(name); }
  WriteRefusal ProbeWrite(const FullName& name) override { return inner_.ProbeWrite(name); }
  bool WritesInPlaceUnstaged(const FullName& name) override {
    return inner_.WritesInPlaceUnstaged(name);
  }
  std::optional<ShortName> SeenAs(const FullName& directory, std::string_view host_name) override {
    return inner_.SeenAs(directory, host_name);
  }
  std::uint64_t FreeBytes() override { return inner_.FreeBytes(); }
  void ExpectInput(const std::vector<FullName>& names, std::size_t bytes, bool whole) override;
  void RunInParallel(std::size_t count, const RangeJob& job) override;

  // What is held ahead of the run now: files opened or being opened, the
  // bytes set aside for them, and how many of them the workers are done with.
  struct Load {
    std::size_t files = 0;
    std::size_t bytes = 0;
    std::size_t done = 0;
  };
  Load load();
  // What is held once the workers are at rest: every worker wanted has
  // started, every slot the room lets them begin is begun and done, and no
  // close, freeing or sync waits for them or runs. For tests, which see the
  // layer's bounds and what its workers leave without waiting for time.
  Load Settled() EXCLUDES(mutex_);

 private:
  enum class State { kWaiting, kFetching, kDone };
  // A name expected. A worker that began it owns its result until it stores
  // kDone; from then on only the run's thread touches it.
  struct Slot {
    ShortName entry;                       // the name's last component
    std::optional<std::size_t> directory;  // of directories_; none for no file's name
    const char* host = nullptr;            // the host name opened, when it is the table's
    // Set to kFetching under mutex_, to kDone under handover_, so that the
    // run, which checks it under handover_ before it waits on fetched_,
    // cannot miss the change; read without a lock where kDone lets the run
    // go on at once.
    std::atomic<State> state{State::kWaiting};
    bool given_up = false;  // the run writes or deletes a file of its name
    // The file the worker opened, and whether it holds its own lock: a
    // slot keeps no more of the open than this, as there may be thousands.
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec modified = {};
    bool locked = false;
    OpenedFile Opened() const {
      OpenedFile opened;
      opened.fd = fd;
      opened.st.st_dev = dev;
      opened.st.st_ino = ino;
      opened.st.st_mtim = modified;
      opened.locked = locked;
      return opened;
    }
    int fd = -1;           // -1 when done: anything unusual, or taken
    std::size_t have = 0;  // the bytes read, in the slot's room
    bool at_end = false;
  };

  // Whether there are workers now.
  bool StartFor(std::size_t work);
  void StartOne();
  void StartNext();
  static void GrowDescriptorTable();
  void Work();
  bool CanStart() const REQUIRES(mutex_);
  bool AtRest() const REQUIRES(mutex_);
  void FetchSome() REQUIRES(mutex_);
  void Fetch(std::size_t k) EXCLUDES(handover_);
  // The slots of names, each with its last component and directory.
  std::unique_ptr<Slot[]> MakeSlots(const std::vector<FullName>& names);
  // The directory of name among directories_, added when it is new; mutex_
  // is held.
  std::optional<std::size_t> DirectoryOf(const FullName& name) REQUIRES(mutex_);
  // Whether name is the name of slot k.
  bool IsSlot(const FullName& name, std::size_t k) const;
  // The file of slot k, which the run has reached; none when the run opens
  // it itself.
  std::unique_ptr<HostFile> Take(std::size_t k);
  char* RoomOf(std::size_t k) { return rooms_.get() + k % room_ * bytes_; }
  // Whether host_name in directory still leads to the file opened ahead,
  // as the run would look it up now.
  struct Directory;
  bool StillMeant(Directory& directory, std::string_view host_name, dev_t dev, ino_t ino) const;
  // The slot of a name that is not the next one expected, among the slots
  // ahead; none when it is not there.
  std::optional<std::size_t> Find(const FullName& name) const;
  // The run has reached slot k: the slots before it are given up.
  void GiveUpBefore(std::size_t k);
  // The file of slot k when there is one, else the run's own open of name.
  std::unique_ptr<HostFile> Open(std::optional<std::size_t> k, const FullName& name);
  // Until slot k, begun, is done; at once when it was never begun (the caller
  // has seen under mutex_ that it never will be).
  void WaitDone(std::size_t k) EXCLUDES(handover_);
  // Before the run opens name for output, replaces or deletes it: no copy
  // that the layer holds of it (opened ahead, or closed by the run and
  // waiting for a worker) keeps a lock on it, so that a lock that stops the
  // run is always another process's.
  void GiveUpCopiesOf(const FullName& name);
  void WakeWorkers();
  void CloseLater(int fd);
  // Hands the descriptors closed by the run to the workers; mutex_ is held.
  void GiveClosed() REQUIRES(mutex_);
  bool CloseSome() REQUIRES(mutex_);
  // The POSIX layer's freer: the workers give the room back.
  void Free(int fd, off_t length);
  bool FreeSome() REQUIRES(mutex_);
  // The POSIX layer's scheduler of background syncs.
  bool Schedule(std::function<void()> job);
  bool RunJob() REQUIRES(mutex_);
  // Stops beginning slots, waits for those begun and closes all that is
  // held: at once when now, else on the workers while the run goes on.
  void DropAll(bool now) REQUIRES(mutex_);
  void RunBatch(std::size_t count, const RangeJob& job);
  bool TakeBatchJob() REQUIRES(mutex_);

  PosixDisk& inner_;
  const unsigned max_threads_;
  const std::size_t work_per_thread_;
  // Of the descriptor share: files held ahead, and closes (as many frees)
  // waiting for a worker.
  const std::size_t max_files_;
  const std::size_t max_closes_;
  Mutex mutex_;
  CondVar work_;  // for the workers: something to do, or stop
  CondVar done_;  // for the run: the workers' share of a drop or batch ended

  // The workers, how many are wanted and how many have been started, and
  // whether one is being started (it starts the next one).
  std::vector<Thread> threads_ GUARDED_BY(mutex_);
  std::size_t wanted_threads_ GUARDED_BY(mutex_) = 0;
  std::size_t started_ GUARDED_BY(mutex_) = 0;
  bool starting_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  bool run_waits_ GUARDED_BY(mutex_) = false;  // the run's thread waits on done_
  // The hand-over of a slot begun: the run's thread waits on fetched_ for
  // its worker to store kDone.
  Mutex handover_;
  CondVar fetched_;
  bool slot_awaited_ GUARDED_BY(handover_) = false;
  std::atomic<std::size_t> idle_{0};  // workers waiting on work_

  // The hint. Only the run's thread changes it, with mutex_ held and while
  // no worker fetches (DropAll waits for them): the run reads it without the
  // lock, a worker with the lock, or without it for the slots it was handed
  // under the lock.
  std::unique_ptr<Slot[]> slots_;
  std::size_t count_ = 0;
  // The directories of the names expected: their DOS names, and as read when
  // they were expected (none when they could not be read: the run opens
  // their files itself).
  struct Directory {
    char drive;
    std::vector<ShortName> dos;
    std::optional<PosixDisk::InputDirectory> host;
    // When its entries last changed, as the hint began, and whether that
    // time tells a later change apart (it lies a few clock ticks back): then
    // an unchanged directory shows that every entry still leads where it led.
    struct timespec changed = {};
    bool changed_tells = false;
    // The generation of the run's tables at which its table was last found
    // to be the run's (PosixDisk::TablesGeneration).
    std::uint64_t current_at = std::numeric_limits<std::uint64_t>::max();
    // When the run last found it unchanged, in nanoseconds of the monotonic
    // clock.
    std::int64_t unchanged_at = std::numeric_limits<std::int64_t>::min() / 2;
  };
  std::vector<Directory> directories_;
  std::size_t bytes_ = 0;  // read ahead per slot
  bool whole_ = false;
  std::size_t room_ = 0;  // slots that may be held at once
  // bytes_ for each of room_ slots: slot k reads into part k % room_, which
  // slot k + room_ begins only after the run has reached slot k. The workers
  // ask the heap for nothing.
  std::unique_ptr<char[]> rooms_;
  std::atomic<std::size_t> next_{0};             // the first slot not begun; changed under mutex_
  std::atomic<std::size_t> cursor_{0};           // the first slot the run has not reached
  std::size_t fetching_ GUARDED_BY(mutex_) = 0;  // workers fetching

  // Closes and frees.
  std::vector<int> closed_;  // the run's thread's alone: closed, not yet given to the workers
  std::vector<int> closing_ GUARDED_BY(mutex_);  // for the workers to close
  std::atomic<std::size_t> waiting_closes_{0};   // in closed_ and closing_
  std::size_t closers_ GUARDED_BY(mutex_) = 0;   // workers closing some
  // For the workers to give back (PosixDisk::GiveBack).
  std::vector<std::pair<int, off_t>> freeing_ GUARDED_BY(mutex_);
  std::vector<std::function<void()>> jobs_ GUARDED_BY(mutex_);  // in the order scheduled
  std::size_t freers_ GUARDED_BY(mutex_) = 0;                   // workers freeing or syncing

  // The batch of List or RunInParallel: job over ranges below batch_count_.
  const RangeJob* batch_ GUARDED_BY(mutex_) = nullptr;
  std::size_t batch_count_ GUARDED_BY(mutex_) = 0;
  std::size_t batch_next_ GUARDED_BY(mutex_) = 0;
  std::size_t batch_run_ GUARDED_BY(mutex_) = 0;  // the items of one job
  std::size_t batch_running_ GUARDED_BY(mutex_) = 0;
  // The first failure a job of the batch raised, for the run to raise: no
  // more of the batch is begun after it.
  std::exception_ptr batch_failure_ GUARDED_BY(mutex_);
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_READ_AHEAD_H_
