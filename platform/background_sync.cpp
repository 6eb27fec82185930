#include "platform/background_sync.h"

#include <unistd.h>

namespace tavlorix {

void BackgroundSync::Request() {
  {
    MutexLock lock(&mutex_);
    if (stopping_) return;
    requested_ = true;
  }
  if (thread_.joinable()) {
    wake_.Signal();
    return;
  }
  // Without the thread the final sync does it all.
  thread_.Start([this] { Work(); });
}

void BackgroundSync::Stop() {
  {
    MutexLock lock(&mutex_);
    stopping_ = true;
  }
  wake_.Signal();
  thread_.Join();
}

bool BackgroundSync::Finish() {
  if (!thread_.joinable()) return false;
  {
    MutexLock lock(&mutex_);
    while (requested_ || syncing_) idle_.Wait(&mutex_);
  }
  Stop();
  return true;
}

int BackgroundSync::syncs() {
  MutexLock lock(&mutex_);
  return syncs_;
}

// A failed sync is not reported: the final sync meets the same trouble.
void BackgroundSync::Work() {
  MutexLock lock(&mutex_);
  for (;;) {
    while (!requested_ && !stopping_) wake_.Wait(&mutex_);
    if (stopping_) return;
    requested_ = false;
    syncing_ = true;
    lock.Unlock();
    ::fdatasync(fd_);
    lock.Lock();
    syncing_ = false;
    ++syncs_;
    if (!requested_) idle_.SignalAll();
  }
}

}  // namespace tavlorix
