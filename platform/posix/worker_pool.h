// The POSIX layer's one pool of threads: the host calls that the run need
// not wait for (closes that free a file's disk space, the
// bulletin's syncs while it is written, the inputs read ahead) and the
// batches of RunInParallel run on it, on the CPUs the process may use.
// Private to the POSIX layer. The drive and the read-ahead are each given
// the pool when they are made; the pool calls nothing of theirs but the jobs
// they hand it.
//
// Threads: Schedule and CutAndClose may be called from any thread, a job of
// the pool's included; StartFor, RunInParallel, Settle and the destruction
// from the run's thread alone. A pool without threads runs every job on the
// caller's thread (CutAndClose, RunInParallel) or refuses it (Schedule).
#ifndef TAVLORIX_PLATFORM_POSIX_WORKER_POOL_H_
#define TAVLORIX_PLATFORM_POSIX_WORKER_POOL_H_

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <vector>

#include "platform/posix/thread.h"
#include "platform/thread_annotations.h"

namespace tavlorix {

class WorkerPool {
 public:
  static constexpr unsigned kMaxThreads = 8;
  // What a worker may take of the process's address space: its stack and
  // the allocator's arena of its own.
  static constexpr std::uint64_t kAddressSpacePerWorker = std::uint64_t{128} << 20;

  // As many threads as the process has CPUs to run on, at most kMaxThreads,
  // and one for every kAddressSpacePerWorker of its memory limit beyond the
  // first (ulimit -v, ulimit -d); none when it has one CPU.
  static unsigned ThreadsForThisMachine();

  // Up to threads workers: one at once, and one for every work_per_thread
  // items of work asked for at once (StartFor). descriptors: how many the
  // jobs may hold open at once, for which the process's table of
  // descriptors is grown before the first worker starts. closes: how
  // many CutAndClose may wait for a worker at once. own_tables: each worker
  // leaves the process's table of descriptors as it starts
  // (own_descriptor_table.h), so that its opens and closes never wait for
  // the run's: such a pool is for jobs that hand no descriptor to another
  // thread and use none of the run's but through RunDescriptorCopies, and
  // takes no CutAndClose.
  WorkerPool(unsigned threads, std::size_t work_per_thread, std::size_t descriptors,
             std::size_t closes, bool own_tables = false);
  // Stops and joins the workers; the jobs not begun run on the caller's
  // thread.
  virtual ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // A pool without threads, for a drive that has no pool of its own.
  static WorkerPool& None();

  unsigned max_threads() const { return max_threads_; }
  // The workers wanted so far (StartFor), started or on their way.
  std::size_t workers() const { return workers_.load(std::memory_order_relaxed); }

  // Starts workers for that much work, up to the most; whether there are
  // workers now.
  bool StartFor(std::size_t work) EXCLUDES(mutex_);

  // Runs job soon on a worker, in the order scheduled; false (job dropped)
  // when there is none, or the pool is stopping.
  bool Schedule(std::function<void()> job) EXCLUDES(mutex_);
  // Schedules copies of job, waking the workers at once; how many were
  // taken (none when Schedule would refuse job).
  std::size_t ScheduleCopies(const std::function<void()>& job, std::size_t copies) EXCLUDES(mutex_);

  // Cuts the file of fd to length (unless length is -1), which frees the
  // disk space past that, and closes fd: on a worker, as some hosts make the
  // last close of a deleted file wait for the disk; at once when there is
  // none, or max closes of this kind already wait.
  // Virtual, as RunInParallel, so that a test's pool can see or reorder
  // what the drive hands it.
  virtual void CutAndClose(int fd, off_t length) EXCLUDES(mutex_);
  static void CutAndCloseNow(int fd, off_t length);

  // Runs job(first, last) over ranges that together cover 0 to count once,
  // on the workers and the caller's thread, and returns when all have run.
  // A job that raises ends the batch: no range is begun after it, and its
  // failure is raised here once no job runs any more.
  using RangeJob = std::function<void(std::size_t first, std::size_t last)>;
  virtual void RunInParallel(std::size_t count, const RangeJob& job) EXCLUDES(mutex_);

  // Until every worker wanted has started and no job waits or runs. For
  // tests.
  void Settle() EXCLUDES(mutex_);

 private:
  void StartOne();
  void StartNext();
  void GrowDescriptorTable() const;
  void Work();
  bool RunJob() REQUIRES(mutex_);
  bool TakeBatchJob() REQUIRES(mutex_);
  bool AtRest() const REQUIRES(mutex_);

  const unsigned max_threads_;
  const std::size_t work_per_thread_;
  const std::size_t descriptors_;
  const std::size_t max_closes_;
  const bool own_tables_;
  Mutex mutex_;
  CondVar work_;  // for the workers: something to do, or stop
  CondVar done_;  // for the run: a job or a start ended

  // The workers, how many are wanted and how many have been started, and
  // whether one is being started (it starts the next one).
  std::vector<Thread> threads_ GUARDED_BY(mutex_);
  std::size_t wanted_threads_ GUARDED_BY(mutex_) = 0;
  std::atomic<std::size_t> workers_{0};  // wanted_threads_, read without the lock
  std::size_t started_ GUARDED_BY(mutex_) = 0;
  bool starting_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  bool run_waits_ GUARDED_BY(mutex_) = false;  // the run's thread waits on done_

  std::deque<std::function<void()>> jobs_ GUARDED_BY(mutex_);  // in the order scheduled
  std::size_t running_ GUARDED_BY(mutex_) = 0;                 // jobs under way
  std::size_t closes_ GUARDED_BY(mutex_) = 0;                  // CutAndClose not done

  // The batch of RunInParallel: job over ranges below batch_count_.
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

#endif  // TAVLORIX_PLATFORM_POSIX_WORKER_POOL_H_
