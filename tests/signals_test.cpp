// Stops at any moment of a run and two runs at once in one working directory:
// whatever happens, every temporary file the run writes holds whole lines
// that a complete run writes first, never a half-flushed buffer, and the
// bulletin is last week's or the complete new one, never a part.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <regex>
#include <set>

#include "common/text.h"
#include "gtest/gtest.h"
#include "testing/test_labels.h"
#include "tests/harness.h"
#include "tests/process.h"

namespace tavlorix {
namespace {

// Stops while the read-ahead's threads work: tools/tsan.sh runs these under ThreadSanitizer.
TAVLORIX_TEST_LABELS("threads");

using Clock = std::chrono::steady_clock;

std::string Number(const char* format, int n) {
  char text[64];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// A working directory of some size: 1500 TIC files of 200 areas, in an order
// that the sort changes, each area with a heading and a block file of 20
// lines, and a header of 50 lines. It also holds what a complete run writes.
struct Medium {
  static constexpr int kTics = 1500;
  static constexpr int kAreas = 200;

  Medium() {
    WriteConfig(dir, "IN", "NEWS.TXT");
    std::vector<std::string> listed, table, header;
    for (int i = 0; i < kTics; ++i) {
      std::string area = Number("AREA %03d", (i * 7) % kAreas);
      dir.Write(Number("IN/T%04d.TIC", i), area + "\r\nFile f.zip\r\n");
      listed.push_back(area);
    }
    std::vector<std::string> bulletin;
    for (int i = 0; i < 50; ++i) header.push_back(Number("Header line %d of the bulletin", i));
    bulletin = header;
    for (int k = 0; k < kAreas; ++k) {
      table.push_back(Number("AREA %03d,", k) + Number("Heading %03d,", k) +
                      Number("BLK\\B%03d.BLK", k));
      std::vector<std::string> block;
      for (int line = 0; line < 20; ++line) {
        block.push_back(Number("Line %02d of block ", line) + std::to_string(k));
      }
      dir.Write(Number("BLK/B%03d.BLK", k), Lines(block));
      bulletin.push_back(Number("Heading %03d", k));
      bulletin.insert(bulletin.end(), block.begin(), block.end());
    }
    dir.Write("TAVLORIX.DAT", Lines(table));
    dir.Write("QLEPHEAD.DAT", Lines(header));
    area_list = Lines(listed);
    std::sort(listed.begin(), listed.end());
    sorted_list = Lines(listed);
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    unique_list = Lines(listed);
    full_bulletin = Upper(Lines(bulletin));
  }

  // Removes what an earlier run left, so that every file seen is this run's,
  // and puts last week's bulletin in place.
  void Clean() const {
    for (const char* name : {"TICINFO.DAT", "TICAREA.DAT", "TICAREA.TXT"}) {
      std::remove((dir.path() + "/" + name).c_str());
    }
    dir.Write("NEWS.TXT", kLastWeek);
  }
  bool AnyTrace() const {
    for (const char* name : {"TICINFO.DAT", "TICAREA.DAT", "TICAREA.TXT"}) {
      if (dir.Exists(name)) return true;
    }
    return dir.Read("NEWS.TXT") != kLastWeek;
  }
  static constexpr const char* kLastWeek = "LAST WEEK'S BULLETIN\r\n";
  bool Complete() const {
    return dir.Exists("NEWS.TXT") && dir.Read("NEWS.TXT") == full_bulletin &&
           !dir.Exists("TICINFO.DAT") && !dir.Exists("TICAREA.DAT") && !dir.Exists("TICAREA.TXT");
  }

  Scratch dir;
  std::string area_list;    // TICAREA.DAT in listing order
  std::string sorted_list;  // TICAREA.DAT after the sort
  std::string unique_list;  // TICAREA.TXT
  std::string full_bulletin;
};

// Whole lines that the complete file begins with (none at all included).
::testing::AssertionResult IsLinePrefix(const std::string& part, const std::string& whole) {
  if (!whole.starts_with(part)) {
    return ::testing::AssertionFailure() << "not a prefix: " << part.size() << " bytes, differing";
  }
  if (!part.empty() && !part.ends_with("\r\n")) {
    return ::testing::AssertionFailure() << "ends inside a line after " << part.size() << " bytes";
  }
  return ::testing::AssertionSuccess();
}

// Every file of a run that ended early is a beginning of what a complete run
// writes into it; TICAREA.DAT is either the area list or the sorted list.
void ExpectPrefixConsistent(const Medium& m) {
  std::string bulletin = m.dir.Read("NEWS.TXT");
  EXPECT_TRUE(bulletin == Medium::kLastWeek || bulletin == m.full_bulletin)
      << "NEWS.TXT of " << bulletin.size() << " bytes";
  if (m.dir.Exists("TICAREA.DAT")) {
    std::string list = m.dir.Read("TICAREA.DAT");
    EXPECT_TRUE(IsLinePrefix(list, m.area_list) || IsLinePrefix(list, m.sorted_list))
        << "TICAREA.DAT of " << list.size() << " bytes";
  }
  if (m.dir.Exists("TICAREA.TXT")) {
    EXPECT_TRUE(IsLinePrefix(m.dir.Read("TICAREA.TXT"), m.unique_list)) << "TICAREA.TXT";
  }
}

// The furthest file of a run's stages that exists, for the summary.
std::string Reached(const Medium& m) {
  if (m.Complete()) return "complete";
  if (m.dir.Exists("TICAREA.TXT")) return "de-duplication";
  if (m.dir.Exists("TICAREA.DAT")) return "area list";
  if (m.dir.Exists("TICINFO.DAT")) return "listing";
  return "nothing";
}

TEST(SignalsTest, StopAtAnyMomentLeavesWholeLinesAndLastWeeksBulletin) {
  Medium m;
  m.Clean();
  auto started = Clock::now();
  Finished clean = RunChild(m.dir);
  auto length = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  ASSERT_EQ(clean.status, 0) << clean.out;
  ASSERT_TRUE(m.Complete());

  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<long> delay(0, length.count());
  std::map<std::string, int> reached;
  int stopped = 0;
  auto deadline = Clock::now() + std::chrono::seconds(15);
  for (int i = 0; i < 30 && Clock::now() < deadline; ++i) {
    int signal = signals[i % 3];
    long wait = delay(random);
    SCOPED_TRACE("run " + std::to_string(i) + ": signal " + std::to_string(signal) + " after " +
                 std::to_string(wait) + " us");
    m.Clean();
    Child child(m.dir, "stop");
    std::this_thread::sleep_for(std::chrono::microseconds(wait));
    child.Signal(signal);
    Finished run = child.Wait();
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.err, "");
    reached[Reached(m)]++;
    if (run.killed) {
      // Before the handlers are in place, or after they are gone at the very end.
      EXPECT_EQ(run.status, 128 + signal);
      EXPECT_TRUE(!m.AnyTrace() || m.Complete());
    } else if (run.status == 0) {
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(m.Complete());
    } else {
      ++stopped;
      EXPECT_EQ(run.status, 128 + signal);
      EXPECT_EQ(run.out, "*Break*\r\n");
      ExpectPrefixConsistent(m);
      EXPECT_EQ(m.dir.Read("NEWS.TXT"), Medium::kLastWeek);
      EXPECT_FALSE(m.dir.Exists(".NEWS.TXT.tavlorix")) << "the copy being written was left";
    }
  }
  std::string summary;
  for (const auto& [stage, count] : reached) summary += stage + "=" + std::to_string(count) + " ";
  RecordProperty("reached", summary);
  EXPECT_GE(stopped, 5) << "too few runs were stopped: " << summary;
}

// The report line of a run that failed, or "" for one that did not.
bool IsReport(const std::string& out) {
  static const std::regex pattern(
      "\r\n[A-Za-z/ ]+ in module TAVLORIX at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  return std::regex_match(out, pattern);
}

const std::string kCreationError = "File creation error\r\n";

// Two runs started together share the temporary files and the output file;
// the locks make one of them fail cleanly where they collide.
TEST(SignalsTest, TwoRunsAtOnceNeverCorruptTheBulletin) {
  Medium m;
  // A lock of the other run, a temporary file it deleted or cut short, and a
  // collision in the count step, whose retry has no count to make the area
  // array with.
  const std::set<std::string> expected_messages = {
      "Permission denied", "File not found", "Input past end of file", "Subscript out of range"};
  std::map<std::string, int> outcomes;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    m.Clean();
    Child first(m.dir, "first");
    // From the same moment to one run's length apart, so that they meet in
    // every stage.
    std::this_thread::sleep_for(std::chrono::milliseconds(40 * round));
    Child second(m.dir, "second");
    Finished runs[] = {first.Wait(), second.Wait()};
    bool all_normal = true;
    for (const Finished& run : runs) {
      ASSERT_FALSE(run.timed_out);
      ASSERT_FALSE(run.killed);
      // The built-in interpreter says so, as DOS's does, when the other run
      // holds the listing file; the run goes on with the listing that is there.
      std::string out = run.out;
      if (out.starts_with(kCreationError)) out.erase(0, kCreationError.size());
      if (run.status == 0) {
        EXPECT_EQ(out, "");
        EXPECT_EQ(run.err, "");
        outcomes["normal"]++;
        continue;
      }
      all_normal = false;
      EXPECT_EQ(run.status, 1);
      ASSERT_TRUE(IsReport(out)) << run.out;
      EXPECT_TRUE(std::regex_match(run.err, std::regex("tavlorix: [^\n]+\n"))) << run.err;
      std::string message = out.substr(2, out.find(" in module") - 2);
      EXPECT_TRUE(expected_messages.count(message)) << run.out;
      outcomes[message]++;
    }
    if (all_normal) {
      EXPECT_EQ(m.dir.Read("NEWS.TXT"), m.full_bulletin);
    }
    ExpectPrefixConsistent(m);
  }
  std::string summary;
  for (const auto& [outcome, count] : outcomes)
    summary += outcome + "=" + std::to_string(count) + " ";
  RecordProperty("outcomes", summary);
}

// Killed while it writes the bulletin, a run leaves last week's and one
// stray copy beside it; the next run replaces both.
TEST(SignalsTest, KillWhileWritingLeavesLastWeeksBulletinUntilTheNextRun) {
  Medium m;
  m.Clean();
  const std::string stray = ".NEWS.TXT.tavlorix";
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    m.Clean();
    Child child(m.dir, "kill");
    auto give_up = Clock::now() + std::chrono::seconds(5);
    while (!m.dir.Exists(stray) && Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    child.Signal(SIGKILL);
    Finished run = child.Wait();
    caught = run.killed && m.dir.Exists(stray);
  }
  ASSERT_TRUE(caught) << "never killed while the bulletin was being written";
  EXPECT_EQ(m.dir.Read("NEWS.TXT"), Medium::kLastWeek);
  Finished next = RunChild(m.dir);
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_TRUE(m.Complete());
  EXPECT_FALSE(m.dir.Exists(stray));
}

// A stop that comes once the new bulletin is in place finds the run done:
// it ends as a complete run does, with status 0 and nothing said, however
// soon after the rename the signal arrives.
TEST(SignalsTest, StopJustAfterTheBulletinIsInPlaceEndsTheRunNormally) {
  Medium m;
  int caught = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    m.Clean();
    struct stat last_week;
    ASSERT_EQ(stat((m.dir.path() + "/NEWS.TXT").c_str(), &last_week), 0);
    Child child(m.dir, "late-stop");
    auto give_up = Clock::now() + std::chrono::seconds(10);
    bool replaced = false;
    while (!replaced && Clock::now() < give_up) {
      struct stat now;
      replaced =
          stat((m.dir.path() + "/NEWS.TXT").c_str(), &now) == 0 && now.st_ino != last_week.st_ino;
    }
    // From at once to the time the run takes to end.
    std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
    child.Signal(SIGTERM);
    Finished run = child.Wait();
    if (!replaced) continue;
    ++caught;
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(m.Complete());
  }
  EXPECT_GT(caught, 20);
}

}  // namespace
}  // namespace tavlorix
