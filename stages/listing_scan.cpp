#include "stages/listing_scan.h"

#include <optional>

#include "common/error.h"
#include "common/text.h"

namespace tavlorix {
namespace {

constexpr std::uint16_t kUnit = 0x0003;
enum ListingScanStep : std::uint16_t {
  kOpenListing = 1,
  kOpenAreaList,
  kTestListingEnd,
  kReadListingLine,
  kBuildTicName,
  kOpenTicFile,
  kReadAreaLine,
  kWriteAreaLine,
  kCloseTicFile,
  kCloseListing,
  kCloseAreaList,
  kCloseChannel3,
  kReopenListing,
  kTestListingEndAgain,
  kReadListingLineAgain,
  kCloseListingAgain,
  kShowNothingToProcess,
};

// The inbound directory, a backslash, the name field (columns 1 to 8) and the
// extension field (columns 10 to 12), blanks kept: the file name resolution
// does not count blanks at the end of either part. Built in one piece: the
// run builds it twice for every TIC file. A text never grows past
// kMaxTextLength.
std::string TicFileName(const Run& run, std::string_view entry) {
  std::string_view base = entry.substr(0, 8);
  std::string_view ext = entry.substr(9, 3);
  std::size_t size = run.inbound.size() + 1 + base.size() + 1 + ext.size();
  if (size > kMaxTextLength) Raise(kIllegalFunctionCall);
  std::string name;
  name.reserve(size);
  name.append(run.inbound).append("\\").append(base).append(".").append(ext);
  return name;
}

// The TIC file as a sysop names it: the fields without their filling blanks.
std::string ShownTicName(const Run& run, std::string_view entry) {
  std::string base(entry.substr(0, 8));
  std::string ext(entry.substr(9, 3));
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return run.inbound + "\\" + base + "." + ext;
}

// The first line that begins with Area, in any letter case, and a blank or
// TAB, the TAB made a blank; none when the file has no such line. Tick
// processors write other lines first, and some end lines in LF alone. A file
// without any line fails at the first read, as a TIC file always has.
std::optional<std::string> KeywordAreaLine(Run& run) {
  std::string line = run.files.ReadAnyLine(3);
  for (;;) {
    if (line.size() > 4 && Upper(line.substr(0, 4)) == "AREA" &&
        (line[4] == ' ' || line[4] == '\t')) {
      line[4] = ' ';
      return line;
    }
    Step(run, {kUnit, kReadAreaLine});
    if (run.files.AtEnd(3)) return std::nullopt;
    line = run.files.ReadAnyLine(3);
  }
}

// Copies the area line of the TIC file of one entry, upper-cased, to the area list.
void CopyAreaLine(Run& run, std::string_view entry) {
  Step(run, {kUnit, kBuildTicName});
  std::string name = TicFileName(run, entry);
  Step(run, {kUnit, kOpenTicFile});
  run.files.Open(name, 3, Mode::kInput);
  Step(run, {kUnit, kReadAreaLine});
  std::optional<std::string> area;
  if (run.area_keyword) {
    area = KeywordAreaLine(run);
  } else {
    area = run.files.ReadLine(3);
  }
  ++run.report.tic_files;
  if (area) {
    Step(run, {kUnit, kWriteAreaLine});
    UpperInPlace(&*area);
    run.files.WriteLine(2, *area);
  } else {
    run.report.without_area.push_back(ShownTicName(run, entry));
  }
  Step(run, {kUnit, kCloseTicFile});
  run.files.Close(3);
}

// The TIC files that the listing names, in its order, read on a channel
// table of its own before the run opens the listing (so that closing it does
// not drop the run's lock on it); what cannot be read names nothing more.
std::vector<std::string> ListedTicFiles(Run& run) {
  std::vector<std::string> names;
  Files listing(run.host.files());
  try {
    listing.Open("TICINFO.DAT", 1, Mode::kInput);
    std::string line;
    while (!listing.AtEnd(1)) {
      listing.ReadLine(1, &line);
      if (IsTicEntry(line)) names.push_back(TicFileName(run, line));
    }
  } catch (const Error&) {
  }
  listing.CloseAll();
  return names;
}

void FirstPass(Run& run) {
  std::string line;
  for (;;) {
    Step(run, {kUnit, kTestListingEnd});
    if (run.files.AtEnd(1)) return;
    Step(run, {kUnit, kReadListingLine});
    run.files.ReadLine(1, &line);
    if (IsTicEntry(line)) CopyAreaLine(run, line);
  }
}

// Whether the listing names a TIC file; reads no further than the first one.
bool SecondPass(Run& run) {
  Step(run, {kUnit, kReopenListing});
  run.files.Open("TICINFO.DAT", 1, Mode::kInput);
  bool found = false;
  while (!found) {
    Step(run, {kUnit, kTestListingEndAgain});
    if (run.files.AtEnd(1)) break;
    Step(run, {kUnit, kReadListingLineAgain});
    found = IsTicEntry(run.files.ReadLine(1));
  }
  Step(run, {kUnit, kCloseListingAgain});
  run.files.Close(1);
  return found;
}

}  // namespace

bool IsTicEntry(std::string_view line) {
  return line.size() >= 12 && line.substr(8, 4) == " TIC";
}

bool ListingScan(Run& run) {
  Step(run, {kUnit, kOpenListing});
  // Of each TIC file the run reads the first line, which its first block holds.
  run.files.ExpectInput(ListedTicFiles(run), Files::kBufferSize, false);
  run.files.Open("TICINFO.DAT", 1, Mode::kInput);
  Step(run, {kUnit, kOpenAreaList});
  run.files.Open("TICAREA.DAT", 2, Mode::kOutput);
  FirstPass(run);
  Step(run, {kUnit, kCloseListing});
  run.files.Close(1);
  Step(run, {kUnit, kCloseAreaList});
  run.files.Close(2);
  Step(run, {kUnit, kCloseChannel3});
  run.files.Close(3);
  if (SecondPass(run)) return true;
  // 40 minus half the 31 characters, the exact half going to the even neighbour.
  Step(run, {kUnit, kShowNothingToProcess});
  run.console.ShowMessage(12, 24, "Nothing to Process at this time");
  run.report.nothing_to_process = true;
  return false;
}

}  // namespace tavlorix
