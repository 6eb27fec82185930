#include "platform/posix/entry_stats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/posix/worker_pool.h"
#include "testing/scratch_directory.h"
#include "testing/test_labels.h"

namespace tavlorix {
namespace {

// The stats are asked for on the pool's threads: tools/tsan.sh runs these
// under ThreadSanitizer.
TAVLORIX_TEST_LABELS("threads");

// What the tests' host says of an entry: its name's length and its d_type,
// so that a stat in the wrong place shows.
EntryStat Told(std::string_view name, unsigned char type) {
  return EntryStat{false, name.size(), static_cast<std::time_t>(type), false};
}

class EntryStatsTest : public testing::Test {
 protected:
  // A directory of count files whose names have lengths 1 to 40, and a
  // hidden one, read in requests of 512 bytes: many requests.
  void SetUp() override {
    for (int i = 0; i < kFiles; ++i) {
      std::ofstream(dir_.path() / (std::to_string(i) + std::string(i % 40, 'x')));
    }
    std::ofstream(dir_.path() / ".hidden");
  }
  std::unique_ptr<HostDirectory> Open() { return cache_.OpenNames(dir_.path().string()); }

  static constexpr int kFiles = 600;
  ScratchDirectory dir_;
  DirectoryCache cache_;
};

// The requests together are the directory, in the host's order, each
// request's places following the last's; their stats, asked for on any
// thread in any order, are put at their entries' places.
TEST_F(EntryStatsTest, EveryEntryGetsItsOwnStatWhicheverThreadAsks) {
  WorkerPool pool(4, 1, 0, 0);
  std::unique_ptr<HostDirectory> host = Open();
  ASSERT_NE(host, nullptr);
  auto stats = std::make_shared<EntryStats>(Told);
  std::vector<std::string> seen;
  std::size_t requests = 0;
  ASSERT_TRUE(host->ReadInRequests(512, [&](std::unique_ptr<HostRecords> records) {
    EXPECT_EQ(records->first(), seen.size());
    for (std::size_t i = 0; i < records->size(); ++i) seen.emplace_back(records->name(i));
    ++requests;
    stats->Add(std::move(records));
    pool.Schedule([stats] { stats->StatWaiting(); });
  }));
  EXPECT_GT(requests, 10u);
  std::vector<EntryStat> all = stats->Finish(host->size());
  ASSERT_EQ(seen.size(), host->size());
  ASSERT_EQ(all.size(), host->size());
  for (std::size_t i = 0; i < host->size(); ++i) {
    EXPECT_EQ(seen[i], host->name(i));
    bool hidden = host->name(i)[0] == '.';
    EXPECT_EQ(all[i].size, hidden ? 0 : host->name(i).size()) << host->name(i);
    EXPECT_EQ(all[i].modified, hidden ? 0 : host->type(i)) << host->name(i);
  }
  pool.Settle();
}

// A directory read in one request is still asked about in pieces, which
// several threads take at once, each stat at its entry's place.
TEST_F(EntryStatsTest, OneLargeRequestIsAskedAboutInPiecesOnSeveralThreads) {
  WorkerPool pool(4, 1, 0, 0);
  std::unique_ptr<HostDirectory> host = Open();
  ASSERT_NE(host, nullptr);
  auto stats = std::make_shared<EntryStats>(Told);
  std::size_t requests = 0;
  std::size_t pieces = 0;
  ASSERT_TRUE(host->ReadInRequests(std::size_t{1} << 20, [&](std::unique_ptr<HostRecords> records) {
    ++requests;
    pieces = stats->Add(std::move(records));
    pool.StartFor(4);
    pool.ScheduleCopies(
        [stats] {
          while (stats->StatWaiting()) {
          }
        },
        pieces);
  }));
  ASSERT_EQ(requests, 1u);
  EXPECT_EQ(pieces,
            (host->size() + EntryStats::kEntriesPerPiece - 1) / EntryStats::kEntriesPerPiece);
  std::vector<EntryStat> all = stats->Finish(host->size());
  ASSERT_EQ(all.size(), host->size());
  for (std::size_t i = 0; i < host->size(); ++i) {
    bool hidden = host->name(i)[0] == '.';
    EXPECT_EQ(all[i].size, hidden ? 0 : host->name(i).size()) << host->name(i);
    EXPECT_EQ(all[i].modified, hidden ? 0 : host->type(i)) << host->name(i);
  }
  pool.Settle();
}

// A stat that raises ends them: the requests after it are not asked about,
// and Finish raises it. A job that comes after that finds nothing to do.
TEST_F(EntryStatsTest, AStatThatRaisesIsRaisedByFinish) {
  std::unique_ptr<HostDirectory> host = Open();
  ASSERT_NE(host, nullptr);
  std::size_t asked = 0;
  EntryStats stats([&](std::string_view name, unsigned char type) {
    if (++asked == 5) throw std::runtime_error("no memory");
    return Told(name, type);
  });
  std::size_t first_request = 0;
  ASSERT_TRUE(host->ReadInRequests(512, [&](std::unique_ptr<HostRecords> records) {
    if (first_request == 0) first_request = records->size();
    stats.Add(std::move(records));
  }));
  ASSERT_GT(first_request, 5u);
  EXPECT_THROW(stats.Finish(host->size()), std::runtime_error);
  EXPECT_LE(asked, first_request);
  EXPECT_FALSE(stats.StatWaiting());
}

// Stopped (the directory could not be read to its end), the requests that
// wait are never asked about, also by a job that comes later.
TEST_F(EntryStatsTest, StoppedNothingMoreIsAskedAbout) {
  std::unique_ptr<HostDirectory> host = Open();
  ASSERT_NE(host, nullptr);
  std::size_t asked = 0;
  EntryStats stats([&](std::string_view name, unsigned char type) {
    ++asked;
    return Told(name, type);
  });
  ASSERT_TRUE(host->ReadInRequests(
      512, [&](std::unique_ptr<HostRecords> records) { stats.Add(std::move(records)); }));
  EXPECT_TRUE(stats.StatWaiting());
  std::size_t after_one = asked;
  EXPECT_GT(after_one, 0u);
  stats.Stop();
  EXPECT_FALSE(stats.StatWaiting());
  EXPECT_EQ(asked, after_one);
}

}  // namespace
}  // namespace tavlorix
