#include "platform/background_sync.h"

#include <unistd.h>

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
  // Without the thread the final sync does it all.
  thread_.Start([this] { Work(); });
}

void BackgroundSync::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.Join();
}

bool BackgroundSync::Finish() {
  if (!thread_.joinable()) return false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !requested_ && !syncing_; });
  }
  Stop();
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
    requested_ = false;
    syncing_ = true;
    lock.unlock();
    ::fdatasync(fd_);
    lock.lock();
    syncing_ = false;
    ++syncs_;
    if (!requested_) idle_.notify_all();
  }
}

}  // namespace tavlorix
