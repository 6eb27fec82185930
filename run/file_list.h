// The files this week's TIC files announce, kept from the listing scan, which
// reads them, to the matching stage, which writes them under their areas.
#ifndef TAVLORIX_RUN_FILE_LIST_H_
#define TAVLORIX_RUN_FILE_LIST_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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
  // An entry of a TIC file later in the listing than every one added so far:
  // it replaces the entry of the same area and key, as a second arrival
  // replaces the file.
  void Add(FileEntry entry);
  // Puts the entries in the order they are written: by area, then by name.
  // Nothing is added after.
  void Sort();
  // The entries of an area item, by name; valid until the list changes.
  std::span<const FileEntry> Of(std::string_view area) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<FileEntry> entries_;
  // Area and key, a NUL between them (no line read holds one), to the
  // entry's place; dropped by Sort.
  std::unordered_map<std::string, std::size_t> places_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_RUN_FILE_LIST_H_
