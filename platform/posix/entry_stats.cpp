#include "platform/posix/entry_stats.h"

#include <algorithm>
#include <utility>

namespace tavlorix {

void EntryStats::Add(std::unique_ptr<HostRecords> records) {
  MutexLock lock(&mutex_);
  std::size_t first = records->first();
  requests_.push_back(Request{first, std::move(records), {}});
}

// One that raises is a failure of them all, raised by Finish.
bool EntryStats::StatWaiting() {
  MutexLock lock(&mutex_);
  if (next_ >= requests_.size()) return false;
  Request& request = requests_[next_++];
  ++running_;
  lock.Unlock();
  std::exception_ptr failure;
  try {
    Stat(request);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.Lock();
  --running_;
  if (failure) {
    next_ = requests_.size();
    if (!failure_) failure_ = failure;
  }
  if (running_ == 0) done_.SignalAll();
  return true;
}

// A hidden entry is never listed.
void EntryStats::Stat(Request& request) const {
  const HostRecords& records = *request.records;
  request.stats.resize(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records.name(i)[0] == '.') continue;
    request.stats[i] = stat_(records.name(i), records.type(i));
  }
  request.records.reset();
}

void EntryStats::WaitForRunning() {
  while (running_ != 0) done_.Wait(&mutex_);
}

std::vector<EntryStat> EntryStats::Finish(std::size_t count) {
  while (StatWaiting()) {
  }
  MutexLock lock(&mutex_);
  WaitForRunning();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  std::vector<EntryStat> stats(count);
  for (const Request& request : requests_) {
    std::copy(request.stats.begin(), request.stats.end(),
              stats.begin() + static_cast<std::ptrdiff_t>(request.first));
  }
  return stats;
}

void EntryStats::Stop() {
  MutexLock lock(&mutex_);
  next_ = requests_.size();
  WaitForRunning();
}

}  // namespace tavlorix
