// --announce: the bulletin posted as echomail in a packet that Debian's
// crashmail tosses (its packet password checked) into a *.MSG area of its
// own; a FILE that cannot be followed is refused before anything is read;
// a packet that cannot be written costs the packet alone.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;

// The bundled example, its bulletin named NEWFILES.TXT, with a tosser's
// directories beside it.
struct Bbs {
  Bbs() {
    fs::copy(fs::path(TAVLORIX_SOURCE_DIR) / "examples/sample", dir.path(),
             fs::copy_options::recursive);
    for (const char* sub : {"ftn/in", "ftn/out", "ftn/tmp", "ftn/msg/announce", "ftn/msg/bad"}) {
      dir.MakeDirectory(sub);
    }
  }
  std::string Path(const std::string& relative) const { return dir.path() + "/" + relative; }
  // FILE as a sysop writes it, for a tosser at 2:5020/1 that takes the
  // packets of 2:5020/1042 with their password.
  void WriteAnnounce(const std::string& more = "") const {
    dir.Write("announce.cfg",
              "; the weekly bulletin, posted into ANNOUNCE\n"
              "Area ANNOUNCE\n"
              "Address 2:5020/1042\n"
              "Destination 2:5020/1\n"
              "From Snoopy's Tavlorix\n"
              "To All callers\n"
              "Subject New files this week\n"
              "Origin Snoopy's BBS, Berlin\n"
              "Password Secret8\n"
              "Directory ftn/in\n" +
                  more);
  }
  // Every file below ftn/in.
  std::vector<std::string> Inbound() const { return dir.Names("ftn/in"); }
  Scratch dir;
};

bool HaveCrashmail() {
  return std::system("command -v crashmail >/dev/null 2>&1") == 0;
}

// crashmail's configuration: one node, 2:5020/1042 with its packet password,
// one echomail area ANNOUNCE fed by it, a BAD area for the rest, dupes to BAD.
void WriteCrashmailPrefs(const Bbs& bbs, const std::string& password = "Secret8") {
  std::string ftn = bbs.Path("ftn");
  bbs.dir.Write("ftn/crashmail.prefs",
                "SYSOP \"Sysop\"\n"
                "LOGFILE \"" +
                    ftn +
                    "/crashmail.log\"\n"
                    "LOGLEVEL 3\n"
                    "DUPEFILE \"" +
                    ftn +
                    "/dupes\" 200\n"
                    "DUPEMODE BAD\n"
                    "INBOUND \"" +
                    ftn +
                    "/in\"\n"
                    "OUTBOUND \"" +
                    ftn +
                    "/out\"\n"
                    "TEMPDIR \"" +
                    ftn +
                    "/tmp\"\n"
                    "CREATEPKTDIR \"" +
                    ftn +
                    "/tmp\"\n"
                    "PACKETDIR \"" +
                    ftn +
                    "/out\"\n"
                    "STATSFILE \"" +
                    ftn +
                    "/stats\"\n"
                    "AKA 2:5020/1.0\n"
                    "DOMAIN \"FidoNet\"\n"
                    "NODE 2:5020/1042.0 \"\" \"" +
                    password +
                    "\"\n"
                    "AREA \"BAD\" 2:5020/1.0 MSG \"" +
                    ftn +
                    "/msg/bad\"\n"
                    "AREA \"ANNOUNCE\" 2:5020/1.0 MSG \"" +
                    ftn +
                    "/msg/announce\"\n"
                    "EXPORT 2:5020/1042.0\n");
}

void Toss(const Bbs& bbs) {
  std::string command = "crashmail SETTINGS '" + bbs.Path("ftn/crashmail.prefs") + "' TOSS >'" +
                        bbs.Path("ftn/toss.out") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << bbs.dir.Read("ftn/toss.out");
}

// One message of a *.MSG area: FTS-0001's stored message, a header of 190
// bytes, then the text.
struct StoredMessage {
  std::string from, to, subject;
  std::string body;  // the lines after the kludges, before the tear line
};

std::string Field(const std::string& bytes, std::size_t offset, std::size_t size) {
  std::string field = bytes.substr(offset, size);
  return field.substr(0, field.find('\0'));
}

StoredMessage ReadStored(const std::string& bytes) {
  StoredMessage message;
  message.from = Field(bytes, 0, 36);
  message.to = Field(bytes, 36, 36);
  message.subject = Field(bytes, 72, 72);
  std::string text = bytes.substr(190);
  text = text.substr(0, text.find('\0'));
  std::size_t start = 0;
  while (start < text.size() && text[start] == '\x01') start = text.find('\r', start) + 1;
  std::size_t tear = text.rfind("\r--- TAVLORIX ");
  EXPECT_NE(tear, std::string::npos) << text;
  message.body = text.substr(start, tear + 1 - start);
  return message;
}

// The messages of an area in the order they were stored (1.msg, 2.msg, ...).
std::vector<StoredMessage> Area(const Bbs& bbs, const std::string& area) {
  std::vector<std::string> names = bbs.dir.Names("ftn/msg/" + area);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
  std::vector<StoredMessage> messages;
  for (const std::string& name : names) {
    messages.push_back(ReadStored(bbs.dir.Read("ftn/msg/" + area + "/" + name)));
  }
  return messages;
}

// The bulletin's lines, each ended by CR alone, as a message holds them.
std::string WithCrLineEnds(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(++at, 1);
  }
  return text;
}

class CrashmailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveCrashmail()) {
      GTEST_SKIP() << "crashmail is not installed (tools/ensure-deps.sh installs it): the "
                      "packet is not tossed";
    }
    WriteCrashmailPrefs(bbs_);
  }
  Bbs bbs_;
};

TEST_F(CrashmailTest, TossedMessageIsTheBulletinAsConfigured) {
  bbs_.WriteAnnounce();
  Result run = bbs_.dir.RunWith({"--files", "--report", "--announce=announce.cfg"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> packets = bbs_.Inbound();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].size(), 12u);  // XXXXXXXX.pkt
  EXPECT_TRUE(packets[0].ends_with(".pkt"));
  EXPECT_NE(run.err.find("tavlorix: report: announcement packet: ftn/in/" + packets[0] +
                         " (1 message)\n"),
            std::string::npos)
      << run.err;

  ASSERT_NO_FATAL_FAILURE(Toss(bbs_));
  EXPECT_TRUE(bbs_.Inbound().empty()) << bbs_.dir.Read("ftn/toss.out");
  EXPECT_TRUE(Area(bbs_, "bad").empty());
  std::vector<StoredMessage> stored = Area(bbs_, "announce");
  ASSERT_EQ(stored.size(), 1u) << bbs_.dir.Read("ftn/toss.out");
  EXPECT_EQ(stored[0].from, "Snoopy's Tavlorix");
  EXPECT_EQ(stored[0].to, "All callers");
  EXPECT_EQ(stored[0].subject, "New files this week");
  EXPECT_EQ(stored[0].body, WithCrLineEnds(bbs_.dir.Read("NEWFILES.TXT")));
}

TEST_F(CrashmailTest, BulletinOverSplitArrivesInPartsThatJoinToIt) {
  bbs_.WriteAnnounce("Split 300\n");
  Result run = bbs_.dir.RunWith({"--files", "--announce=announce.cfg"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_NO_FATAL_FAILURE(Toss(bbs_));
  std::string bulletin = WithCrLineEnds(bbs_.dir.Read("NEWFILES.TXT"));
  std::vector<StoredMessage> stored = Area(bbs_, "announce");
  std::size_t parts = (bulletin.size() + 299) / 300;  // at least this many
  ASSERT_GE(stored.size(), parts);
  std::string joined;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_LE(stored[i].body.size(), 300u);
    EXPECT_EQ(stored[i].body.back(), '\r');
    EXPECT_EQ(stored[i].subject, "New files this week (" + std::to_string(i + 1) + "/" +
                                     std::to_string(stored.size()) + ")");
    joined += stored[i].body;
    // Each part is as long as it can be: the next line did not fit.
    if (i + 1 < stored.size()) {
      std::size_t next_line = stored[i + 1].body.find('\r') + 1;
      EXPECT_GT(stored[i].body.size() + next_line, 300u) << i;
    }
  }
  EXPECT_EQ(joined, bulletin);
}

// The dupe check is on: the first packet tossed again goes to BAD, while the
// second run's packet, with serials of its own, is imported.
TEST_F(CrashmailTest, SecondRunIsNoDupe) {
  bbs_.WriteAnnounce();
  ASSERT_EQ(bbs_.dir.RunWith({"--announce=announce.cfg"}).status, 0);
  std::string first = bbs_.Inbound().at(0);
  std::string first_bytes = bbs_.dir.Read("ftn/in/" + first);
  ASSERT_NO_FATAL_FAILURE(Toss(bbs_));
  ASSERT_EQ(bbs_.dir.RunWith({"--announce=announce.cfg"}).status, 0);
  ASSERT_NE(bbs_.Inbound().at(0), first);
  ASSERT_NO_FATAL_FAILURE(Toss(bbs_));
  EXPECT_EQ(Area(bbs_, "announce").size(), 2u) << bbs_.dir.Read("ftn/toss.out");
  EXPECT_TRUE(Area(bbs_, "bad").empty());

  bbs_.dir.Write("ftn/in/" + first, first_bytes);
  ASSERT_NO_FATAL_FAILURE(Toss(bbs_));
  EXPECT_EQ(Area(bbs_, "announce").size(), 2u);
  EXPECT_EQ(Area(bbs_, "bad").size(), 1u) << bbs_.dir.Read("ftn/toss.out");
}

// The password is checked: a packet whose password is not the node's is
// refused whole.
TEST_F(CrashmailTest, PacketOfAnotherPasswordIsRefused) {
  WriteCrashmailPrefs(bbs_, "Other8");
  bbs_.WriteAnnounce();
  ASSERT_EQ(bbs_.dir.RunWith({"--announce=announce.cfg"}).status, 0);
  std::string packet = bbs_.Inbound().at(0);
  ASSERT_NO_FATAL_FAILURE(Toss(bbs_));
  EXPECT_TRUE(Area(bbs_, "announce").empty());
  EXPECT_EQ(bbs_.Inbound(), std::vector<std::string>{packet + ".bad"})
      << bbs_.dir.Read("ftn/toss.out");
}

// The bulletin is the same bytes with --announce as without it; the run
// leaves the packet and the serial file besides.
TEST(AnnounceTest, BulletinIsWhatTheRunWithoutItWrites) {
  Bbs plain;
  ASSERT_EQ(plain.dir.RunWith({"--files"}).status, 0);
  Bbs bbs;
  bbs.WriteAnnounce();
  std::vector<std::string> before = bbs.dir.Names();
  ASSERT_EQ(bbs.dir.RunWith({"--files", "--announce=announce.cfg"}).status, 0);
  EXPECT_EQ(bbs.dir.Read("NEWFILES.TXT"), plain.dir.Read("NEWFILES.TXT"));
  std::vector<std::string> after = bbs.dir.Names();
  std::vector<std::string> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(added));
  EXPECT_EQ(added, (std::vector<std::string>{".tavlorix-msgid", "NEWFILES.TXT"}));
  EXPECT_EQ(bbs.Inbound().size(), 1u);
}

struct BadAnnounce {
  const char* name;
  std::string text;
  std::string line;  // standard error's first line
};

const BadAnnounce kBadAnnounces[] = {
    {"Missing", "",
     "tavlorix: announce.cfg: cannot read the announcement file: No such file or directory"},
    {"NoArea", "Address 2:5020/1042\nDirectory in\n",
     "tavlorix: announce.cfg: no Area line: name the echomail area, as 'Area ANNOUNCE'"},
    {"NoAddress", "Area A\nDirectory in\n",
     "tavlorix: announce.cfg: no Address line: give this system's address, as 'Address "
     "2:5020/1042'"},
    {"NoDirectory", "Area A\nAddress 2:5020/1042\n",
     "tavlorix: announce.cfg: no Directory line: name the directory the tosser takes packets "
     "from"},
    {"BadAddress", "Area A\n; ours\nAddress 2:5020\nDirectory in\n",
     "tavlorix: announce.cfg:3: bad address '2:5020': write zone:net/node or zone:net/node.point"},
    {"PasswordTooLong", "Area A\nAddress 2:5020/1042\nPassword NINECHARS\nDirectory in\n",
     "tavlorix: announce.cfg:3: the packet password is 9 bytes long; a packet holds at most 8"},
    {"UnknownKey", "Area A\nAddress 2:5020/1042\nDirectory in\nOrgin Mine\n",
     "tavlorix: announce.cfg:4: unknown keyword 'Orgin': the keywords are Area, Address, "
     "Destination, From, To, Subject, Origin, Password, Directory, Split"},
};

class BadAnnounceTest : public ::testing::TestWithParam<BadAnnounce> {};

// Nothing is read: the directory holds no TAVLORIX.CFG, which a run would
// fail on with status 1.
TEST_P(BadAnnounceTest, RefusedBeforeAnythingIsRead) {
  const BadAnnounce& c = GetParam();
  Scratch dir;
  if (std::string(c.name) != "Missing") dir.Write("announce.cfg", c.text);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--announce=announce.cfg"},
        std::vector<std::string>{"--check", "--announce", "announce.cfg"}}) {
    Result run = dir.RunWith(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.line + "\nTry 'tavlorix --help' for more information.\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadAnnounceTest, ::testing::ValuesIn(kBadAnnounces), CaseName());

// No packet directory: the bulletin is what a run without --announce
// writes, committed; the run ends with 4 and says why.
TEST(AnnounceFailureTest, PacketFailureLeavesTheBulletinAndExitsWithFour) {
  Bbs plain;
  ASSERT_EQ(plain.dir.RunWith({"--files"}).status, 0);
  Bbs bbs;
  bbs.WriteAnnounce();
  fs::remove(bbs.Path("ftn/in"));
  Result run = bbs.dir.RunWith({"--files", "--report", "--announce=announce.cfg"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(bbs.dir.Read("NEWFILES.TXT"), plain.dir.Read("NEWFILES.TXT"));
  EXPECT_NE(run.err.find("tavlorix: writing the announcement packet: ftn/in/."), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(": No such file or directory; the bulletin is in place, no packet was "
                         "written\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("tavlorix: report: bulletin: "), std::string::npos);
  EXPECT_NE(run.err.find("tavlorix: report: announcement packet: not written\n"),
            std::string::npos);
}

// A block file skipped and the packet failed: 4, and both are named.
TEST(AnnounceFailureTest, SkippedBlockAndFailedPacketExitWithFour) {
  Bbs bbs;
  bbs.WriteAnnounce();
  fs::remove(bbs.Path("BLOCKS/SNOOPY.BLK"));
  fs::remove(bbs.Path("ftn/in"));
  Result run = bbs.dir.RunWith({"-k", "--announce=announce.cfg"});
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.err.find("tavlorix: warning: copying the block file of AREA SNOOPY"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("tavlorix: writing the announcement packet: "), std::string::npos)
      << run.err;
}

// What --check says of the rest of the setup stays; a Directory that cannot
// take a new file is one error more, on its line of FILE.
TEST(AnnounceCheckTest, DirectoryThatCannotTakeAFile) {
  Bbs bbs;
  bbs.WriteAnnounce();
  std::string setup = bbs.dir.RunWith({"--check"}).out;
  EXPECT_EQ(bbs.dir.RunWith({"--check", "--announce=announce.cfg"}).out, setup);
  fs::remove(bbs.Path("ftn/in"));
  Result run = bbs.dir.RunWith({"--check", "--announce=announce.cfg"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, (setup == "ok\n" ? "" : setup) +
                         "announce.cfg:10: error: the packet directory ftn/in does not exist: "
                         "create it or correct Directory\n");
}

}  // namespace
}  // namespace tavlorix
