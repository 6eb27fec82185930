#include "platform/posix/worker_pool.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/posix/own_descriptor_table.h"

namespace tavlorix {

namespace {

// A batch is handed out in runs of at least this many, and of no more than
// gives every thread kBatchRunsPerThread of them, so that the threads seldom
// meet at the lock, whether an item costs a host call or a few bytes' work.
constexpr std::size_t kBatchRun = 32;
constexpr std::size_t kBatchRunsPerThread = 8;

// The workers that a memory limit of the process leaves space for: the run
// itself needs the first share, and a run that succeeds alone must not fail
// for the address space its workers took.
unsigned WorkersWithinMemoryLimit() {
  unsigned workers = WorkerPool::kMaxThreads;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit;
    if (::getrlimit(resource, &limit) < 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    std::uint64_t shares = limit.rlim_cur / WorkerPool::kAddressSpacePerWorker;
    if (shares <= workers) workers = shares == 0 ? 0 : static_cast<unsigned>(shares - 1);
  }
  return workers;
}

}  // namespace

// The CPUs the process may run on, not the machine's: a run held to one
// (taskset -c 0) has no core to spare for a worker.
unsigned WorkerPool::ThreadsForThisMachine() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) < 0) return 0;
  auto cpus = static_cast<unsigned>(CPU_COUNT(&set));
  return cpus <= 1 ? 0 : std::min({cpus, kMaxThreads, WorkersWithinMemoryLimit()});
}

// One worker starts with the pool (but for own tables, whose work comes in
// large hints alone), while the run has other work to do (its
// configuration): the first listing then finds it ready, where otherwise the
// run's thread made most of the listing's host calls itself.
WorkerPool::WorkerPool(unsigned threads, std::size_t work_per_thread, std::size_t descriptors,
                       std::size_t closes, bool own_tables)
    : max_threads_(threads),
      work_per_thread_(std::max<std::size_t>(work_per_thread, 1)),
      descriptors_(descriptors),
      max_closes_(own_tables ? 0 : closes),
      own_tables_(own_tables) {
  if (max_threads_ > 0 && !own_tables_) StartFor(work_per_thread_);
}

WorkerPool& WorkerPool::None() {
  static WorkerPool* none = new WorkerPool(0, 1, 0, 0);  // never destroyed: any drive may use it
  return *none;
}

WorkerPool::~WorkerPool() {
  std::vector<Thread> threads;
  {
    MutexLock lock(&mutex_);
    stopping_ = true;  // no worker starts another from now on
    threads.swap(threads_);
  }
  work_.SignalAll();
  for (Thread& thread : threads) thread.Join();
  MutexLock lock(&mutex_);
  while (RunJob()) {
  }
}

// The workers start with every signal blocked, so that a key's signal still
// reaches the run's thread (and interrupts only its calls). Beyond the first,
// they are started as the work asks for them: for a small inbound, starting
// and waking eight of them costs more than they save. The run's thread
// starts one, and each worker the next one as it begins, so that the run
// does not wait for every start.
bool WorkerPool::StartFor(std::size_t work) {
  std::size_t wanted = std::min<std::size_t>(max_threads_, work / work_per_thread_);
  bool first = false;
  {
    MutexLock lock(&mutex_);
    wanted_threads_ = std::max(wanted_threads_, wanted);
    workers_.store(wanted_threads_, std::memory_order_relaxed);
    if (starting_ || started_ >= wanted_threads_) return started_ > 0;
    starting_ = true;
    first = started_++ == 0;
  }
  if (first && !own_tables_) GrowDescriptorTable();
  StartOne();
  MutexLock lock(&mutex_);
  return started_ > 0;
}

// Starts the thread counted in started_, outside the lock: no one waits at
// it for the start. Fewer threads than asked for still serve.
void WorkerPool::StartOne() {
  Thread thread;
  if (!thread.Start([this] { Work(); })) {
    MutexLock lock(&mutex_);
    wanted_threads_ = --started_;
    workers_.store(wanted_threads_, std::memory_order_relaxed);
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
  thread.Join();  // the pool is going; the new one ends at once
}

// A worker as it begins: the next one wanted is started.
void WorkerPool::StartNext() {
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
// the jobs may hold and some, it never has to grow again.
void WorkerPool::GrowDescriptorTable() const {
  const int descriptors = static_cast<int>(descriptors_) + 64;
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) < 0) return;
  int highest = descriptors - 1;
  if (limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(highest) >= limit.rlim_cur) {
    highest = static_cast<int>(limit.rlim_cur) - 1;
  }
  if (highest <= 2 || ::dup2(2, highest) < 0) return;
  ::close(highest);
}

bool WorkerPool::Schedule(std::function<void()> job) {
  {
    MutexLock lock(&mutex_);
    if (started_ == 0 || stopping_) return false;
    jobs_.push_back(std::move(job));
  }
  work_.Signal();
  return true;
}

std::size_t WorkerPool::ScheduleCopies(const std::function<void()>& job, std::size_t copies) {
  {
    MutexLock lock(&mutex_);
    if (started_ == 0 || stopping_ || copies == 0) return 0;
    for (std::size_t i = 0; i < copies; ++i) jobs_.push_back(job);
  }
  work_.SignalAll();
  return copies;
}

// Nothing waits for such a close but the pool's end. No more than
// max_closes_ wait for a worker (a pattern may delete thousands), so that
// the run's own opens always find descriptors free.
void WorkerPool::CutAndClose(int fd, off_t length) {
  {
    MutexLock lock(&mutex_);
    if (started_ > 0 && !stopping_ && closes_ < max_closes_) {
      ++closes_;
      jobs_.push_back([this, fd, length] {
        CutAndCloseNow(fd, length);
        MutexLock done(&mutex_);
        --closes_;
      });
      lock.Unlock();
      work_.Signal();
      return;
    }
  }
  CutAndCloseNow(fd, length);
}

void WorkerPool::CutAndCloseNow(int fd, off_t length) {
  if (length >= 0) (void)::ftruncate(fd, length);
  ::close(fd);
}

bool WorkerPool::RunJob() {
  if (jobs_.empty()) return false;
  std::function<void()> job = std::move(jobs_.front());
  jobs_.pop_front();
  ++running_;
  mutex_.Unlock();
  job();
  mutex_.Lock();
  --running_;
  if (run_waits_) done_.SignalAll();
  return true;
}

// A worker that cannot leave the process's table shares it, as one of a
// pool without own tables does: its jobs work the same in either.
void WorkerPool::Work() {
  if (own_tables_) LeaveProcessDescriptorTable();
  StartNext();
  MutexLock lock(&mutex_);
  for (;;) {
    while (!stopping_ && jobs_.empty() && (batch_ == nullptr || batch_next_ >= batch_count_)) {
      work_.Wait(&mutex_);
    }
    if (stopping_) return;
    if (!RunJob()) TakeBatchJob();
  }
}

bool WorkerPool::TakeBatchJob() {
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

void WorkerPool::RunInParallel(std::size_t count, const RangeJob& job) {
  if (!StartFor(count)) {
    if (count > 0) job(0, count);
    return;
  }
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

bool WorkerPool::AtRest() const {
  return !starting_ && running_ == 0 && jobs_.empty() && batch_running_ == 0;
}

void WorkerPool::Settle() {
  MutexLock lock(&mutex_);
  run_waits_ = true;
  while (!AtRest()) done_.Wait(&mutex_);
  run_waits_ = false;
}

}  // namespace tavlorix
