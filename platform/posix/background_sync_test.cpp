#include "platform/posix/background_sync.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/host_open.h"
#include "testing/scratch_directory.h"
#include "testing/test_labels.h"

namespace tavlorix {
namespace {

// The background sync's threads at work: tools/tsan.sh runs these under ThreadSanitizer.
TAVLORIX_TEST_LABELS("threads");

// Until the thread tid of this process sleeps, as the host tells (state S);
// at once where the host does not tell.
void AwaitSleep(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
  for (;;) {
    std::ifstream file(path);
    if (!file) return;
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t name_end = stat.rfind(')');  // the state follows the name
    if (name_end == std::string::npos || stat.compare(name_end, 3, ") S") == 0) return;
    std::this_thread::yield();
  }
}

class BackgroundSyncTest : public testing::Test {
 protected:
  void SetUp() override {
    fd_ = OpenHost(AT_FDCWD, (dir_.path() / "F").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { ::close(fd_); }

  // A worker that takes the jobs and runs them when the test says.
  BackgroundSync::Scheduler Queue() {
    return [this](std::function<void()> job) {
      jobs_.push_back(std::move(job));
      return true;
    };
  }
  void RunJobs() {
    std::vector<std::function<void()>> jobs;
    jobs.swap(jobs_);
    for (const auto& job : jobs) job();
  }

  ScratchDirectory dir_;
  int fd_ = -1;
  std::vector<std::function<void()>> jobs_;
};

// Requests that come while one waits for the worker are served by it.
TEST_F(BackgroundSyncTest, RequestsWaitingForTheWorkerAreServedByOneSync) {
  BackgroundSync sync(fd_, Queue());
  for (int request = 0; request < 3; ++request) {
    ASSERT_EQ(::write(fd_, "data", 4), 4);
    sync.Request();
  }
  EXPECT_EQ(jobs_.size(), 1u);
  EXPECT_EQ(sync.syncs(), 0);
  RunJobs();
  EXPECT_EQ(sync.syncs(), 1);
  sync.Request();
  ASSERT_EQ(jobs_.size(), 1u);
  RunJobs();
  EXPECT_EQ(sync.syncs(), 2);
}

// A job that a worker takes after Stop, or after the BackgroundSync is gone,
// syncs nothing; a request after Stop asks the worker for nothing.
TEST_F(BackgroundSyncTest, NothingIsSyncedAfterStop) {
  {
    BackgroundSync sync(fd_, Queue());
    sync.Request();
    sync.Stop();
    sync.Request();
    EXPECT_EQ(jobs_.size(), 1u);
    RunJobs();
    EXPECT_EQ(sync.syncs(), 0);
    sync.Request();
    EXPECT_TRUE(jobs_.empty());
  }
  {
    BackgroundSync sync(fd_, Queue());
    sync.Request();
  }
  RunJobs();  // the shared state outlives the BackgroundSync
}

// Finish waits for the syncs asked for; where no worker took the requests,
// or none would, the caller is told to sync itself.
TEST_F(BackgroundSyncTest, FinishWaitsForTheWorkerOrSaysThereIsNone) {
  {
    BackgroundSync idle(fd_, Queue());
    EXPECT_FALSE(idle.Finish());
  }
  for (const BackgroundSync::Scheduler& none :
       {BackgroundSync::Scheduler(),
        BackgroundSync::Scheduler([](std::function<void()>) { return false; })}) {
    BackgroundSync sync(fd_, none);
    sync.Request();
    EXPECT_FALSE(sync.Finish());
    EXPECT_EQ(sync.syncs(), 0);
  }
  BackgroundSync sync(fd_, Queue());
  ASSERT_EQ(::write(fd_, "data", 4), 4);
  sync.Request();
  std::thread worker([this, waiter = ::gettid()] {
    AwaitSleep(waiter);  // in Finish
    RunJobs();
  });
  EXPECT_TRUE(sync.Finish());
  EXPECT_EQ(sync.syncs(), 1);
  worker.join();
}

}  // namespace
}  // namespace tavlorix
