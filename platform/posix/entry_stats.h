// What a listing shows of a directory's entries besides their names, asked
// of the host request by request while the rest of the directory is still
// being read (HostDirectory::ReadInRequests). Private to the POSIX layer.
//
// Threads: Add, Finish and Stop from the thread that reads the directory;
// StatWaiting from any, also after Finish or Stop (it then does nothing).
#ifndef TAVLORIX_PLATFORM_POSIX_ENTRY_STATS_H_
#define TAVLORIX_PLATFORM_POSIX_ENTRY_STATS_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/posix/directory_cache.h"
#include "platform/thread_annotations.h"

namespace tavlorix {

// All zero when the host cannot tell.
struct EntryStat {
  bool directory = false;
  std::uint64_t size = 0;
  std::time_t modified = 0;
  bool outside = false;  // a link out of a directory its links must stay in
};

class EntryStats {
 public:
  // What the host says of the entry of one host name (of d_type type); any
  // thread may call it until Finish or Stop has returned.
  using StatEntry = std::function<EntryStat(std::string_view host_name, unsigned char type)>;
  explicit EntryStats(StatEntry stat) : stat_(std::move(stat)) {}

  // The entries of one request are asked about in pieces of at most this
  // many, so that a directory read in one request still has its stats
  // asked for on several threads at once.
  static constexpr std::size_t kEntriesPerPiece = 64;
  // Adds the entries of one request; how many pieces they make.
  std::size_t Add(std::unique_ptr<HostRecords> records) EXCLUDES(mutex_);
  // Asks about the entries of one piece that waits; false when none does.
  bool StatWaiting() EXCLUDES(mutex_);
  // Once every request is added: asks about the pieces that still wait,
  // waits for the rest, and raises the first failure of one (no piece is
  // begun after it). The stats of all count entries, by their host order; a
  // hidden entry's (never listed) is all zero.
  std::vector<EntryStat> Finish(std::size_t count) EXCLUDES(mutex_);
  // Begins no more pieces, and waits for those under way.
  void Stop() EXCLUDES(mutex_);

 private:
  // Entries begin to end of one request's records. The records are let go
  // once all their pieces are asked about: the next request's may take
  // their memory.
  struct Piece {
    std::size_t first;  // the place of its first entry
    std::shared_ptr<const HostRecords> records;
    std::size_t begin;
    std::size_t end;
    std::vector<EntryStat> stats;  // written by the one that took it
  };
  void Stat(Piece& piece) const;
  void WaitForRunning() REQUIRES(mutex_);

  const StatEntry stat_;
  Mutex mutex_;
  CondVar done_;
  std::deque<Piece> pieces_ GUARDED_BY(mutex_);  // a deque: a Piece taken stays put
  std::size_t next_ GUARDED_BY(mutex_) = 0;      // the first not taken
  std::size_t running_ GUARDED_BY(mutex_) = 0;
  std::exception_ptr failure_ GUARDED_BY(mutex_);
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_POSIX_ENTRY_STATS_H_
