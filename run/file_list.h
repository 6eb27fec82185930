// The files this week's TIC files announce, kept from the listing scan, which
// reads them, to the matching stage, which writes them under their areas.
#ifndef TAVLORIX_RUN_FILE_LIST_H_
#define TAVLORIX_RUN_FILE_LIST_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace tavlorix {

// One announced file, as the bulletin shows it: every text upper-cased.
struct FileEntry {
  std::string_view area;  // the area item its TIC file's area line reads back as
  std::string_view key;   // the File name, which tells two arrivals of one file
  std::string_view name;  // the long name where the TIC file gives one, else key
  std::optional<std::uint64_t> size;
  std::string_view description;  // its lines, each ended by '\n'
  // When its TIC file last changed (HostFile::Modified): of two arrivals of
  // one file the later wins, and of two at one time the later in the
  // listing. 0 for all where the time does not count.
  std::int64_t modified = 0;
};

class FileList {
 public:
  FileList() = default;
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  // An entry of a TIC file later in the listing than every one added so far;
  // its texts are copied into the list.
  void Add(const FileEntry& entry);
  // Nothing added: the listing is scanned anew.
  void Clear();
  // Reserves space for the entries of that many TIC files.
  void Reserve(std::size_t entries);
  // Appends the lines of an entry in the bulletin, each ended by '\n'; called
  // from several threads at once.
  using LayOut = std::function<void(const FileEntry& entry, std::string* lines)>;
  // Keeps of the entries of one area and key the one of the latest time, of
  // those the one added last, as a second arrival replaces the file, and
  // lays out the lines of each area's entries together, by name, on the
  // threads of host (RunInParallel); with rows, their rows of the web page
  // as well, in the same order. Nothing is added after.
  void Sort(const LayOut& lay_out, Host& host, const LayOut& rows = nullptr);

  // The entries of one area item.
  struct AreaEntries {
    std::string_view lines;  // of every entry, by name; each ended by '\n'
    std::string_view rows;   // of every entry, in the same order; empty without rows
    std::size_t files = 0;
    std::uint64_t bytes = 0;  // of the sizes known
    std::size_t unknown = 0;  // entries without a size known
  };
  // None before Sort.
  AreaEntries Of(std::string_view area) const;
  // The entries added.
  std::size_t size() const { return entries_.size(); }

 private:
  // Where an entry goes. The areas are put in the order of their hashes,
  // which sorts numbers only: only the order within an area shows, and the
  // entries of one hash are mostly those of one area. Hashed as they come,
  // while their texts are at hand.
  struct Order {
    std::uint64_t area_hash;
    std::uint32_t index;  // the entry's place in the order they were added
  };
  // The entries of the areas whose hashes fall in one share, sorted and laid
  // out by one thread.
  struct Share {
    // Where one area's lines and rows lie in the share's, and its totals.
    struct AreaSpan {
      std::string_view area;
      std::uint64_t hash = 0;  // of area
      std::size_t first = 0;   // of its lines in lines
      std::size_t size = 0;
      std::size_t first_row = 0;  // of its rows in rows
      std::size_t rows_size = 0;
      std::size_t files = 0;
      std::uint64_t bytes = 0;
      std::size_t unknown = 0;
    };
    std::string lines;
    std::string rows;
    std::vector<AreaSpan> areas;
  };
  using Orders = std::vector<Order>::iterator;
  // An entry as stored: its texts one after the other in blocks_, area, key,
  // the name where it is not the key, and the description. Under half a
  // FileEntry: the memory of tens of thousands costs the run its first
  // touch of every page.
  struct PackedEntry {
    const char* text;
    std::uint32_t area;
    std::uint32_t key;
    std::uint32_t name;  // 0: the key
    std::uint32_t description;
    std::uint64_t size;  // kNoSize when unknown
    std::int64_t modified;
    FileEntry View() const;
  };
  static constexpr std::uint64_t kNoSize = ~std::uint64_t{0};

  // Space for bytes that stays where it is while the list lives: tens of
  // thousands of entries take a few blocks, not a heap block each.
  char* Allocate(std::size_t bytes);
  // The entries in shares, a share's together: share k from
  // (*starts)[k] to (*starts)[k + 1].
  std::vector<Order> InShares(std::size_t shares, std::vector<std::size_t>* starts) const;
  // Sorts the entries of one share and lays them out.
  void SortShare(Orders first, Orders last, const LayOut& lay_out, const LayOut& rows,
                 Share* share) const;
  // The entries to write of those of one hash, in their order.
  void KeptOf(Orders first, Orders last, std::vector<FileEntry>* kept) const;

  static constexpr std::size_t kBlockBytes = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // the free end of the last block
  std::size_t free_bytes_ = 0;
  std::vector<PackedEntry> entries_;
  std::vector<Order> order_;
  // Once sorted: the lines of the entries kept, each share's in one string,
  // those of each area together and in the order they are written, so that
  // writing an area reads one run of bytes.
  std::vector<std::string> lines_;
  std::vector<std::string> rows_;
  // The areas with entries kept, and an index of them by their hashes: open
  // addressing, at most half full, 0 a free slot and k + 1 the area at
  // place k. A search reads a slot and one area, where a node of a hash map
  // and its text were a cache miss each.
  struct KnownArea {
    std::uint64_t hash;
    std::string_view area;  // into the entries' texts
    AreaEntries entries;
  };
  // The slot of area, whose hash this is: the one that holds it, or the free
  // one where it would go.
  std::size_t SlotOf(std::string_view area, std::uint64_t hash) const;
  std::vector<KnownArea> areas_;
  std::vector<std::uint32_t> area_slots_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_RUN_FILE_LIST_H_
