#include "output/matching_stage.h"

namespace tavlorix {
namespace {

constexpr std::uint16_t kUnit = 0x0006;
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
};

// Reads one record of the area table into the run, each field upper-cased.
void ReadRecord(Run& run) {
  Step(run, {kUnit, kReadKey});
  run.key = Upper(run.files.ReadField(3));
  Step(run, {kUnit, kReadHeading});
  run.heading = Upper(run.files.ReadField(3));
  Step(run, {kUnit, kReadBlockName});
  run.block = Upper(run.files.ReadField(3));
}

// The area table is searched from its first record for every item; the first
// record whose key equals the item is its match. A match is always a record
// read in this very search.
bool Search(Run& run) {
  Step(run, {kUnit, kCloseTableBefore});
  run.files.Close(3);
  Step(run, {kUnit, kOpenTable});
  run.files.Open("TAVLORIX.DAT", 3, Mode::kInput);
  bool matched = false;
  while (!matched) {
    Step(run, {kUnit, kTestTableEnd});
    if (run.files.AtEnd(3)) break;
    Step(run, {kUnit, kShowSearching});
    run.console.ShowMessage(12, 30, "Searching for a match!");
    ReadRecord(run);
    matched = CompareTexts(run.key, run.item) == 0;
  }
  Step(run, {kUnit, kCloseTableAfter});
  run.files.Close(3);
  return matched;
}

// The heading line, then every line of the block file, all upper-cased.
void WriteMatch(Run& run) {
  Step(run, {kUnit, kWriteHeading});
  run.files.WriteLine(1, run.heading);
  Step(run, {kUnit, kOpenBlock});
  run.files.Open(run.block, 4, Mode::kInput);
  for (;;) {
    Step(run, {kUnit, kTestBlockEnd});
    if (run.files.AtEnd(4)) break;
    Step(run, {kUnit, kReadBlockLine});
    std::string line = run.files.ReadLine(4);
    Step(run, {kUnit, kWriteBlockLine});
    run.files.WriteLine(1, Upper(line));
  }
  Step(run, {kUnit, kCloseBlock});
  run.files.Close(4);
}

}  // namespace

Stage MatchingStage(Run& run) {
  for (;;) {
    Step(run, {kUnit, kTestAreaTextEnd});
    if (run.files.AtEnd(2)) return Stage::kShutdown;
    Step(run, {kUnit, kReadAreaItem});
    run.item = Upper(run.files.ReadField(2));
    bool matched = Search(run);
    // Shown after every search, with or without a match ("Writting" as the
    // program has always shown it).
    Step(run, {kUnit, kShowWriting});
    run.console.ShowMessage(19, 30, "Writting the match!");
    if (matched) WriteMatch(run);
  }
}

}  // namespace tavlorix
