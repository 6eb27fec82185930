#include "platform/thread_annotations.h"

#include <gtest/gtest.h>

#include <thread>

namespace tavlorix {
namespace {

// A value handed from one thread to another under the lock.
class Handoff {
 public:
  void Put(int value) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    value_ = value;
    put_ = true;
    lock.Unlock();
    wake_.SignalAll();
  }
  int Take() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    while (!put_) wake_.Wait(&mutex_);
    return value_;
  }

 private:
  Mutex mutex_;
  CondVar wake_;
  bool put_ GUARDED_BY(mutex_) = false;
  int value_ GUARDED_BY(mutex_) = 0;
};

TEST(ThreadAnnotationsTest, AWaiterWakesWithTheValuePutUnderTheLock) {
  Handoff handoff;
  int taken = 0;
  std::thread taker([&] { taken = handoff.Take(); });
  handoff.Put(42);
  taker.join();
  EXPECT_EQ(taken, 42);
}

TEST(ThreadAnnotationsTest, AScopedLockLetGoMidScopeLetsAnotherThreadIn) {
  Mutex mutex;
  MutexLock lock(&mutex);
  lock.Unlock();
  std::thread other([&] { MutexLock inner(&mutex); });
  other.join();
  lock.Lock();
}

}  // namespace
}  // namespace tavlorix
