// The area table's matches for the areas to come, found before the matching
// stage reaches them, so that the file layer reads their block files ahead.
#ifndef TAVLORIX_STAGES_UPCOMING_MATCHES_H_
#define TAVLORIX_STAGES_UPCOMING_MATCHES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stages/area_table.h"

namespace tavlorix {

// The table's answers for the items to come, in the order the area list
// gives them: the area array's lines upper-cased, without repeats. An item's
// answer is the same at any search, so one found early stands for the search
// of the item it was found for. A line that is not read back as one item,
// itself, is passed over: its items are searched when they come.
class UpcomingMatches {
 public:
  // Searches table for every item of areas, a sorted area array that
  // outlives this object, and keeps the answers; returns the block files of
  // the matches in the order their items come.
  std::vector<std::string> Foresee(const std::vector<std::string>& areas, AreaTable& table);
  // The answer found for item, when it is the next one foreseen; nothing
  // otherwise, and then the next one foreseen stays next.
  std::optional<AreaTable::Search> Take(const std::string& item, const AreaTable& table);

 private:
  void Add(const std::string& line, const AreaTable::Search& answer);

  struct Item {
    const std::string* line;  // a line of the area array
    std::uint32_t match;      // 1 + the number of the matching record, 0 for none
  };
  std::vector<Item> items_;
  std::size_t next_ = 0;
  // Every search without a match answers alike.
  AreaTable::Search unmatched_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_UPCOMING_MATCHES_H_
