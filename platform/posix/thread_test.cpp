#include "platform/posix/thread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <utility>

namespace tavlorix {
namespace {

TEST(ThreadTest, RunsTheBodyWithEverySignalBlockedUntilJoined) {
  std::atomic<bool> ran{false};
  std::atomic<bool> blocked{false};
  Thread thread;
  EXPECT_FALSE(thread.joinable());
  ASSERT_TRUE(thread.Start([&] {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    blocked = sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1;
    ran = true;
  }));
  Thread moved = std::move(thread);
  EXPECT_FALSE(thread.joinable());
  EXPECT_TRUE(moved.joinable());
  moved.Join();
  EXPECT_FALSE(moved.joinable());
  EXPECT_TRUE(ran);
  EXPECT_TRUE(blocked);
}

// The starting thread keeps its core busy: the new thread begins on another
// of the cores the starting thread may use, and may then use all of them. (A
// host left to itself often puts it on the busy core, not always.)
TEST(ThreadTest, BeginsOffTheStartingCoreAndMayThenRunOnAnyOfItsCores) {
#ifndef CPU_SET
  GTEST_SKIP() << "the host places threads itself";
#else
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one core";
  for (int round = 0; round < 30; ++round) {
    std::atomic<int> began{-1};
    std::atomic<bool> widened{false};
    int core = sched_getcpu();
    Thread thread;
    ASSERT_TRUE(thread.Start([&] {
      began = sched_getcpu();
      cpu_set_t mine;
      pthread_getaffinity_np(pthread_self(), sizeof mine, &mine);
      widened = CPU_EQUAL(&mine, &all);
    }));
    bool moved = sched_getcpu() != core;  // the starting thread itself
    while (began.load() < 0) {
    }
    thread.Join();
    if (!moved) {
      EXPECT_NE(began.load(), core);
    }
    EXPECT_TRUE(CPU_ISSET(began.load(), &all));
    EXPECT_TRUE(widened);
  }
#endif
}

}  // namespace
}  // namespace tavlorix
