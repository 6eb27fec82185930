#include "run/file_list.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"
#include "platform/posix/posix_file_system.h"
#include "testing/testing_host.h"

namespace tavlorix {
namespace {

struct Arrival {
  std::string area;
  std::string key;
  std::string name;
  std::optional<std::uint64_t> size;
  std::string description;
};

// Thousands of arrivals in a few hundred areas: second arrivals of a file,
// long names that sort otherwise than their keys, unknown sizes.
std::vector<Arrival> Week() {
  std::mt19937 random(23);
  std::vector<Arrival> week;
  for (int i = 0; i < 4000; ++i) {
    Arrival a;
    a.area = "AREA " + std::to_string(random() % 300);
    a.key = "F" + std::to_string(random() % 40) + ".ZIP";
    a.name = random() % 5 == 0 ? "LONG-" + std::to_string(random() % 1000) + ".TAR.GZ" : a.key;
    if (random() % 4 != 0) a.size = random() % 100000;
    a.description = "ARRIVAL " + std::to_string(i) + "\n";
    week.push_back(a);
  }
  return week;
}

// One line an entry: enough to tell which arrival it is.
void LayOut(const FileEntry& entry, std::string* lines) {
  lines->append(entry.name).append(" ").append(entry.key).append(" ");
  lines->append(entry.size ? std::to_string(*entry.size) : "-").append(" ");
  lines->append(entry.description);
}

// What each area shows, made the plain way: of one area and key the last
// arrival, by name, then key.
std::map<std::string, FileList::AreaEntries> Expected(const std::vector<Arrival>& week,
                                                      std::map<std::string, std::string>* texts) {
  std::map<std::string, std::map<std::string, const Arrival*>> last;
  for (const Arrival& a : week) last[a.area][a.key] = &a;
  std::map<std::string, FileList::AreaEntries> areas;
  for (const auto& [area, files] : last) {
    std::map<std::tuple<std::string, std::string>, const Arrival*> by_name;
    for (const auto& [key, a] : files) by_name[{a->name, key}] = a;
    FileList::AreaEntries& shown = areas[area];
    std::string& text = (*texts)[area];
    for (const auto& [order, a] : by_name) {
      LayOut({a->area, a->key, a->name, a->size, a->description}, &text);
      ++shown.files;
      shown.bytes += a->size.value_or(0);
      shown.unknown += a->size ? 0 : 1;
    }
    shown.lines = text;
  }
  return areas;
}

class FileListTest : public testing::TestWithParam<PosixFileSystem::ReadAheadMode> {};

TEST_P(FileListTest, EachAreaShowsTheLastArrivalOfEachFileByName) {
  std::vector<Arrival> week = Week();
  PosixFileSystem fs(GetParam());
  TestingHost host(fs);
  host.run_in_parallel = [&fs](std::size_t count, const Host::RangeJob& job) {
    fs.RunInParallel(count, job);
  };
  FileList list;
  for (const Arrival& a : week) list.Add({a.area, a.key, a.name, a.size, a.description});
  list.Sort(LayOut, host);
  std::map<std::string, std::string> texts;
  for (const auto& [area, expected] : Expected(week, &texts)) {
    FileList::AreaEntries shown = list.Of(area);
    EXPECT_EQ(shown.lines, expected.lines) << area;
    EXPECT_EQ(shown.files, expected.files) << area;
    EXPECT_EQ(shown.bytes, expected.bytes) << area;
    EXPECT_EQ(shown.unknown, expected.unknown) << area;
  }
  EXPECT_EQ(list.Of("AREA 300").files, 0u);
  EXPECT_EQ(list.Of("AREA").files, 0u);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWorkers, FileListTest,
                         testing::Values(PosixFileSystem::ReadAheadMode::kOff,
                                         PosixFileSystem::ReadAheadMode::kOn),
                         [](const testing::TestParamInfo<PosixFileSystem::ReadAheadMode>& mode) {
                           return mode.param == PosixFileSystem::ReadAheadMode::kOn ? "Workers"
                                                                                    : "OneThread";
                         });

TEST(FileListClearTest, ANewScanStartsEmpty) {
  PosixFileSystem fs;
  TestingHost host(fs);
  FileList list;
  list.Add({"AREA A", "X.ZIP", "X.ZIP", 1, "OLD\n"});
  list.Sort(LayOut, host);
  list.Clear();
  EXPECT_EQ(list.Of("AREA A").files, 0u);
  list.Add({"AREA B", "Y.ZIP", "Y.ZIP", std::nullopt, ""});
  list.Sort(LayOut, host);
  EXPECT_EQ(list.Of("AREA A").files, 0u);
  EXPECT_EQ(list.Of("AREA B").lines, "Y.ZIP Y.ZIP - ");
}

}  // namespace
}  // namespace tavlorix
