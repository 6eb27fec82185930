#include "driver/failure_line.h"

#include <cstdint>

#include "common/text.h"

namespace tavlorix {
namespace {

// The steps first to last of a unit, and what they do. with_item: the steps
// of one area item of the matching stage, which name the item.
struct Activity {
  std::uint16_t unit;
  std::uint16_t first;
  // Inclusive, like first. 0xFFFF is the largest step the type holds, so such a row covers the
  // rest of its unit.
  std::uint16_t last;
  const char* text;
  bool with_item;
};

constexpr Activity kActivities[] = {
    {0x0001, 1, 0xFFFF, "drawing the title banner", false},
    {0x0002, 1, 1, "opening the configuration file", false},
    {0x0002, 2, 2, "reading the inbound directory from the configuration file", false},
    {0x0002, 3, 3, "reading the output file name from the configuration file", false},
    {0x0002, 4, 4, "closing the configuration file", false},
    {0x0002, 5, 5, "clearing the screen", false},
    {0x0002, 6, 7, "building the listing command", false},
    {0x0002, 8, 8, "listing the inbound directory", false},
    {0x0002, 9, 9, "looking for the inbound directory", false},
    {0x0003, 1, 1, "opening the listing", false},
    {0x0003, 2, 2, "creating the area list", false},
    {0x0003, 3, 5, "reading the listing", false},
    {0x0003, 6, 6, "opening a TIC file", false},
    {0x0003, 7, 7, "reading the area line of a TIC file", false},
    {0x0003, 8, 8, "writing the area list", false},
    {0x0003, 9, 9, "closing a TIC file", false},
    {0x0003, 10, 12, "closing the listing and the area list", false},
    {0x0003, 13, 16, "reading the listing again", false},
    {0x0003, 17, 17, "showing that there is nothing to process", false},
    {0x0004, 1, 8, "counting the area lines", false},
    {0x0004, 9, 14, "reading the area lines", false},
    {0x0004, 15, 15, "sorting the area lines", false},
    {0x0004, 16, 19, "writing the sorted area lines", false},
    {0x0004, 20, 0xFFFF, "removing repeated area lines", false},
    {0x0005, 1, 2, "closing the area lists", false},
    {0x0005, 3, 3, "opening the output file", false},
    {0x0005, 4, 4, "opening the header template", false},
    {0x0005, 5, 7, "copying the header template", false},
    {0x0005, 8, 8, "closing the header template", false},
    {0x0005, 9, 9, "opening the area list", false},
    {0x0005, 10, 10, "writing that no file arrived this week", false},
    {0x0006, 1, 2, "reading the area list", false},
    {0x0006, 3, 10, "searching the area table for", true},
    {0x0006, 11, 11, "showing the match of", true},
    {0x0006, 12, 12, "writing the heading of", true},
    {0x0006, 13, 17, "copying the block file of", true},
    {0x0006, 18, 18, "writing the file entries of", true},
    {0x0007, 1, 5, "closing the files", false},
    {0x0007, 6, 7, "deleting the temporary files", false},
    {0x0007, 8, 0xFFFF, "ending the run", false},
    {0x0008, 1, 1, "putting the bulletin in place", false},
};

// A name as the listing columns build it ("IN\\X       .TIC") without the
// blanks that fill up its parts, which do not belong to the name.
std::string WithoutFilling(std::string_view name) {
  std::string tidy;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ' ') {
      // The end of the run of blanks decides: blanks before a dot, a separator or the end are
      // filling, while those before another character are kept, so "MY FILE.TXT" stays whole.
      std::size_t next = name.find_first_not_of(' ', i);
      if (next == std::string_view::npos || name[next] == '.' || name[next] == '\\' ||
          name[next] == '/') {
        // One short of the next character, because the loop adds one. In "ABC     .TIC" the blanks
        // start at 3 and the dot is at 8, so i becomes 7 and the dot is handled next.
        i = (next == std::string_view::npos ? name.size() : next) - 1;
        continue;
      }
    }
    tidy.push_back(name[i]);
  }
  return tidy;
}

}  // namespace

// Another process holds a lock only while it runs, and a host calls a full
// disk and a file grown past its limit by different names.
std::string ReasonOf(const Error& error) {
  const std::string& reason = error.detail().reason;
  if (error.number() == kPermissionDenied) {
    return "locked by another process (another run in this directory?)";
  }
  if (error.number() == kDiskFull) {
    return reason.empty() ? std::string(error.what())
                          : std::string(error.what()) + " (" + reason + ")";
  }
  return reason.empty() ? error.what() : reason;
}

std::string Doing(Place place, std::string_view item) {
  for (const Activity& activity : kActivities) {
    if (activity.unit != place.unit || place.step < activity.first || place.step > activity.last) {
      continue;
    }
    std::string text = activity.text;
    // An empty item gets words of its own, or the phrase would break off after "for" or "of".
    if (activity.with_item) text.append(" ").append(item.empty() ? "an empty area item" : item);
    return text;
  }
  // Reached when no row covers the place, such as unit 0.
  return "running";
}

namespace {

// What the run was doing, the file, and what went wrong.
std::string Described(const Error& error, std::string_view item) {
  const ErrorDetail& detail = error.detail();
  std::string text = Doing(error.place(), item);
  std::string name = WithoutFilling(detail.dos_name);
  if (!name.empty()) text += ": " + name;
  if (!detail.host_path.empty()) text += " (" + detail.host_path + ")";
  if (detail.line > 0) text += ", line " + std::to_string(detail.line);
  return ShownText(text + ": " + ReasonOf(error));
}

}  // namespace

std::string FailureLine(const Error& error, std::string_view item) {
  return "tavlorix: " + Described(error, item) + "\n";
}

std::string FailureLine(Failure first, Failure last) {
  std::string cause = Described(first.error, first.item);
  std::string end = Described(last.error, last.item);
  // The same failure twice is said once.
  if (cause == end) return "tavlorix: " + end + "\n";
  return "tavlorix: " + cause + "; going back once to the sort, the run then failed " +
         Described(last.error, last.item) + "\n";
}

}  // namespace tavlorix
