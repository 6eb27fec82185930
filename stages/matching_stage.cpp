#include "stages/matching_stage.h"

#include <utility>

#include "common/text.h"
#include "stages/entry_lines.h"
#include "stages/upcoming_matches.h"

// The area table is searched from its first record for every area item. Read
// afresh each time, a run of a few hundred areas would read TAVLORIX.DAT a few
// hundred times, so it is read once, through a channel table of its own
// (AreaTable), and only as far as the searches so far needed. The table
// remembers the records read, the first record of every key, and where and
// how reading stopped: at the end, or at the error of one read, and which
// read. Every search still makes the steps that reading would make, at the
// same places: channel 3 is closed before and after it (TAVLORIX.DAT is
// opened on it at the first search only); the records read whole come back as
// one stop check and one "Searching for a match!" per record, the screen
// ending as after one showing and the printer copy getting each; a failure is
// raised again at the read that met it. The user cannot tell this from reading
// the table afresh: the file does not change during a run; the screen, the
// printer copy, the output and the failure place come out the same; and the
// stop checks of the replayed steps would follow each other with nothing read
// in between, so they are made as one and a key pressed meanwhile is taken
// there.

namespace tavlorix {
namespace {

constexpr std::uint16_t kUnit = 0x0006;
// Block files are read ahead whole up to this size.
constexpr std::size_t kBlockBytes = 64 * 1024;
enum MatchingStep : std::uint16_t {
  kTestAreaTextEnd = 1,
  kReadAreaItem,
  kCloseTableBefore,
  kOpenTable,
  kTestTableEnd,
  kShowSearching,
  kReadKey,
  kReadHeading,
  kReadBlockName,
  kCloseTableAfter,
  kShowWriting,
  kWriteHeading,
  kOpenBlock,
  kTestBlockEnd,
  kReadBlockLine,
  kWriteBlockLine,
  kCloseBlock,
  kWriteEntryLine,
};

// The steps of the records read whole, as the paragraph above says.
void ReplayRecords(Run& run, std::size_t records) {
  if (records == 0) return;
  Step(run, {kUnit, kTestTableEnd});
  run.console.ShowMessage(12, 30, "Searching for a match!", records);
}

// The steps of the record at which reading the table stopped with a failure,
// up to the read that raised it.
[[noreturn]] void ReplayFailure(Run& run, const AreaTable::Search& found) {
  Step(run, {kUnit, kTestTableEnd});
  if (found.failed_read == AreaTable::kEndTest) throw *found.failure;
  Step(run, {kUnit, kShowSearching});
  run.console.ShowMessage(12, 30, "Searching for a match!");
  const MatchingStep reads[] = {kReadKey, kReadHeading, kReadBlockName};
  for (int read = AreaTable::kKey; read <= found.failed_read; ++read) {
    Step(run, {kUnit, reads[read - 1]});
  }
  throw *found.failure;
}

// The first record whose key equals the item is its match, or there is none.
// The table is searched unless the upcoming matches hold the item's answer.
std::optional<AreaTable::AreaRecord> Search(Run& run, MatchingState& matching,
                                            UpcomingMatches& upcoming) {
  // Once the area table has been opened and is held in memory, channel 3 is
  // not opened again: every later search reads nothing from it.
  Step(run, {kUnit, kCloseTableBefore});
  run.channels.Close(3);
  Step(run, {kUnit, kOpenTable});
  if (!matching.table) {
    run.channels.Open("TAVLORIX.DAT", 3, Mode::kInput);
    matching.table = std::make_unique<AreaTable>(run.host.files());
  }
  std::optional<AreaTable::Search> foreseen = upcoming.Take(run.item, *matching.table);
  AreaTable::Search found = foreseen ? *foreseen : matching.table->Find(run.item);
  ReplayRecords(run, found.records);
  if (found.failure) ReplayFailure(run, found);
  if (!found.match) Step(run, {kUnit, kTestTableEnd});  // the end test that finds the end
  Step(run, {kUnit, kCloseTableAfter});
  run.channels.Close(3);
  return found.match;
}

// A line of the block file, upper-cased, into the output file.
void WriteBlockLine(Run& run, std::string* line) {
  Step(run, {kUnit, kWriteBlockLine});
  UpperInPlace(line);
  run.channels.WriteLine(1, *line);
  if (run.html()) run.page.AddBlockLine(*line);
}

// The block file open on channel 4 read to its end into *line, line by line:
// each line is written as it is read, or, with kept, kept there to be
// written later.
void ReadBlock(Run& run, std::string* line, std::vector<std::string>* kept) {
  for (;;) {
    Step(run, {kUnit, kTestBlockEnd});
    if (run.channels.AtEnd(4)) return;
    Step(run, {kUnit, kReadBlockLine});
    run.channels.ReadLine(4, line);
    ExpandRead(run, 4, line);
    if (kept != nullptr) {
      kept->push_back(*line);
    } else {
      WriteBlockLine(run, line);
    }
  }
}

// Every line of the block file into the output file, read into *line, whose
// memory is kept from one match to the next.
void CopyBlock(Run& run, std::string_view block, std::string* line) {
  Step(run, {kUnit, kOpenBlock});
  run.channels.Open(block, 4, Mode::kInput);
  ReadBlock(run, line, nullptr);
  Step(run, {kUnit, kCloseBlock});
  run.channels.Close(4);
}

// The block file under --keep-going: read whole before a line of it is
// written, so that one that fails adds nothing to the output. Its channel
// is closed either way: an area after it opens its own block file on it.
void CopyBlockOrSkip(Run& run, std::string_view block, std::string* line) {
  std::vector<std::string> lines;
  try {
    Step(run, {kUnit, kOpenBlock});
    run.channels.Open(block, 4, Mode::kInput);
    ReadBlock(run, line, &lines);
  } catch (Error& error) {
    if (!IsSkippable(error)) throw;
    run.channels.Close(4);
    if (!error.place().known()) error.set_place(run.place);
    run.warnings.skipped.push_back({error, ShownAreaLine(run.item, run.item_unbroken)});
    return;
  }
  for (std::string& kept : lines) WriteBlockLine(run, &kept);
  Step(run, {kUnit, kCloseBlock});
  run.channels.Close(4);
}

// The heading line, then the block file.
void WriteMatch(Run& run, const AreaTable::AreaRecord& match, std::string* line) {
  if (match.block.find('~') != std::string_view::npos &&
      !run.warnings.blocks.contains(match.block)) {
    run.warnings.blocks.emplace(match.block);
  }
  Step(run, {kUnit, kWriteHeading});
  run.channels.WriteLine(1, match.heading);
  if (run.html()) run.page.AddArea(run.item, match.heading);
  if (run.keep_going) {
    CopyBlockOrSkip(run, match.block, line);
  } else {
    CopyBlock(run, match.block, line);
  }
}

// The entries written so far, and the areas they are in, for the line
// after the last area.
struct WrittenEntries {
  EntryTotal total;
  std::size_t areas = 0;
};

// With --files: the entries of the area after its block, then their count
// and total.
void WriteEntries(Run& run, WrittenEntries* written) {
  FileList::AreaEntries entries = run.file_list.Of(run.item);
  if (entries.files == 0) return;
  for (std::string_view lines = entries.lines; !lines.empty();) {
    std::size_t end = lines.find('\n');
    Step(run, {kUnit, kWriteEntryLine});
    run.channels.WriteLine(1, lines.substr(0, end));
    lines.remove_prefix(end + 1);
  }
  run.report.file_entries += static_cast<int>(entries.files);
  EntryTotal total{entries.files, entries.bytes, entries.unknown};
  std::string total_line = TotalLine(total);
  Step(run, {kUnit, kWriteEntryLine});
  run.channels.WriteLine(1, total_line);
  if (run.html()) run.page.AddEntries(entries.rows, total_line);
  written->total.files += total.files;
  written->total.bytes += total.bytes;
  written->total.unknown += total.unknown;
  ++written->areas;
}

// The block files of the items to come, from the first one on, for the file
// layer to read ahead: the area list holds the area array's lines without
// repeats. Answered from the area table, which the first search has opened.
void ExpectBlocks(Run& run, const MatchingState& matching, const std::vector<std::string>& areas,
                  UpcomingMatches* upcoming) {
  run.channels.ExpectInput(upcoming->Foresee(areas, *matching.table), kBlockBytes, true);
  upcoming->Take(run.item, *matching.table);  // the item searched already
}

}  // namespace

bool IsSkippable(const Error& error) {
  switch (error.number()) {
    case kFileNotFound:
    case kPathNotFound:
    case kPathFileAccessError:
    case kDeviceIoError:
    case kIllegalFunctionCall:
      return true;
    default:
      return false;
  }
}

void MatchingStage(Run& run, MatchingState& matching, const std::vector<std::string>& areas) {
  run.report.areas_written = 0;
  run.report.file_entries = 0;
  run.report.area_items = 0;
  run.report.unmatched.clear();
  run.warnings.skipped.clear();
  run.warnings.blocks.clear();
  bool expected = false;
  UpcomingMatches upcoming;
  std::string field;  // the item read, which replaces run.item once read whole
  std::size_t unbroken = 0;
  std::string line;
  WrittenEntries written;
  for (;;) {
    Step(run, {kUnit, kTestAreaTextEnd});
    if (run.channels.AtEnd(2)) break;
    Step(run, {kUnit, kReadAreaItem});
    run.channels.ReadField(2, &field, &unbroken);
    UpperInPlace(&field);
    run.item.swap(field);
    run.item_unbroken = unbroken;
    ++run.report.area_items;
    std::optional<AreaTable::AreaRecord> match = Search(run, matching, upcoming);
    if (!expected && matching.table) {
      ExpectBlocks(run, matching, areas, &upcoming);
      expected = true;
    }
    // Shown after every search, with or without a match ("Writting" as the
    // program has always shown it).
    Step(run, {kUnit, kShowWriting});
    run.console.ShowMessage(19, 30, "Writting the match!");
    if (match) {
      WriteMatch(run, *match, &line);
      ++run.report.areas_written;
      if (run.list_files) WriteEntries(run, &written);
    } else if (run.report.keep_unmatched) {
      run.report.unmatched.push_back(ShownAreaLine(run.item, run.item_unbroken));
    }
  }
  if (!run.list_files) return;
  std::string grand_total = GrandTotalLine(written.total, written.areas);
  Step(run, {kUnit, kWriteEntryLine});
  run.channels.WriteLine(1, grand_total);
  if (run.html()) run.page.AddClosingLine(grand_total);
}

}  // namespace tavlorix
