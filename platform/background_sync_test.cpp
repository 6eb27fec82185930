#include "platform/background_sync.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/scratch_directory.h"

namespace tavlorix {
namespace {

// The threads of this process.
int Threads() {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  while (struct dirent* entry = readdir(dir)) count += entry->d_name[0] != '.' ? 1 : 0;
  closedir(dir);
  return count;
}

class BackgroundSyncTest : public testing::Test {
 protected:
  void SetUp() override {
    // A thread started and ended first, so that whatever the runtime starts
    // along with the first one (a sanitizer's own) is counted from the start.
    std::thread([] {}).join();
    fd_ = ::open((dir_.path() / "F").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { ::close(fd_); }

  ScratchDirectory dir_;
  int fd_ = -1;
};

TEST_F(BackgroundSyncTest, NoRequestStartsNoThread) {
  int before = Threads();
  {
    BackgroundSync sync(fd_);
    EXPECT_EQ(Threads(), before);
    sync.Stop();
  }
  EXPECT_EQ(Threads(), before);
}

// A request is served while the writer goes on; Stop leaves no thread.
TEST_F(BackgroundSyncTest, ARequestIsServedAndStopEndsTheThread) {
  int before = Threads();
  BackgroundSync sync(fd_);
  ASSERT_EQ(::write(fd_, "data", 4), 4);
  sync.Request();
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sync.syncs() == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(sync.syncs(), 1);
  EXPECT_EQ(Threads(), before + 1);
  sync.Stop();
  EXPECT_EQ(Threads(), before);
  sync.Request();  // after Stop: nothing more
  EXPECT_EQ(Threads(), before);
  EXPECT_EQ(sync.syncs(), 1);
}

// Finish makes every sync asked for before it ends the thread; without a
// thread there is none to make them, and the caller is told so.
TEST_F(BackgroundSyncTest, FinishMakesTheSyncsAskedForFirst) {
  int before = Threads();
  {
    BackgroundSync idle(fd_);
    EXPECT_FALSE(idle.Finish());
  }
  BackgroundSync sync(fd_);
  for (int request = 0; request < 3; ++request) {
    ASSERT_EQ(::write(fd_, "data", 4), 4);
    sync.Request();
  }
  EXPECT_TRUE(sync.Finish());
  EXPECT_GE(sync.syncs(), 1);
  EXPECT_EQ(Threads(), before);
}

}  // namespace
}  // namespace tavlorix
