// The output file written as a replacement, and the names that file errors carry.
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "testing/case_name.h"
#include "testing/channel_table_test.h"

namespace tavlorix {
namespace {

// Every entry of the working directory, hidden ones included.
std::set<std::string> Entries() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename());
  }
  return names;
}

TEST_F(ChannelTableTest, ReplacementIsKeptAsideUntilCommitted) {
  Put("NEWS.TXT", "last week\r\n");
  files.OpenReplacement("news.txt", 1);
  files.WriteLine(1, "this week");
  files.Close(1);
  // Every reader of the name, this run's included, still gets last week's.
  files.Open("NEWS.TXT", 2, Mode::kInput);
  EXPECT_EQ(files.ReadLine(2), "last week");
  files.Close(2);
  files.CommitReplacements();
  EXPECT_EQ(Get("NEWS.TXT"), "this week\r\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"NEWS.TXT"}));
}

TEST_F(ChannelTableTest, DiscardedReplacementLeavesNothing) {
  Put("NEWS.TXT", "last week\r\n");
  files.OpenReplacement("NEWS.TXT", 1);
  files.OpenReplacement("NEW.TXT", 2);
  files.WriteLine(1, "this week");
  files.CloseAll();
  files.DiscardReplacements();
  EXPECT_EQ(Get("NEWS.TXT"), "last week\r\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"NEWS.TXT"}));
}

// The recovery opens the output again: the first pass's copy must not take
// the second pass's with it when it goes.
TEST_F(ChannelTableTest, OpeningAgainDropsTheCopyKeptAside) {
  files.OpenReplacement("NEWS.TXT", 1);
  files.WriteLine(1, "first pass");
  files.Close(1);
  files.OpenReplacement("NEWS.TXT", 1);
  files.WriteLine(1, "second pass");
  files.Close(1);
  files.CommitReplacements();
  EXPECT_EQ(Get("NEWS.TXT"), "second pass\r\n");
}

// An output file under a name of the deleted family goes with it, as it did
// when it was written in place; it counts as a match.
TEST_F(ChannelTableTest, PatternDeleteDropsAMatchingReplacement) {
  for (const char* output : {"TICAREA.XYZ", "TICAREA.DAT"}) {
    SCOPED_TRACE(output);
    Put("TICAREA.DAT", "list\r\n");
    files.OpenReplacement(output, 1);
    files.WriteLine(1, "bulletin");
    files.Close(1);
    files.DeletePattern("TICAREA.*");
    files.CommitReplacements();
    EXPECT_TRUE(Entries().empty());
  }
  files.OpenReplacement("TICAREA.XYZ", 1);
  files.Close(1);
  EXPECT_EQ(ErrorOf([&] { files.DeletePattern("TICAREA.*"); }), 0);
  EXPECT_EQ(ErrorOf([&] { files.DeletePattern("TICAREA.*"); }), kFileNotFound);
}

TEST_F(ChannelTableTest, DiskFullDropsTheCopyBeingWritten) {
  Put("NEWS.TXT", "last week\r\n");
  files.OpenReplacement("NEWS.TXT", 1);
  fs.ShortWrite(1, 100);
  EXPECT_EQ(ErrorOf([&] { files.WriteLine(1, std::string(600, 'x')); }), kDiskFull);
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_EQ(Entries(), (std::set<std::string>{"NEWS.TXT"}));
  EXPECT_EQ(Get("NEWS.TXT"), "last week\r\n");
}

struct DetailCase {
  const char* name;
  std::function<void(ChannelTable&)> action;
  int number;
  std::string dos_name;
  std::string host_name;  // below the working directory; "" for none
  std::string reason;
};

class ErrorDetailTest : public ChannelTableTest,
                        public ::testing::WithParamInterface<DetailCase> {};

// A file error names the file as the run gave it, where the host put it and
// the host's reason, as far as the layer that raised it knew them.
TEST_P(ErrorDetailTest, NamesTheFile) {
  const DetailCase& c = GetParam();
  Put("empty.dat", "");
  std::filesystem::create_directory("read only");
  Put("read only/ro.dat", "");
  std::filesystem::permissions("read only/ro.dat", std::filesystem::perms::owner_read);
  std::optional<Error> error = CaughtError([&] { c.action(files); });
  ASSERT_TRUE(error) << "no error";
  EXPECT_EQ(error->number(), c.number);
  EXPECT_EQ(error->detail().dos_name, c.dos_name);
  std::string path;
  if (!c.host_name.empty()) path = (std::filesystem::current_path() / c.host_name).string();
  EXPECT_EQ(error->detail().host_path, path);
  EXPECT_EQ(error->detail().reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorDetailTest,
    ::testing::Values(
        DetailCase{"MissingFile", [](ChannelTable& f) { f.Open("gone.blk", 4, Mode::kInput); },
                   kFileNotFound, "gone.blk", "GONE.BLK", "No such file or directory"},
        DetailCase{"MissingDirectory",
                   [](ChannelTable& f) { f.Open("BLOCKS\\SNOOPY.BLK", 4, Mode::kInput); },
                   kPathNotFound, "BLOCKS\\SNOOPY.BLK", "BLOCKS/SNOOPY.BLK",
                   "No such file or directory"},
        DetailCase{
            "ReadOnlyOutput", [](ChannelTable& f) { f.OpenReplacement("READON~1\\RO.DAT", 1); },
            kPathFileAccessError, "READON~1\\RO.DAT", "read only/ro.dat", "the file is read-only"},
        DetailCase{"ReadPastTheEnd",
                   [](ChannelTable& f) {
                     f.Open("EMPTY.DAT", 1, Mode::kInput);
                     f.ReadLine(1);
                   },
                   kInputPastEndOfFile, "EMPTY.DAT", "empty.dat", ""},
        DetailCase{"SameOutputTwice",
                   [](ChannelTable& f) {
                     f.Open("OUT.DAT", 1, Mode::kOutput);
                     f.Open("out.dat", 2, Mode::kOutput);
                   },
                   kFileAlreadyOpen, "out.dat", "", ""},
        DetailCase{"BadName", [](ChannelTable& f) { f.Open("A;B.DAT", 1, Mode::kInput); },
                   kBadFileName, "A;B.DAT", "", ""},
        DetailCase{"NothingToDelete", [](ChannelTable& f) { f.DeletePattern("TICAREA.*"); },
                   kFileNotFound, "TICAREA.*", "", ""}),
    CaseName());

}  // namespace
}  // namespace tavlorix
