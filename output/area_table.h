// The area table TAVLORIX.DAT, read once and only as far as the searches need.
#ifndef TAVLORIX_OUTPUT_AREA_TABLE_H_
#define TAVLORIX_OUTPUT_AREA_TABLE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/error.h"
#include "textfile/files.h"

namespace tavlorix {

// A search from the first record for an area item ends at the first record
// whose key equals the item, at the end of the table, or at the failure that
// stops reading it (a record that runs out of fields, for instance). The table
// remembers the records read and where and how reading stopped, so a search
// is answered without reading the table again: the answer is the one that
// reading the table afresh from its first record gives, as long as the file
// does not change during the run.
class AreaTable {
 public:
  struct Record {
    std::string key;  // the three fields, upper-cased
    std::string heading;
    std::string block;
  };

  // The reads of one record: its end test, then its three fields.
  enum Read { kEndTest = 0, kKey, kHeading, kBlock };

  struct Search {
    // Records read whole by the search, the matching one included.
    std::size_t records = 0;
    const Record* match = nullptr;
    // Set when the search reaches the failure: the error and the read it arose in.
    const Error* failure = nullptr;
    Read failed_read = kEndTest;
  };

  // The table is read through a channel table of its own over *fs, which
  // must outlive it.
  explicit AreaTable(FileSystem& fs);
  AreaTable(const AreaTable&) = delete;
  AreaTable& operator=(const AreaTable&) = delete;
  ~AreaTable();

  Search Find(const std::string& item);

 private:
  // Reads one more record; false once reading has stopped.
  bool ReadRecord();
  std::string ReadField(Read read);
  void Fail(const Error& error, Read read);
  Search Answer(std::size_t index) const;

  Files files_;
  bool opened_ = false;
  bool stopped_ = false;
  std::vector<Record> records_;
  std::unordered_map<std::string, std::size_t> first_;  // key -> its first record
  std::optional<Error> failure_;
  Read failed_read_ = kEndTest;
};

}  // namespace tavlorix

#endif  // TAVLORIX_OUTPUT_AREA_TABLE_H_
