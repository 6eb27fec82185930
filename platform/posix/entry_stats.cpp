/*
 * Cuts each request's entries into pieces and lets several threads ask the host about them. A
 * thread takes a piece by advancing next_ under the mutex, asks without the lock, and is counted
 * in running_ meanwhile. A failure or Stop moves next_ to the end, so that no waiting piece is
 * begun.
 */
#include "platform/posix/entry_stats.h"

#include <algorithm>
#include <utility>

namespace tavlorix {

std::size_t EntryStats::Add(std::unique_ptr<HostRecords> records) {
  std::shared_ptr<const HostRecords> shared(std::move(records));
  std::size_t count = shared->size();
  std::size_t pieces = 0;
  MutexLock lock(&mutex_);
  // 150 entries make the pieces [0, 64), [64, 128) and [128, 150); a request without entries makes
  // none.
  for (std::size_t begin = 0; begin < count; begin += kEntriesPerPiece, ++pieces) {
    std::size_t end = std::min(count, begin + kEntriesPerPiece);
    pieces_.push_back(Piece{shared->first() + begin, shared, begin, end, {}});
  }
  return pieces;
}

// One that raises is a failure of them all, raised by Finish.
bool EntryStats::StatWaiting() {
  MutexLock lock(&mutex_);
  if (next_ >= pieces_.size()) return false;
  Piece& piece = pieces_[next_++];
  ++running_;
  lock.Unlock();
  std::exception_ptr failure;
  try {
    Stat(piece);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.Lock();
  --running_;
  if (failure) {
    next_ = pieces_.size();
    if (!failure_) failure_ = failure;
  }
  if (running_ == 0) done_.SignalAll();
  return true;
}

// A hidden entry is never listed.
void EntryStats::Stat(Piece& piece) const {
  const HostRecords& records = *piece.records;
  // Sized before asking, so that a skipped entry keeps its all-zero stat.
  piece.stats.resize(piece.end - piece.begin);
  for (std::size_t i = piece.begin; i < piece.end; ++i) {
    if (records.name(i)[0] == '.') continue;
    piece.stats[i - piece.begin] = stat_(records.name(i), records.type(i));
  }
  piece.records.reset();
}

void EntryStats::WaitForRunning() {
  while (running_ != 0) done_.Wait(&mutex_);
}

std::vector<EntryStat> EntryStats::Finish(std::size_t count) {
  // The caller takes pieces too, so this ends even when no other thread has begun one.
  while (StatWaiting()) {
  }
  MutexLock lock(&mutex_);
  WaitForRunning();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  std::vector<EntryStat> stats(count);
  for (const Piece& piece : pieces_) {
    // count must reach the last piece's end, as the copy checks no bound.
    std::copy(piece.stats.begin(), piece.stats.end(),
              stats.begin() + static_cast<std::ptrdiff_t>(piece.first));
  }
  return stats;
}

void EntryStats::Stop() {
  MutexLock lock(&mutex_);
  next_ = pieces_.size();
  WaitForRunning();
}

}  // namespace tavlorix
