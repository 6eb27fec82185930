#include "platform/posix/thread.h"

#include <sched.h>
#include <signal.h>

#include <memory>
#include <utility>

namespace tavlorix {

namespace {

struct Launch {
  std::function<void()> body;
#ifdef CPU_SET
  cpu_set_t cores;  // the cores the starting thread may use, for the new one
  bool narrowed = false;
#endif
};

void* Run(void* arg) {
  std::unique_ptr<Launch> launch(static_cast<Launch*>(arg));
#ifdef CPU_SET
  if (launch->narrowed) {
    ::pthread_setaffinity_np(::pthread_self(), sizeof launch->cores, &launch->cores);
  }
#endif
  launch->body();
  return nullptr;
}

// Keeps the new thread off the starting thread's core, where the host can be
// told so; a host that cannot leaves it where it puts it.
void PlaceAway(pthread_attr_t* attr, Launch* launch) {
#ifdef CPU_SET
  int core = ::sched_getcpu();
  if (core < 0 || ::sched_getaffinity(0, sizeof launch->cores, &launch->cores) < 0) return;
  if (!CPU_ISSET(core, &launch->cores) || CPU_COUNT(&launch->cores) < 2) return;
  cpu_set_t others = launch->cores;
  CPU_CLR(core, &others);
  launch->narrowed = ::pthread_attr_setaffinity_np(attr, sizeof others, &others) == 0;
#else
  (void)attr;
  (void)launch;
#endif
}

}  // namespace

Thread::Thread(Thread&& other) noexcept
    : thread_(other.thread_), started_(std::exchange(other.started_, false)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    Join();
    thread_ = other.thread_;
    started_ = std::exchange(other.started_, false);
  }
  return *this;
}

bool Thread::Start(std::function<void()> body) {
  auto launch = std::make_unique<Launch>();
  launch->body = std::move(body);
  pthread_attr_t attr;
  if (::pthread_attr_init(&attr) != 0) return false;
  PlaceAway(&attr, launch.get());
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  int error = ::pthread_create(&thread_, &attr, Run, launch.get());
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::pthread_attr_destroy(&attr);
  if (error != 0) return false;
  launch.release();  // the thread owns it now
  started_ = true;
  return true;
}

void Thread::Join() {
  if (!started_) return;
  ::pthread_join(thread_, nullptr);
  started_ = false;
}

}  // namespace tavlorix
