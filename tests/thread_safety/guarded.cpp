// Every access to the guarded field holds its lock: the analysis accepts it.
#include "platform/thread_annotations.h"

namespace tavlorix {

class Counter {
 public:
  void Add() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    ++count_;
    changed_.SignalAll();
  }
  void WaitFor(int count) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    while (count_ < count) changed_.Wait(&mutex_);
  }

 private:
  Mutex mutex_;
  CondVar changed_;
  int count_ GUARDED_BY(mutex_) = 0;
};

void Count() {
  Counter counter;
  counter.Add();
  counter.WaitFor(1);
}

}  // namespace tavlorix
