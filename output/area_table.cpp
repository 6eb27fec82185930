/*
 * Answers a search from an index of the records already read, and reads further into the file only
 * when the index lacks the item. Find drives ReadRecord, which adds to records_ and first_ until
 * the end of the file or a call of Fail sets stopped_; from then on nothing more is read.
 */
#include "output/area_table.h"

#include "common/text.h"

namespace tavlorix {

AreaTable::AreaTable(FileSystem& fs) : files_(fs) {}

AreaTable::~AreaTable() {
  files_.CloseAll();
}

AreaTable::Search AreaTable::Find(const std::string& item) {
  auto known = first_.find(item);
  if (known != first_.end()) return Answer(known->second);
  while (ReadRecord()) {
    if (records_.back().key == item) return Answer(records_.size() - 1);
  }
  Search search;
  search.records = records_.size();
  if (failure_) {
    search.failure = &*failure_;
    search.failed_read = failed_read_;
  }
  return search;
}

AreaTable::Search AreaTable::Answer(std::size_t index) const {
  Search search;
  search.records = index + 1;
  // Points into records_, so it holds only until a later Find reads more records and the vector
  // grows.
  search.match = &records_[index];
  return search;
}

bool AreaTable::ReadRecord() {
  if (stopped_) return false;
  try {
    if (!opened_) {
      files_.Open("TAVLORIX.DAT", 1, Mode::kInput);
      opened_ = true;
    }
    if (files_.AtEnd(1)) {
      stopped_ = true;
      files_.Close(1);
      return false;
    }
  } catch (const Error& error) {
    Fail(error, kEndTest);
    return false;
  }
  Record record;
  for (Read read : {kKey, kHeading, kBlock}) {
    std::string field = ReadField(read);
    if (stopped_) return false;
    (read == kKey ? record.key : read == kHeading ? record.heading : record.block) = field;
  }
  // Comes before the push_back, while records_.size() is still this record's index; emplace keeps
  // the earlier index when a key repeats.
  first_.emplace(record.key, records_.size());
  records_.push_back(std::move(record));
  return true;
}

std::string AreaTable::ReadField(Read read) {
  try {
    return Upper(files_.ReadField(1));
  } catch (const Error& error) {
    Fail(error, read);
    return std::string();
  }
}

void AreaTable::Fail(const Error& error, Read read) {
  failure_ = error;
  failed_read_ = read;
  stopped_ = true;
  files_.CloseAll();
}

}  // namespace tavlorix
