/*
 * Passes sync requests from the writing thread to at most one waiting worker job through a
 * mutex-guarded State, whose idle condition wakes Stop and Finish.
 */
#include "platform/posix/background_sync.h"

#include <unistd.h>

#include <utility>

namespace tavlorix {

BackgroundSync::BackgroundSync(int fd, Scheduler schedule)
    : schedule_(std::move(schedule)), state_(std::make_shared<State>(fd)) {}

void BackgroundSync::Request() {
  State& state = *state_;
  {
    MutexLock lock(&state.mutex);
    if (state.stopping) return;
    state.requested = true;
    if (state.queued || state.syncing) return;
    state.queued = true;
  }
  // Called without the mutex: Serve locks it, so a scheduler that runs the job at once would
  // deadlock.
  if (schedule_ && schedule_([shared = state_] { Serve(*shared); })) return;
  MutexLock lock(&state.mutex);
  state.queued = false;
  state.requested = false;
  state.refused = true;
  state.idle.SignalAll();
}

void BackgroundSync::Stop() {
  State& state = *state_;
  MutexLock lock(&state.mutex);
  state.stopping = true;
  while (state.syncing) state.idle.Wait(&state.mutex);
}

bool BackgroundSync::Finish() {
  State& state = *state_;
  MutexLock lock(&state.mutex);
  while (!state.stopping && (state.requested || state.queued || state.syncing)) {
    state.idle.Wait(&state.mutex);
  }
  state.stopping = true;
  // With no request at all, taken is still false, so the caller makes the whole sync.
  return state.taken && !state.refused;
}

int BackgroundSync::syncs() {
  MutexLock lock(&state_->mutex);
  return state_->syncs;
}

void BackgroundSync::Serve(State& state) {
  MutexLock lock(&state.mutex);
  state.queued = false;
  state.taken = true;
  while (state.requested && !state.stopping) {
    // Cleared before the sync, so a request made during fdatasync sets it again and brings another
    // round.
    state.requested = false;
    state.syncing = true;
    lock.Unlock();
    ::fdatasync(state.fd);
    lock.Lock();
    state.syncing = false;
    ++state.syncs;
  }
  state.idle.SignalAll();
}

}  // namespace tavlorix
