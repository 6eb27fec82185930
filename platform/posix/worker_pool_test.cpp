#include "platform/posix/worker_pool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/prefetched_inputs.h"
#include "testing/in_child.h"
#include "testing/test_labels.h"

namespace tavlorix {
namespace {

// The pool's threads at work: tools/tsan.sh runs these under ThreadSanitizer.
TAVLORIX_TEST_LABELS("threads");

namespace fs = std::filesystem;

// The slots of the process's descriptor table, as the host reports them.
std::size_t DescriptorTableSize() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("FDSize:", 0) == 0) return std::stoul(line.substr(7));
  }
  return 0;
}

// The threads of this process.
std::size_t Threads() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// The listing asks the host for every entry's size and date on the workers;
// it is the listing the POSIX layer gives alone.
// Every index is given to exactly one range, also with more workers than
// ranges and with none.
TEST(WorkerPoolTest, RunInParallelCoversEveryIndexOnce) {
  for (unsigned workers : {0u, 1u, 8u}) {
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5000}}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(count) + " indexes");
      WorkerPool pool(workers, 1, 0, 0);
      std::vector<std::atomic<int>> seen(count);
      pool.RunInParallel(count, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) ++seen[i];
      });
      std::size_t once = 0;
      for (const std::atomic<int>& n : seen) once += n == 1 ? 1 : 0;
      EXPECT_EQ(once, count);
    }
  }
}

// The table is grown before the first worker starts, to hold all the
// layer may hold at once, so that it never grows while the workers share it.
TEST(WorkerPoolTest, TheDescriptorTableIsGrownBeforeTheWorkersStart) {
  struct rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  std::size_t wanted = PrefetchedInputs::kMostDescriptors;
  if (limit.rlim_cur != RLIM_INFINITY) wanted = std::min<std::size_t>(wanted, limit.rlim_cur);
  WorkerPool pool(2, 1, PrefetchedInputs::kMostDescriptors, 0);
  pool.RunInParallel(10, [](std::size_t, std::size_t) {});
  EXPECT_GE(DescriptorTableSize(), wanted);
}

// The run's thread starts one worker and each worker the next: all those
// wanted come, and a pool destroyed while they are still coming leaves none.
TEST(WorkerPoolTest, EveryWorkerWantedStartsAndNoneOutlivesThePool) {
  std::thread([] {}).join();  // whatever the runtime starts with a first thread
  std::size_t before = Threads();
  {
    WorkerPool pool(8, 1, 0, 0);
    pool.RunInParallel(100, [](std::size_t, std::size_t) {});
    pool.Settle();
    EXPECT_EQ(Threads(), before + 8);
  }
  EXPECT_EQ(Threads(), before);
  for (int i = 0; i < 20; ++i) {
    WorkerPool pool(8, 1, 0, 0);
    std::atomic<std::size_t> covered{0};
    pool.RunInParallel(100, [&](std::size_t first, std::size_t last) { covered += last - first; });
    EXPECT_EQ(covered, 100u);
  }
  EXPECT_EQ(Threads(), before);
}

// A job that raises, on the run's thread or a worker's, ends the batch: its
// failure reaches the caller once no job of the batch runs any more, and the
// layer serves the next batch as usual.
TEST(WorkerPoolTest, AJobThatRaisesEndsItsBatchWithTheFailure) {
  for (unsigned workers : {0u, 1u, 8u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    WorkerPool pool(workers, 1, 0, 0);
    std::atomic<int> running{0};
    std::atomic<bool> ran_after{false};
    std::atomic<bool> returned{false};
    EXPECT_THROW(pool.RunInParallel(5000,
                                    [&](std::size_t first, std::size_t last) {
                                      if (returned) ran_after = true;
                                      ++running;
                                      std::this_thread::yield();  // others begin meanwhile
                                      --running;
                                      if (first <= 2500 && 2500 < last) throw std::bad_alloc();
                                    }),
                 std::bad_alloc);
    returned = true;
    EXPECT_EQ(running, 0);
    pool.Settle();
    EXPECT_FALSE(ran_after);
    std::atomic<std::size_t> covered{0};
    pool.RunInParallel(100, [&](std::size_t first, std::size_t last) { covered += last - first; });
    EXPECT_EQ(covered, 100u);
  }
}

// Only the CPUs the process may run on count: held to one, it starts no
// worker.
TEST(WorkerPoolTest, WorkersComeFromTheCpusTheProcessMayUse) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  for (int cpus : {1, 2, 64}) {
    if (cpus > CPU_COUNT(&all) && cpus != 64) continue;
    SCOPED_TRACE(std::to_string(cpus) + " CPUs");
    InChild([&] {
      cpu_set_t some;
      CPU_ZERO(&some);
      int kept = 0;
      for (int cpu = 0; cpu < CPU_SETSIZE && kept < cpus; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
          CPU_SET(cpu, &some);
          ++kept;
        }
      }
      ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
      unsigned expected = kept <= 1 ? 0 : std::min<unsigned>(kept, WorkerPool::kMaxThreads);
      EXPECT_EQ(WorkerPool::ThreadsForThisMachine(), expected);
    });
  }
}

// Under a memory limit (ulimit -v, ulimit -d) the workers leave the run the
// address space it would have alone: a limit a run alone just fits starts
// none, a generous one starts them.
TEST(WorkerPoolTest, WorkersLeaveTheRunItsMemoryLimit) {
  unsigned unlimited = WorkerPool::ThreadsForThisMachine();
  if (unlimited < 2) GTEST_SKIP() << "one CPU: no worker either way";
  struct LimitCase {
    int resource;
    rlim_t bytes;
    bool workers;
  };
  const LimitCase cases[] = {{RLIMIT_AS, rlim_t{40} << 20, false},
                             {RLIMIT_DATA, rlim_t{200} << 20, false},
                             {RLIMIT_AS, rlim_t{64} << 30, true}};
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes >> 20) + " MiB");
    InChild([&] {
      struct rlimit limit;
      ASSERT_EQ(getrlimit(c.resource, &limit), 0);
      limit.rlim_cur = std::min(limit.rlim_max, c.bytes);
      ASSERT_EQ(setrlimit(c.resource, &limit), 0);
      unsigned threads = WorkerPool::ThreadsForThisMachine();
      if (c.workers) {
        EXPECT_EQ(threads, unlimited);
      } else {
        EXPECT_EQ(threads, 0u);
      }
    });
  }
}

// Every job scheduled runs on a worker before the pool settles; a pool
// without workers refuses jobs, and makes a close at once.
TEST(WorkerPoolTest, ScheduledJobsRunOnTheWorkersAndAPoolWithoutThemRefusesThem) {
  {
    WorkerPool pool(2, 1, 0, 4);
    std::atomic<int> ran{0};
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(pool.Schedule([&ran] { ++ran; }));
    EXPECT_EQ(pool.ScheduleCopies([&ran] { ++ran; }, 50), 50u);
    pool.Settle();
    EXPECT_EQ(ran, 150);
  }
  WorkerPool none(0, 1, 0, 4);
  EXPECT_FALSE(none.Schedule([] {}));
  EXPECT_EQ(none.ScheduleCopies([] {}, 3), 0u);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  none.CutAndClose(fds[0], -1);
  EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1);  // closed on the caller's thread
  ::close(fds[1]);
}

}  // namespace
}  // namespace tavlorix
