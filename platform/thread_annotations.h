// Which lock guards which field, written where the compiler can check it:
// Clang's thread-safety analysis (-Wthread-safety) refuses an access to a
// GUARDED_BY field without its lock held, and a call to a REQUIRES function
// from a thread that does not hold what it names. Other compilers see
// nothing. libstdc++'s std::mutex carries none of these attributes, so the
// layer's threads lock a Mutex and wait on a CondVar of this file instead.
#ifndef TAVLORIX_PLATFORM_THREAD_ANNOTATIONS_H_
#define TAVLORIX_PLATFORM_THREAD_ANNOTATIONS_H_

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define TAVLORIX_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define TAVLORIX_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) TAVLORIX_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY TAVLORIX_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) TAVLORIX_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) TAVLORIX_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) TAVLORIX_THREAD_ATTRIBUTE(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) TAVLORIX_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
#define REQUIRES(...) TAVLORIX_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) TAVLORIX_THREAD_ATTRIBUTE(requires_shared_capability(__VA_ARGS__))
#define ACQUIRE(...) TAVLORIX_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TAVLORIX_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) TAVLORIX_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) TAVLORIX_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) TAVLORIX_THREAD_ATTRIBUTE(assert_capability(x))
#define RETURN_CAPABILITY(x) TAVLORIX_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS TAVLORIX_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace tavlorix {

class CondVar;

// A std::mutex the analysis knows as a lock.
class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }
  // Tells the analysis that the caller holds the lock where it cannot see
  // that for itself (a function called back with it held).
  void AssertHeld() ASSERT_CAPABILITY(this) {}

 private:
  friend class CondVar;
  std::mutex mutex_;
};

// Holds a Mutex for its scope; Unlock and Lock let a stretch of the scope
// run without it.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~MutexLock() RELEASE() {
    if (held_) mutex_->Unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() RELEASE() {
    held_ = false;
    mutex_->Unlock();
  }
  void Lock() ACQUIRE() {
    mutex_->Lock();
    held_ = true;
  }

 private:
  Mutex* const mutex_;
  bool held_ = true;
};

// A condition variable, waited on with the Mutex that guards its condition
// held: the wait lets the lock go and has it again when it returns. It may
// wake for nothing, so it is waited on in a loop over the condition:
//   while (!ready_) wake_.Wait(&mutex_);
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  void Wait(Mutex* mutex) REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex->mutex_, std::adopt_lock);
    condition_.wait(lock);
    lock.release();
  }
  void Signal() { condition_.notify_one(); }
  void SignalAll() { condition_.notify_all(); }

 private:
  std::condition_variable condition_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_THREAD_ANNOTATIONS_H_
