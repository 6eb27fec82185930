#include "platform/background_sync.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <system_error>

namespace tavlorix {

void BackgroundSync::Request() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    requested_ = true;
  }
  if (thread_.joinable()) {
    wake_.notify_one();
    return;
  }
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    thread_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
    // Without the thread the final sync does it all.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void BackgroundSync::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

bool BackgroundSync::WaitForSyncs() {
  if (!thread_.joinable()) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return !requested_ && !syncing_; });
  return true;
}

int BackgroundSync::syncs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return syncs_;
}

// A failed sync is not reported: the final sync meets the same trouble.
void BackgroundSync::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return requested_ || stopping_; });
    if (stopping_) return;
    Sync(lock);
  }
}

void BackgroundSync::Sync(std::unique_lock<std::mutex>& lock) {
  requested_ = false;
  syncing_ = true;
  lock.unlock();
  ::fdatasync(fd_);
  lock.lock();
  syncing_ = false;
  ++syncs_;
  if (!requested_) idle_.notify_all();
}

}  // namespace tavlorix
