// Symbolic links that someone who may make a name in the working directory
// or the inbound plants for a run, a root run above all: the run writes
// through none of them.
#include <fcntl.h>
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

// ---- Links in the inbound directory ----

// A file only root may read, outside the inbound: its text, its size and
// its time must show nowhere, though the run is root's.
constexpr char kSecretText[] = "Area secretarea\r\nFile hunter2.zip\r\nPw hunter2\r\n";
constexpr std::size_t kSecretSize = 54321;
const std::vector<std::string> kSecretMarks = {"SECRET", "secret", "HUNTER",  "hunter",
                                               "54321",  "54,321", "12-31-99"};

std::string PlantSecret(const Bbs& s) {
  s.outside.MakeDirectory("root");
  std::string text = kSecretText;
  text.resize(kSecretSize, 'z');
  s.outside.Write("root/secret", text);
  std::string path = s.outside.path() + "/root/secret";
  chmod(path.c_str(), 0600);
  chmod((s.outside.path() + "/root").c_str(), 0700);
  struct timespec times[2] = {{946641600, 0}, {946641600, 0}};  // 1999-12-31 12:00 UTC
  utimensat(AT_FDCWD, path.c_str(), times, 0);
  return path;
}

void Link(const std::string& target, const std::string& path) {
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

struct InboundLinkCase {
  const char* name;
  std::function<void(const Bbs&)> make;
  std::vector<std::string> args;
  int status;
  std::string shown;     // a line of the bulletin (or of --check) that must be there
  bool refused = false;  // the run fails opening the TIC file IN\X.TIC
};

class InboundLinkTest : public ::testing::TestWithParam<InboundLinkCase> {};

// A link that leads out of the inbound is refused as a file the run may not
// read; one that stays inside is followed; and nothing of a file outside
// reaches the output, the bulletin or a file the run leaves.
TEST_P(InboundLinkTest, LeadsNowhereOutsideTheInbound) {
  const InboundLinkCase& c = GetParam();
  Bbs s;
  s.dir.Write("IN/A.TIC", "Area one\r\nFile s.zip\r\nDesc a file\r\n");
  std::string secret = PlantSecret(s);
  c.make(s);
  Result result = s.dir.RunWith(c.args);
  EXPECT_EQ(result.status, c.status) << result.out << result.err;
  if (c.refused) {
    EXPECT_EQ(result.out, "\r\nPath/File access error in module TAVLORIX at address 0003:0006\r\n");
    EXPECT_EQ(result.err, "tavlorix: opening a TIC file: IN\\X.TIC (" + s.dir.path() +
                              "/IN/X.TIC): Permission denied\n");
  }
  std::string printed = result.out + result.err;
  std::string left;
  for (const std::string& name : s.dir.Names()) {
    if (fs::is_regular_file(s.dir.path() + "/" + name)) left += s.dir.Read(name);
  }
  if (!c.shown.empty()) {
    EXPECT_NE((printed + left).find(c.shown), std::string::npos) << printed << left;
  }
  for (const std::string& mark : kSecretMarks) {
    EXPECT_EQ(printed.find(mark), std::string::npos) << mark << " in\n" << printed;
    EXPECT_EQ(left.find(mark), std::string::npos) << mark << " in\n" << left;
  }
}

void TicLinkedOut(const Bbs& s) {
  Link(s.outside.path() + "/root/secret", s.dir.path() + "/IN/X.TIC");
}

INSTANTIATE_TEST_SUITE_P(
    Links, InboundLinkTest,
    ::testing::Values(
        InboundLinkCase{"TicFileLinkedOut", TicLinkedOut, {}, 1, "", true},
        InboundLinkCase{"TicFileLinkedOutWithFiles", TicLinkedOut, {"--files"}, 1, "", true},
        InboundLinkCase{"TicFileLinkedOutChecked",
                        TicLinkedOut,
                        {"--check"},
                        1,
                        "IN\\X.TIC:1: error: a run cannot open this TIC file (Permission denied)"},
        InboundLinkCase{"TicFileLinkedOutByARelativeLink",
                        [](const Bbs& s) {
                          fs::path relative =
                              fs::relative(s.outside.path() + "/root/secret", s.dir.path() + "/IN");
                          Link(relative.string(), s.dir.path() + "/IN/X.TIC");
                        },
                        {},
                        1,
                        "",
                        true},
        InboundLinkCase{"TicFileLinkedToTheInboundsParent",
                        [](const Bbs& s) { Link("../TAVLORIX.DAT", s.dir.path() + "/IN/X.TIC"); },
                        {},
                        1,
                        "",
                        true},
        InboundLinkCase{"TicFileLinkedInside",
                        [](const Bbs& s) {
                          s.dir.Write("IN/SUB/b.tic", "Area two\r\n");
                          s.dir.Write("TAVLORIX.DAT",
                                      "AREA ONE,One,ONE.BLK\r\nAREA TWO,Two,ONE.BLK\r\n");
                          Link("SUB/b.tic", s.dir.path() + "/IN/X.TIC");
                        },
                        {},
                        0,
                        "HEAD\r\nONE\r\nX\r\nTWO\r\nX\r\n"},
        InboundLinkCase{"FileLinkedOut",
                        [](const Bbs& s) {
                          Link(s.outside.path() + "/root/secret", s.dir.path() + "/IN/s.zip");
                        },
                        {"--files"},
                        0,
                        "\r\nS.ZIP                    A FILE\r\n"},
        InboundLinkCase{
            "FileLinkedNowhere",
            [](const Bbs& s) { Link(s.outside.path() + "/root/gone", s.dir.path() + "/IN/s.zip"); },
            {"--files"},
            0,
            "\r\nS.ZIP                    A FILE\r\n"},
        InboundLinkCase{"FileLinkedInside",
                        [](const Bbs& s) {
                          s.dir.Write("IN/SUB/s.zip", std::string(777, 'x'));
                          Link("SUB/s.zip", s.dir.path() + "/IN/s.zip");
                        },
                        {"--files"},
                        0,
                        "\r\nS.ZIP               777  A FILE\r\n"}),
    CaseName());

}  // namespace
}  // namespace tavlorix
