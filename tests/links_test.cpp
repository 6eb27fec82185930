// Symbolic links that someone who may make a name in the working directory
// or the inbound plants for a run, a root run above all: the run writes
// through none of them.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;

// A working directory with the inbound IN and one area ONE arriving, and
// beside it (outside it) the files a planted link leads to.
struct Bbs {
  Bbs() {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.Write("IN/A.TIC", "Area one\r\n");
    dir.Write("TAVLORIX.DAT", "AREA ONE,One,ONE.BLK\r\n");
    dir.Write("QLEPHEAD.DAT", "head\r\n");
    dir.Write("ONE.BLK", "x\r\n");
    outside.Write("victim", "precious\n");
    outside.MakeDirectory("folder");
  }
  std::string Victim() const { return outside.path() + "/victim"; }
  Scratch dir;
  Scratch outside;
};

const std::string kBulletin = Lines({"HEAD", "ONE", "X"});

struct PlantedLink {
  const char* name;
  const char* temporary;  // the name of the link in the working directory
  // Where the link leads: "victim", "folder" or "missing", in the outside
  // directory.
  const char* target;
  bool comspec;  // the listing made by a host program, whose redirection writes it
};

class PlantedLinkTest : public ::testing::TestWithParam<PlantedLink> {};

// The link goes, the run makes its own file in its place and ends as it
// would without the link, and what the link led to is as it was.
TEST_P(PlantedLinkTest, IsRemovedAndWhatItLeadsToIsUntouched) {
  const PlantedLink& c = GetParam();
  Bbs s;
  std::string target = s.outside.path() + "/" + c.target;
  ASSERT_EQ(symlink(target.c_str(), (s.dir.path() + "/" + c.temporary).c_str()), 0);
  std::optional<std::string> comspec;
  if (c.comspec) {
    s.dir.Write("lister",
                "#!/bin/sh\nprintf 'A        TIC            12 12-22-26   6:52p\\r\\n' "
                ">TICINFO.DAT\n");
    comspec = s.dir.path() + "/lister";
    ASSERT_EQ(chmod(comspec->c_str(), 0755), 0);
  }
  Result result = s.dir.Run(comspec);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), kBulletin);
  EXPECT_FALSE(fs::is_symlink(s.dir.path() + "/" + c.temporary));
  EXPECT_EQ(s.outside.Read("victim"), "precious\n");
  EXPECT_EQ(s.outside.Names(), (std::vector<std::string>{"folder", "victim"}));
  EXPECT_TRUE(fs::is_empty(s.outside.path() + "/folder"));
}

INSTANTIATE_TEST_SUITE_P(
    Temporaries, PlantedLinkTest,
    ::testing::Values(PlantedLink{"ListingToAFile", "TICINFO.DAT", "victim", false},
                      PlantedLink{"ListingDangling", "TICINFO.DAT", "missing", false},
                      PlantedLink{"ListingToADirectory", "TICINFO.DAT", "folder", false},
                      PlantedLink{"ListingOfComspecToAFile", "TICINFO.DAT", "victim", true},
                      PlantedLink{"ListingOfComspecDangling", "ticinfo.dat", "missing", true},
                      PlantedLink{"AreaListToAFile", "TICAREA.DAT", "victim", false},
                      PlantedLink{"AreaListDangling", "TICAREA.DAT", "missing", false},
                      PlantedLink{"AreaListToADirectory", "TICAREA.DAT", "folder", false},
                      PlantedLink{"AreaListInSmallLetters", "ticarea.dat", "victim", false},
                      PlantedLink{"SortedListToAFile", "TICAREA.TXT", "victim", false},
                      PlantedLink{"SortedListDangling", "TICAREA.TXT", "missing", false},
                      PlantedLink{"SortedListToADirectory", "TICAREA.TXT", "folder", false}),
    CaseName());

// A leftover of a failed run that is a regular file is opened as it always
// was: a read-only one still fails at its create.
TEST(PlantedLinkTest, AReadOnlyLeftoverStillFailsAtItsCreate) {
  Bbs s;
  s.dir.Write("TICAREA.DAT", "AREA OLD\r\n");
  ASSERT_EQ(chmod((s.dir.path() + "/TICAREA.DAT").c_str(), 0444), 0);
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "\r\nPath/File access error in module TAVLORIX at address 0003:0002\r\n");
}

// A link that the run cannot remove (root's, in a sticky directory, for a
// run as nobody) stands where the run creates its file: the create is
// refused, as the host refuses one, and nothing is written through it, though
// nobody may write what it leads to.
TEST(PlantedLinkTest, ALinkThatStaysIsRefusedAtTheCreate) {
  if (geteuid() != 0) GTEST_SKIP() << "the link must belong to another user than the run";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNogroup = 65534;
  Bbs s;
  ASSERT_EQ(chmod(s.dir.path().c_str(), 01777), 0);
  ASSERT_EQ(chmod(s.Victim().c_str(), 0666), 0);
  ASSERT_EQ(chmod(s.outside.path().c_str(), 0755), 0);
  ASSERT_EQ(symlink(s.Victim().c_str(), (s.dir.path() + "/TICAREA.DAT").c_str()), 0);
  Result result = s.dir.RunAs(kNobody, kNogroup);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "\r\nPath/File access error in module TAVLORIX at address 0003:0002\r\n");
  EXPECT_EQ(result.err, "tavlorix: creating the area list: TICAREA.DAT (" + s.dir.path() +
                            "/TICAREA.DAT): Too many levels of symbolic links\n");
  EXPECT_EQ(s.outside.Read("victim"), "precious\n");
}

}  // namespace
}  // namespace tavlorix
