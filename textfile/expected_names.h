// The names of the channel table's last hint, each resolved with the hint and
// found again by the name the run gives when it opens it.
#ifndef TAVLORIX_TEXTFILE_EXPECTED_NAMES_H_
#define TAVLORIX_TEXTFILE_EXPECTED_NAMES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/host.h"

namespace tavlorix {

class ExpectedNames {
 public:
  // Resolves names in fs's current directory, on host's threads (none: on
  // the caller's), and keeps each name that resolves and means a file no
  // name before it means. Raises std::bad_alloc, and then holds nothing.
  void Reset(FileSystem& fs, std::vector<std::string> names, Host* host = nullptr);
  void Clear();
  // The full names kept, in the order of the hint, for FileSystem::ExpectInput.
  const std::vector<FullName>& full_names() const { return full_; }
  // Moves the full name of name and its text into *full and *text when name
  // was kept and not taken yet; otherwise false.
  bool Take(std::string_view name, FullName* full, std::string* text);

 private:
  // Empties the text of every name that means the file of a name before it.
  void DropRepeats();
  // Whether the texts that are not empty come in ascending order, as those
  // of a listing do: then none repeats.
  bool Ascending() const;
  // Leaves out the names whose text is empty and indexes the others by name.
  void Keep();
  // The place of name in names_, or names_'s size when it holds no such name.
  std::size_t PlaceOf(std::string_view name) const;
  // The slot of name in index_: the one that holds it, or the free one
  // where the search for it ends.
  std::size_t SlotOf(std::string_view name) const;

  std::vector<std::string> names_;  // as the run gave them
  std::vector<std::string> texts_;  // of their full names, one for one; empty once taken
  std::vector<FullName> full_;      // of names_, one for one
  // The names by their places, open addressing at most half full: 0 is a
  // free slot, k + 1 the name at place k.
  std::vector<std::uint32_t> index_;
  // The place after the name taken last: the run opens the names of a hint
  // in its order, so an open is most often that name's.
  std::size_t next_ = 0;
};

}  // namespace tavlorix

#endif  // TAVLORIX_TEXTFILE_EXPECTED_NAMES_H_
