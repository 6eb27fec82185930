// The inputs read ahead: the files that a hint (FileSystem::ExpectInput)
// says the run opens next, opened, locked and begun on the workers of the
// POSIX layer's pool while the run goes on, each handed to the run when its
// own open asks for it. It reaches drive C: through InputDirectories alone
// (input_directories.h) and calls nothing of its callers.
//
// For every name expected, in order, a worker opens the entry, asks the open
// file for its type, takes the shared lock and reads its first bytes; Take
// of that name then hands the open file over, those bytes first, the rest
// read as usual. Whenever a worker met anything unusual (no entry, a FIFO, a
// lock held elsewhere, a failed read), Take gives nothing and the run opens
// the name itself, so every error arises at the open that meets it, as
// without the read-ahead. An entry removed or replaced after a worker opened
// it is read as it was then: the run answers as if it had come to that open a
// moment earlier, as a race with the other process may have it anyway.
//
// At most kMaxFiles files and kMaxBytes bytes are held ahead of the run at
// any time, and fewer where the process may open few files
// (DescriptorShare): what is held never takes a descriptor that the run
// without it would have had. Before the run opens a file for output,
// replaces or deletes it, GiveUpCopiesOf gives up every copy of it held, so
// that a lock that stops the run is always another process's.
//
// A file handed over is closed by a worker after the run closes it; what a
// hint left open is closed by the workers once the run has opened all its
// names or given a new hint, and at once by an empty Expect, which leaves
// nothing open.
//
// Threads: every public call comes from the run's thread; the workers run
// only the jobs it hands the pool. Destruction drops what is held and waits
// for those jobs; every file handed over must be closed before it.
#ifndef TAVLORIX_PLATFORM_POSIX_PREFETCHED_INPUTS_H_
#define TAVLORIX_PLATFORM_POSIX_PREFETCHED_INPUTS_H_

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

#include "platform/file_system.h"
#include "platform/posix/input_directories.h"
#include "platform/posix/own_descriptor_table.h"
#include "platform/posix/posix_host_file.h"
#include "platform/posix/worker_pool.h"
#include "platform/thread_annotations.h"

namespace tavlorix {

class PrefetchedInputs {
 public:
  static constexpr std::size_t kMaxFiles = 256;
  static constexpr std::size_t kMaxBytes = std::size_t{8} << 20;
  // The names or entries that make one more worker worth its start.
  static constexpr std::size_t kWorkPerThread = 64;
  // Closes handed to the workers at once, and slots a worker begins at once.
  static constexpr std::size_t kCloseRun = 64;
  static constexpr std::size_t kFetchRun = 4;
  // The descriptors the read-ahead and the closes it waits for may hold at
  // most, for WorkerPool's table of descriptors.
  static constexpr std::size_t kMostDescriptors = 2 * (kMaxFiles + kCloseRun);

  // The descriptors left to the run whatever the limit of the process.
  static constexpr std::size_t kKeptForRun = 32;
  // The descriptors the POSIX layer may hold at once, open ahead or waiting
  // to be closed, under the process's limit now; 0 when it may hold none.
  static std::size_t DescriptorShare();
  // Of that share, the closes that may wait for a worker.
  static std::size_t ClosesOf(std::size_t share) {
    return share * kCloseRun / (kMaxFiles + 2 * kCloseRun);
  }

  // directories and pool must outlive the read-ahead, and readers when
  // given: a pool whose workers have tables of descriptors of their own
  // (WorkerPool's own_tables), on which the files of a hint of whole files
  // are read and closed; what such a worker finds that it may not close (a
  // file not read to its end, one without the open file's own lock) it gives
  // up, and the run opens it itself. pool serves the rest: the other hints,
  // and the closes of files handed over. Only hints of names_for_readers
  // names or more go to readers.
  PrefetchedInputs(InputDirectories& directories, WorkerPool& pool, WorkerPool* readers = nullptr,
                   std::size_t names_for_readers = 0);
  ~PrefetchedInputs();
  PrefetchedInputs(const PrefetchedInputs&) = delete;
  PrefetchedInputs& operator=(const PrefetchedInputs&) = delete;

  // The hint of FileSystem::ExpectInput: replaces the last one.
  void Expect(const std::vector<FullName>& names, std::size_t bytes, bool whole);
  // The file of name, read ahead; none when the run opens name itself.
  std::unique_ptr<HostFile> Take(const FullName& name);
  // Before the run opens name for output, replaces or deletes it: no copy
  // held of it (opened ahead, or closed by the run and waiting for a
  // worker) keeps a lock on it.
  void GiveUpCopiesOf(const FullName& name);

  // What is held ahead of the run now: files opened or being opened, the
  // bytes set aside for them, and how many of them the workers are done with.
  struct Load {
    std::size_t files = 0;
    std::size_t bytes = 0;
    std::size_t done = 0;
  };
  Load load();
  // What is held once the workers are at rest: every slot the free buffers
  // let them begin is begun and done, and no close, sync or other job of the
  // pool waits or runs. For tests, which see the bounds and what the workers
  // leave without waiting for time.
  Load Settled() EXCLUDES(mutex_);

 private:
  enum class State : std::uint8_t { kWaiting, kFetching, kDone };
  static constexpr std::uint32_t kNoDirectory = std::numeric_limits<std::uint32_t>::max();
  static constexpr int kReadWhole = -2;
  // A name expected. A worker that began it owns its result until it stores
  // kDone; from then on only the run's thread touches it. 64 bytes, laid out
  // with no padding: a hint of the heavy inbound holds 20,000 of them, which
  // the run's thread makes and walks.
  struct Slot {
    ShortName entry;                         // the name's last component
    std::uint32_t directory = kNoDirectory;  // of directories_; none for no file's name
    const char* host = nullptr;              // the host name opened, when it is the table's
    // The file the worker opened: a slot keeps no more of the open than
    // this, as there may be thousands.
    dev_t dev = 0;
    ino_t ino = 0;
    std::int64_t modified_sec = 0;  // when it was last written
    std::int32_t modified_nsec = 0;
    // The descriptor; kReadWhole for a file read to its end and closed on
    // the worker; -1 when done: anything unusual, or taken.
    int fd = -1;
    std::uint32_t have = 0;  // the bytes read, in the slot's buffer
    // Set to kFetching under mutex_, to kDone under handover_, so that the
    // run, which checks it under handover_ before it waits on fetched_,
    // cannot miss the change; read without a lock where kDone lets the run
    // go on at once.
    std::atomic<State> state{State::kWaiting};
    bool given_up = false;  // the run writes or deletes a file of its name
    bool locked = false;    // the file holds its own lock
    bool at_end = false;    // the bytes read reach the file's end

    OpenedFile Opened() const {
      OpenedFile opened;
      opened.fd = fd >= 0 ? fd : -1;
      opened.st.st_dev = dev;
      opened.st.st_ino = ino;
      opened.st.st_mtim.tv_sec = static_cast<time_t>(modified_sec);
      opened.st.st_mtim.tv_nsec = modified_nsec;
      opened.locked = locked;
      return opened;
    }
  };
  static_assert(sizeof(Slot) <= 64);

  // The workers' job: closes what waits and begins the slots the free
  // buffers let it begin, until there is neither.
  // own_table: the worker's table is not the run's (a job of readers_): it
  // closes none of the run's descriptors and hands none over.
  void Serve(bool own_table) EXCLUDES(mutex_);
  bool ForReaders() const REQUIRES(mutex_);
  // The pool whose workers fetch the files of the hint.
  WorkerPool& Fetchers() const { return by_readers_ ? *readers_ : pool_; }
  // Hands jobs of Serve to the pool until as many serve as it may have
  // threads, or until one more does.
  void WakeAll() REQUIRES(mutex_);
  void WakeOne() REQUIRES(mutex_);
  bool CanStart() const REQUIRES(mutex_);
  bool AtRest() const REQUIRES(mutex_);
  // copies: the worker's copies of the directories' descriptors, on a
  // worker of readers_; nullptr on one that shares the run's table.
  void FetchSome(RunDescriptorCopies* copies) REQUIRES(mutex_);
  // Whether it fetched slot k and marked it done; false when a worker of
  // readers_ leaves it to one of pool_ (refetch_).
  bool Fetch(std::size_t k, RunDescriptorCopies* copies) EXCLUDES(handover_);
  void MarkDone(std::size_t k) EXCLUDES(handover_);
  bool Refetch() REQUIRES(mutex_);
  // The slots of names, each with its last component and directory.
  std::unique_ptr<Slot[]> MakeSlots(const std::vector<FullName>& names);
  // The directory of name among directories_, added when it is new; mutex_
  // is held. A hint names few directories.
  std::uint32_t DirectoryOf(const FullName& name) REQUIRES(mutex_);
  // Whether name is the name of slot k.
  bool IsSlot(const FullName& name, std::size_t k) const;
  // The file of slot k, which the run has reached; none when the run opens
  // it itself.
  std::unique_ptr<HostFile> TakeSlot(std::size_t k);
  char* BufferOf(std::size_t k) { return buffers_.get() + k % held_ * bytes_; }
  // Whether host_name in directory still leads to the file opened ahead,
  // as the run would look it up now.
  struct Directory;
  // open: whether the file is still held open.
  bool StillLeadsTo(Directory& directory, std::string_view host_name, dev_t dev, ino_t ino,
                    bool open);
  // The slot of a name that is not the next one expected, among the slots
  // ahead; none when it is not there.
  std::optional<std::size_t> Find(const FullName& name) const;
  // The run has reached slot k: the slots before it are given up.
  void GiveUpBefore(std::size_t k);
  // Until slot k, begun, is done; at once when it was never begun (the caller
  // has seen under mutex_ that it never will be).
  void WaitDone(std::size_t k) EXCLUDES(handover_);
  void WakeWorkers();
  void CloseLater(int fd);
  // Hands the descriptors closed by the run to the workers; mutex_ is held.
  void GiveClosed() REQUIRES(mutex_);
  bool CloseSome() REQUIRES(mutex_);
  // Stops beginning slots, waits for those begun and closes all that is
  // held: at once when now, else on the workers while the run goes on.
  void DropAll(bool now) REQUIRES(mutex_);

  InputDirectories& drive_;
  WorkerPool& pool_;
  WorkerPool* const readers_;
  const std::size_t names_for_readers_;
  // Of the descriptor share: files held ahead, and closes waiting for a
  // worker.
  const std::size_t max_files_;
  const std::size_t max_closes_;
  Mutex mutex_;
  CondVar done_;  // for the run: the workers' share of a drop or a job ended
  bool stopping_ GUARDED_BY(mutex_) = false;
  bool run_waits_ GUARDED_BY(mutex_) = false;  // the run's thread waits on done_
  // Jobs of Serve handed to pool_, and to readers_, and not ended; changed
  // under mutex_.
  std::atomic<std::size_t> serving_{0};
  std::atomic<std::size_t> reading_{0};
  std::atomic<std::size_t>& Serving(bool own_table) { return own_table ? reading_ : serving_; }
  // The hand-over of a slot begun: the run's thread waits on fetched_ for
  // its worker to store kDone.
  Mutex handover_;
  CondVar fetched_;
  bool slot_awaited_ GUARDED_BY(handover_) = false;

  // The hint. Only the run's thread changes it, with mutex_ held and while
  // no worker fetches (DropAll waits for them): the run reads it without the
  // lock, a worker with the lock, or without it for the slots it was handed
  // under the lock.
  std::unique_ptr<Slot[]> slots_;
  std::size_t count_ = 0;
  // Hints given so far: a worker's copies of the directories' descriptors
  // are of one hint.
  std::uint64_t hints_ = 0;
  // The directories of the names expected: their DOS names, and as found
  // when they were expected (none when they could not be: the run opens
  // their files itself).
  struct Directory {
    char drive;
    std::vector<ShortName> dos;
    // Shared with the files handed over, which name their paths by it.
    std::shared_ptr<InputDirectory> host;
    // When its entries last changed, as the hint began, and whether that
    // time tells a later change apart (it lies a few clock ticks back): then
    // an unchanged directory shows that every entry still leads where it led.
    struct timespec changed = {};
    bool changed_tells = false;
    // When the run last found it unchanged, in nanoseconds of the monotonic
    // clock.
    std::int64_t unchanged_at = std::numeric_limits<std::int64_t>::min() / 2;
  };
  std::vector<Directory> directories_;
  std::size_t bytes_ = 0;    // read ahead per slot
  bool by_readers_ = false;  // the hint is fetched on readers_
  bool whole_ = false;
  std::size_t held_ = 0;  // slots that may be held at once
  // bytes_ for each of held_ slots: slot k reads into part k % held_, which
  // slot k + held_ begins only after the run has reached slot k. The workers
  // ask the heap for nothing.
  std::unique_ptr<char[]> buffers_;
  std::atomic<std::size_t> next_{0};             // the first slot not begun; changed under mutex_
  std::atomic<std::size_t> cursor_{0};           // the first slot the run has not reached
  std::size_t fetching_ GUARDED_BY(mutex_) = 0;  // workers fetching
  // Slots begun that a worker of readers_ left to one of pool_: still
  // kFetching, and owned by mutex_ until one takes them.
  std::vector<std::size_t> refetch_ GUARDED_BY(mutex_);

  // Closes.
  std::vector<int> closed_;  // the run's thread's alone: closed, not yet given to the workers
  std::vector<int> closing_ GUARDED_BY(mutex_);  // for the workers to close
  std::atomic<std::size_t> waiting_closes_{0};   // in closed_ and closing_
  std::size_t closers_ GUARDED_BY(mutex_) = 0;   // workers closing some
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_POSIX_PREFETCHED_INPUTS_H_
