/*
 * Makes real files for each naming case in a scratch directory and reads their names back through
 * HostDirectory. One test checks ByteOrder against a plain sort of the same strings; the other
 * checks the table from Name against what NameEntries makes of the names in memory. The files have
 * to be made before the directory is opened, since Read takes in the names just once.
 */
#include "platform/posix/directory_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dos/short_names.h"
#include "platform/posix/host_open.h"
#include "testing/case_name.h"
#include "testing/scratch_directory.h"
#include "testing/tricky_names.h"

namespace tavlorix {
namespace {

struct NamingCase {
  const char* name;
  std::vector<std::string> hosts;
};

// HostDirectory keeps the first 8 bytes of a name as its key, so several cases hold names that tie
// there and differ later: abcdefgh is followed by abcdefgh\x01, abcdefgh0, abcdefgh1 and
// abcdefgh\xff, and only then by abcdefgi.
const std::vector<NamingCase>& NamingCases() {
  static const std::vector<NamingCase> cases = {
      {"Empty", {}},
      {"OneName", {"a"}},
      {"CaseVariantsShareOneName", {"abc.txt", "ABC.TXT", "Abc.Txt", "aBC.tXT", "abc.TXT"}},
      // Every name its own 8.3 name, in another order than the host names'.
      {"EightThreeNamesOutOfTheirOrder", {"a_b", "aab", "Zz", "b.dat", "B-C", "b"}},
      {"CapitalsInTheirOrder", {"A", "AB", "AB.C", "ABC", "B.DAT", "TK000001.TIC", "TK000002.TIC"}},
      {"AliasesOfOneStem",
       [] {
         std::vector<std::string> hosts;
         // Byte order is not the order of the numbers: nodelist.10.tic sorts before
         // nodelist.2.tic.
         for (int i = 0; i < 150; ++i) hosts.push_back("nodelist." + std::to_string(i) + ".tic");
         return hosts;
       }()},
      {"KeysOfEightSharedBytes",
       {"abcdefgh", "abcdefgh1", "abcdefgh\xff", "abcdefgh\x01", "abcdefg", "abcdefgi", "abcdefgh0",
        "ABCDEFGH", "\xff\xff\xff\xff\xff\xff\xff\xff", "\xff\xff\xff\xff\xff\xff\xff\xfe\xff"}},
      {"Tricky", TrickyNames(30)},
      {"OverTenThousand", TrickyNames(600)},
  };
  return cases;
}

class DirectoryCacheTest : public testing::TestWithParam<NamingCase> {
 protected:
  // Declared before path_, which is initialised from it.
  ScratchDirectory dir_{ScratchDirectory::kStayOutside};
  std::string path_ = dir_.path().string();

  void Make(const std::vector<std::string>& hosts) {
    for (const std::string& host : hosts) {
      // Without O_EXCL a name given twice opens the same file again, so the names of a case must
      // differ for the comparisons to hold.
      int fd = OpenHost(AT_FDCWD, (path_ + "/" + host).c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0) << host;
      ::close(fd);
    }
  }
};

// The host's order is a hash's; the names come in byte order all the same,
// every one of them once.
TEST_P(DirectoryCacheTest, ByteOrderIsThatOfTheNames) {
  Make(GetParam().hosts);
  std::unique_ptr<HostDirectory> host = HostDirectory::Read(::opendir(path_.c_str()));
  ASSERT_NE(host, nullptr);
  std::vector<std::string> read;
  for (std::uint32_t i : host->ByteOrder()) read.emplace_back(host->name(i));
  std::vector<std::string> sorted = GetParam().hosts;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(read, sorted);
}

// A table names every entry as NameEntries names the same host names.
TEST_P(DirectoryCacheTest, TableNamesAsNameEntriesDoes) {
  Make(GetParam().hosts);
  std::map<std::string, std::string> expected;
  for (const NamedEntry& entry : NameEntries(GetParam().hosts)) {
    expected[entry.host] = (entry.hidden ? "!" : "") + entry.name.ToString();
  }
  std::unique_ptr<HostDirectory> host = HostDirectory::Read(::opendir(path_.c_str()));
  ASSERT_NE(host, nullptr);
  std::vector<std::string> by_place;
  // Copied out before Name, which hands the directory over to the table; each host_order is
  // checked against these places.
  for (std::size_t i = 0; i < host->size(); ++i) by_place.emplace_back(host->name(i));
  std::unique_ptr<DirectoryTable> table = host->Name();
  std::map<std::string, std::string> named;
  for (const DirectoryTable::Entry& entry : table->entries()) {
    named[entry.named.host] = (entry.named.hidden ? "!" : "") + entry.named.name.ToString();
    EXPECT_EQ(by_place.at(entry.host_order), entry.named.host);
  }
  EXPECT_EQ(named, expected);
  const std::vector<DirectoryTable::Entry>& entries = table->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].named.hidden, i >= table->visible_count());
    // The order starts anew at the first hidden entry: with 3 visible entries, places 2 and 3 are
    // not compared.
    if (i > 0 && i != table->visible_count()) {
      EXPECT_TRUE(DosBefore(entries[i - 1].named.name, entries[i].named.name)) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Names, DirectoryCacheTest, testing::ValuesIn(NamingCases()), CaseName());

}  // namespace
}  // namespace tavlorix
