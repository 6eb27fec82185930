// The same counter with one read made without the lock: the build with the
// analysis must refuse it.
#include "platform/thread_annotations.h"

namespace tavlorix {

class Counter {
 public:
  void Add() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    ++count_;
  }
  int Count() const { return count_; }

 private:
  Mutex mutex_;
  int count_ GUARDED_BY(mutex_) = 0;
};

int Count() {
  Counter counter;
  counter.Add();
  return counter.Count();
}

}  // namespace tavlorix
