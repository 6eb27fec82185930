// The area table TAVLORIX.DAT, read once and only as far as the searches need.
#ifndef TAVLORIX_STAGES_AREA_TABLE_H_
#define TAVLORIX_STAGES_AREA_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "textfile/channel_table.h"

namespace tavlorix {

// A search from the first record for an area item ends at the first record
// whose key equals the item, at the end of the table, or at the failure that
// stops reading it (a record that runs out of fields, for instance). The table
// remembers the records read and where and how reading stopped, so a search
// is answered without reading the table again: the answer is the one that
// reading the table afresh from its first record gives, as long as the file
// does not change during the run. A search without a match reads as far as
// the table can be read, so every such search gives the same answer.
//
// The records read take little more memory than their fields' bytes: the
// fields lie end to end in blocks of bytes, each record is a start and three
// lengths, and the index from a key to its first record holds record numbers.
class AreaTable {
 public:
  // The three fields of a record, upper-cased. They point into the table and
  // stay valid as long as it.
  struct AreaRecord {
    std::string_view key;
    std::string_view heading;
    std::string_view block;
  };

  // The reads of one record: its end test, then its three fields.
  enum Read { kEndTest = 0, kKey, kHeading, kBlock };

  struct Search {
    // Records read whole by the search, the matching one included.
    std::size_t records = 0;
    std::optional<AreaRecord> match;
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

  Search Find(std::string_view item);
  // The answer of a search whose match is record index (counted from 0),
  // once Find has read that record: what Find answers for its key.
  Search Answer(std::size_t index) const;

 private:
  // Where a record's fields lie: key, heading and block follow each other
  // from start, an offset into the blocks of bytes taken as one sequence.
  // A field holds at most a line's 32766 bytes.
  struct Span {
    std::uint64_t start;
    std::uint16_t key;
    std::uint16_t heading;
    std::uint16_t block;
    // Bits of the key's hash: a search passes over most other keys without
    // reading their bytes. It fills what the record would leave unused.
    std::uint16_t tag;
  };

  // Reads one more record; false once reading has stopped.
  bool ReadRecord();
  // One field, upper-cased, into *field; false when its read failed.
  bool ReadField(Read read, std::string* field);
  void Fail(const Error& error, Read read);

  // Stores the fields of a record read whole, and indexes its key when no
  // earlier record has it.
  void Store(const std::string& key, const std::string& heading, const std::string& block);
  char* Reserve(std::size_t size);
  AreaRecord RecordAt(std::size_t index) const;
  // The slot of key, whose hash this is, in the index: the one that holds
  // its first record, or the free one where it would go.
  std::size_t Slot(std::string_view key, std::uint64_t hash) const;
  // Whether record index has this key, whose hash has this tag.
  bool IsKey(std::size_t index, std::uint16_t tag, std::string_view key) const;
  // The bits of a hash that a record keeps: the top ones, as the index's
  // slots are taken from the ones below them.
  static std::uint16_t Tag(std::uint64_t hash) { return static_cast<std::uint16_t>(hash >> 48); }
  void GrowIndex();

  ChannelTable files_;
  bool opened_ = false;
  bool stopped_ = false;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;  // bytes taken in the last block
  std::vector<Span> records_;
  // Open addressing: 1 + the number of a key's first record, 0 for a free
  // slot; a power of two in size, never more than half full.
  std::vector<std::uint32_t> index_;
  std::size_t keys_ = 0;
  std::optional<Error> failure_;
  Read failed_read_ = kEndTest;
  // The fields of the record being read, their memory reused from one record
  // to the next.
  std::string key_;
  std::string heading_;
  std::string block_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_AREA_TABLE_H_
