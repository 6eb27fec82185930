// Writes a file's data out to the disk on a thread of its own while the run
// goes on writing to it, so that the sync that must be waited for (before a
// replacement takes the place of its file) finds little left to do.
#ifndef TAVLORIX_PLATFORM_BACKGROUND_SYNC_H_
#define TAVLORIX_PLATFORM_BACKGROUND_SYNC_H_

#include "platform/thread.h"
#include "platform/thread_annotations.h"

namespace tavlorix {

class BackgroundSync {
 public:
  // fd must stay open until Stop or the destruction.
  explicit BackgroundSync(int fd) : fd_(fd) {}
  ~BackgroundSync() { Stop(); }
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;

  // Asks for the data written so far to be synced soon. The first request
  // starts the thread, with every signal blocked; a request while a sync is
  // under way is served by the next one.
  void Request();
  // Waits for a sync under way and ends the thread. Nothing is synced after it.
  void Stop();
  // Waits until every sync asked for so far has been made, then ends the
  // thread; false when there is no thread to make them (the caller syncs).
  bool Finish();
  // The syncs made so far.
  int syncs();

 private:
  void Work();

  const int fd_;
  Thread thread_;  // started and joined by the owner's thread alone
  Mutex mutex_;
  CondVar wake_;
  CondVar idle_;  // no sync asked for or under way
  bool requested_ GUARDED_BY(mutex_) = false;
  bool syncing_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  int syncs_ GUARDED_BY(mutex_) = 0;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_BACKGROUND_SYNC_H_
