// Writes a file's data out to the disk on a worker of the file system while
// the run goes on writing to it, so that the sync that must be waited for
// (before a replacement takes the place of its file) finds little left to do.
// Without a worker to run it, nothing is synced in the background and the
// caller makes the whole sync itself.
#ifndef TAVLORIX_PLATFORM_BACKGROUND_SYNC_H_
#define TAVLORIX_PLATFORM_BACKGROUND_SYNC_H_

#include <functional>
#include <memory>

#include "platform/posix/thread.h"
#include "platform/thread_annotations.h"

namespace tavlorix {

class BackgroundSync {
 public:
  // Runs job soon on a worker; false when there is none (the job is dropped).
  using Scheduler = std::function<bool(std::function<void()> job)>;

  // fd must stay open until Stop or the destruction. schedule may be empty.
  BackgroundSync(int fd, Scheduler schedule);
  ~BackgroundSync() { Stop(); }
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;

  // Asks for the data written so far to be synced soon; a request while a
  // sync is waiting for a worker or under way is served by it or the next.
  void Request();
  // Waits for a sync under way. Nothing is synced after it.
  void Stop();
  // Waits until every sync asked for so far has been made, then stops;
  // false when no worker took a request (the caller syncs).
  bool Finish();
  // The syncs made so far.
  int syncs();

 private:
  // Shared with the job handed to the worker, which may run after the
  // BackgroundSync is gone: it then finds stopping set and does nothing.
  struct State {
    explicit State(int file) : fd(file) {}
    const int fd;
    Mutex mutex;
    CondVar idle;  // no sync waiting for a worker or under way
    bool requested GUARDED_BY(mutex) = false;
    bool queued GUARDED_BY(mutex) = false;  // a job waits for a worker
    bool syncing GUARDED_BY(mutex) = false;
    bool stopping GUARDED_BY(mutex) = false;
    bool taken GUARDED_BY(mutex) = false;    // a worker took a job
    bool refused GUARDED_BY(mutex) = false;  // a request found no worker
    int syncs GUARDED_BY(mutex) = 0;
  };
  // The worker's job: syncs while requests come. A failed sync is not
  // reported: the final sync meets the same trouble.
  static void Serve(State& state);

  Scheduler schedule_;
  std::shared_ptr<State> state_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_BACKGROUND_SYNC_H_
