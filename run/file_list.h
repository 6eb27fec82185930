// The files this week's TIC files announce, kept from the listing scan, which
// reads them, to the matching stage, which writes them under their areas.
#ifndef TAVLORIX_RUN_FILE_LIST_H_
#define TAVLORIX_RUN_FILE_LIST_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavlorix {

// One announced file, as the bulletin shows it: every text upper-cased.
struct FileEntry {
  std::string area;  // the area item its TIC file's area line reads back as
  std::string key;   // the File name, which tells two arrivals of one file
  std::string name;  // the long name where the TIC file gives one, else key
  std::optional<std::uint64_t> size;
  std::vector<std::string> description;
};

class FileList {
 public:
  // An entry of a TIC file later in the listing than every one added so far.
  void Add(FileEntry entry) { entries_.push_back(std::move(entry)); }
  // Keeps of the entries of one area and key the one added last, as a
  // second arrival replaces the file, and puts them in the order they are
  // written: the entries of an area together, by name. Nothing is added
  // after.
  void Sort();
  // The entries of an area item, by name; valid until the list changes.
  // None before Sort.
  std::span<const FileEntry> Of(std::string_view area) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<FileEntry> entries_;
  std::vector<std::uint64_t> hashes_;  // of each entry's area, once sorted
};

}  // namespace tavlorix

#endif  // TAVLORIX_RUN_FILE_LIST_H_
