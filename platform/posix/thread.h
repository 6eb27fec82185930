// A thread of the host layer's own, started to run at once: a host that puts
// a new thread on the core of the thread that starts it lets it wait there
// for milliseconds while that thread stays busy, so it is started on another
// core and may run on any once it runs.
#ifndef TAVLORIX_PLATFORM_THREAD_H_
#define TAVLORIX_PLATFORM_THREAD_H_

#include <pthread.h>

#include <functional>

namespace tavlorix {

class Thread {
 public:
  Thread() = default;
  // Joins a thread still running.
  ~Thread() { Join(); }
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs body on a new thread with every signal blocked, so that a key's
  // signal still reaches the run's thread; false when the host has no thread
  // to give (nothing runs then). Once only.
  bool Start(std::function<void()> body);
  bool joinable() const { return started_; }
  // Waits for the thread to end; nothing when none runs.
  void Join();

 private:
  pthread_t thread_{};
  bool started_ = false;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_THREAD_H_
