// Inbound directories that a careless or hostile sender can produce: TIC
// "files" that are FIFOs, devices or directories, endless first lines, binary
// garbage, host names DOS refuses, more TIC files than a run can count, and a
// disk that fills up under the output file.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <regex>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "testing/host_tools.h"
#include "tests/harness.h"
#include "tests/process.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;

// A working directory with the inbound IN, the output NEWS.TXT and one area
// ONE that the table knows, arriving as IN/A.TIC.
struct Bbs {
  Bbs() {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.Write("IN/A.TIC", "Area one\r\nFile one.zip\r\n");
    dir.Write("TAVLORIX.DAT", "AREA ONE,One,ONE.BLK\r\n");
    dir.Write("QLEPHEAD.DAT", "head\r\n");
    dir.Write("ONE.BLK", "x\r\n");
  }
  std::string In(const std::string& name) const { return dir.path() + "/IN/" + name; }
  Scratch dir;
};

const std::string kBulletinWithOne = Lines({"HEAD", "ONE", "X"});

std::string Report(const std::string& message, const std::string& place) {
  return "\r\n" + message + " in module TAVLORIX at address " + place + "\r\n";
}

bool IsAnyReport(const std::string& out) {
  static const std::regex pattern(
      "\r\n[A-Za-z/ ]+ in module TAVLORIX at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  return std::regex_match(out, pattern) && out.find("Unprintable") == std::string::npos;
}

// Writes bytes at offset 0 of a new file and makes it size bytes long; what
// lies beyond the bytes is a hole that reads as NUL and costs no disk.
void MakeSparse(const std::string& path, const std::string& bytes, off_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

// Returns false when the host does not allow the entry to be made.
using Maker = std::function<bool(const std::string& path, const Scratch& dir)>;

bool MakeFifo(const std::string& path, const Scratch&) {
  return mkfifo(path.c_str(), 0644) == 0;
}

bool MakeCharDevice(const std::string& path, const Scratch&) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;  // the host's /dev/zero
}

bool MakeSocket(const std::string& path, const Scratch&) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  bool made = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);  // the socket file stays
  return made;
}

Maker SymlinkTo(std::string target) {
  return [target](const std::string& path, const Scratch& dir) {
    std::string resolved = target.front() == '/' ? target : dir.path() + "/" + target;
    return symlink(resolved.c_str(), path.c_str()) == 0;
  };
}

struct OddEntryCase {
  const char* name;
  Maker make;
  const char* message;
  const char* reason;  // what standard error says of it
};

// Names the case in test listings.
class OddTicEntryTest : public ::testing::TestWithParam<OddEntryCase> {};

// The run reads A.TIC, then meets X.TIC: it must neither wait on it nor read
// it, and ends at that open with the file layer's error.
TEST_P(OddTicEntryTest, IsRefusedAtItsOpenWithoutWaiting) {
  Bbs s;
  s.dir.MakeDirectory("ELSEWHERE");
  s.dir.MakeDirectory("IN/ELSEWHERE");
  if (!GetParam().make(s.In("X.TIC"), s.dir)) GTEST_SKIP() << "the host refuses to make it";
  Finished run = RunChild(s.dir, std::chrono::seconds(10));
  ASSERT_FALSE(run.timed_out) << "the run waited on the entry";
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Report(GetParam().message, "0003:0006"));
  EXPECT_EQ(run.err, "tavlorix: opening a TIC file: IN\\X.TIC (" + s.In("X.TIC") +
                         "): " + GetParam().reason + "\n");
  EXPECT_EQ(s.dir.Read("TICAREA.DAT"), "AREA ONE\r\n");
  EXPECT_TRUE(s.dir.Exists("TICINFO.DAT"));
  EXPECT_FALSE(s.dir.Exists("NEWS.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, OddTicEntryTest,
    ::testing::Values(
        OddEntryCase{"Fifo", MakeFifo, "Path/File access error", "Path/File access error"},
        // A link out of the inbound is refused before what it leads to is
        // looked at.
        OddEntryCase{"SymlinkToDevZero", SymlinkTo("/dev/zero"), "Path/File access error",
                     "Permission denied"},
        OddEntryCase{"CharDevice", MakeCharDevice, "Path/File access error",
                     "Path/File access error"},
        OddEntryCase{"Socket", MakeSocket, "Path/File access error", "No such device or address"},
        OddEntryCase{"SymlinkToDirectory", SymlinkTo("ELSEWHERE"), "Path/File access error",
                     "Permission denied"},
        OddEntryCase{"SymlinkToDirectoryInside", SymlinkTo("IN/ELSEWHERE"),
                     "Path/File access error", "Is a directory"},
        OddEntryCase{
            "Directory",
            [](const std::string& path, const Scratch&) { return mkdir(path.c_str(), 0755) == 0; },
            "Path/File access error", "Is a directory"},
        OddEntryCase{"DanglingSymlink", SymlinkTo("IN/GONE.TIC"), "Path/File access error",
                     "Permission denied"}),
    CaseName());

struct HugeCase {
  const char* name;
  std::string bytes;  // the start of H.TIC; the rest up to its size is a hole
  off_t size;
  int status;
  std::string out;
  std::string bulletin;  // "" when none is written
  std::string err = "";  // standard error, with {H} for the host path of H.TIC
};

// Names the case in test listings.
class HugeTicTest : public ::testing::TestWithParam<HugeCase> {};

// However big the first line, the run reads at most what a text value holds
// and keeps its memory small.
TEST_P(HugeTicTest, FirstLineIsBoundedInTimeAndMemory) {
  const HugeCase& c = GetParam();
  Bbs s;
  MakeSparse(s.In("H.TIC"), c.bytes, c.size);
  Finished run = RunChild(s.dir, std::chrono::seconds(15));
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, c.out);
  std::string err = c.err;
  if (std::size_t at = err.find("{H}"); at != std::string::npos) err.replace(at, 3, s.In("H.TIC"));
  EXPECT_EQ(WithoutWarnings(run.err), err);
  EXPECT_EQ(s.dir.Exists("NEWS.TXT") ? s.dir.Read("NEWS.TXT") : "", c.bulletin);
  EXPECT_GT(run.peak_kib, 0) << "the run was never measured";
  EXPECT_LT(run.peak_kib, 64 * 1024) << "peak memory of the run";
}

constexpr off_t kMiB = 1 << 20;

INSTANTIATE_TEST_SUITE_P(
    Lines, HugeTicTest,
    ::testing::Values(
        // 100 MB without a CR: the read gives up at the longest line a text holds.
        HugeCase{"HundredMegabytesWithoutCr", std::string(kMiB, 'a'), 100 * kMiB, 1,
                 Report("Illegal function call", "0003:0007"), "",
                 "tavlorix: reading the area line of a TIC file: IN\\H.TIC ({H}), line 1: the line "
                 "runs past 32766 bytes\n"},
        // NUL bytes are dropped, so the line never grows; it ends empty at the
        // end of the file and the empty area is dropped from the list.
        HugeCase{"TwoMegabytesOfNul", "", 2 * kMiB, 0, "", kBulletinWithOne},
        // The longest line there is, then the rest is never read.
        HugeCase{"LongestLineThenEndless", std::string(32766, 'a') + "\r" + std::string(kMiB, 'b'),
                 100 * kMiB, 0, "", kBulletinWithOne}),
    CaseName());

// With --files the whole TIC file is read: 100 MB of keyword lines, one of
// them far longer than a text value, still run in bounded memory, and the
// entry keeps only its bounded description.
TEST(HugeTicTest, WholeFileForItsEntryIsBoundedInTimeAndMemory) {
  Bbs s;
  std::string start = "Area one\r\nFile big.zip\r\nSize 104857600\r\n";
  for (int i = 0; i < 40; ++i) start += "Desc short line\r\n";
  start += "LDesc " + std::string(kMiB, 'l');  // the rest of the file goes on with NUL
  MakeSparse(s.In("H.TIC"), start, 100 * kMiB);
  Finished run = RunChild(s.dir, std::chrono::seconds(30), {"--files"});
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  std::string bulletin = s.dir.Exists("NEWS.TXT") ? s.dir.Read("NEWS.TXT") : "";
  const std::string entry = "BIG.ZIP       104857600  " + std::string(54, 'L') + "\r\n";
  EXPECT_EQ(bulletin.find(kBulletinWithOne + entry), 0u) << bulletin.substr(0, 200);
  std::size_t end =
      bulletin.find("L...\r\nONE.ZIP\r\n2 FILES, 104857600 BYTES (1 OF UNKNOWN SIZE)\r\n");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(std::count(bulletin.begin(), bulletin.begin() + end + 1, 'L'), 4096 - 3);
  EXPECT_GT(run.peak_kib, 0) << "the run was never measured";
  EXPECT_LT(run.peak_kib, 64 * 1024) << "peak memory of the run";
}

struct GarbageCase {
  const char* name;
  unsigned seed;
  bool any_byte;  // else no LF and no Ctrl-Z, which would change what is read back
};

// Names the case in test listings.
class GarbageTest : public ::testing::TestWithParam<GarbageCase> {};

// 300 TIC files whose content is random bytes (CR, LF, NUL, Ctrl-Z, bytes
// above 127 and all): the run ends normally or with one numbered error.
TEST_P(GarbageTest, RunEndsNormallyOrWithANumberedError) {
  const GarbageCase& c = GetParam();
  Bbs s;
  std::mt19937 random(c.seed);
  for (int i = 0; i < 300; ++i) {
    std::string bytes(std::uniform_int_distribution<int>(1, 700)(random), ' ');
    for (char& byte : bytes) {
      byte = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
      if (!c.any_byte && (byte == '\n' || byte == '\x1A')) byte = '?';
    }
    char name[16];
    std::snprintf(name, sizeof name, "T%03d.TIC", i);
    s.dir.Write(std::string("IN/") + name, bytes);
  }
  Finished run = RunChild(s.dir);
  ASSERT_FALSE(run.timed_out);
  ASSERT_FALSE(run.killed) << "signal " << run.status - 128;
  if (run.status == 0) {
    EXPECT_EQ(WithoutWarnings(run.err), "");
    EXPECT_EQ(run.out, "");
    std::string bulletin = s.dir.Read("NEWS.TXT");
    EXPECT_TRUE(bulletin == kBulletinWithOne || bulletin == "HEAD\r\n") << bulletin;
  } else {
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(IsAnyReport(run.out)) << run.out;
    EXPECT_TRUE(std::regex_match(run.err, std::regex("tavlorix: [^\n]+\n"))) << run.err;
  }
  if (!c.any_byte) {
    // Without LF and Ctrl-Z every area line comes back whole, and A.TIC's is found.
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(s.dir.Read("NEWS.TXT"), kBulletinWithOne);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GarbageTest,
                         ::testing::Values(GarbageCase{"AnyByte1", 1, true},
                                           GarbageCase{"AnyByte2", 2, true},
                                           GarbageCase{"AnyByte3", 3, true},
                                           GarbageCase{"NoLfNoCtrlZ", 4, false}),
                         CaseName());

// Host names that DOS could not hold, each seen under its 8.3 name or its
// alias, and every one of them read.
TEST(HostileNamesTest, FilesWithRefusedBytesAreReadThroughTheirAliases) {
  const std::vector<std::string> names = {
      "a+b.tic",        "x,y.TIC",          "semi;colon.tic",   "q\"uote.tic",     "lt<gt>.tic",
      "[br].tic",       "bar|pipe.tic",     "ctl\x01\x1f.tic",  "sp ace.tic",      "trail .tic",
      "hi\xe9\xff.tic", "two.dots.tic",     "nodelist.z52.tic", "back\\slash.tic", "colon:x.tic",
      "eq=.tic",        "st*r.tic",         "qu?st.tic",        "+++.tic",         "abc.tic",
      "ABC.TIC",        "verylongname.tic", "verylongnamf.tic", "del\x7f.tic",     "x.t+ic"};
  Scratch dir;
  WriteConfig(dir, "IN", "NEWS.TXT");
  dir.Write("QLEPHEAD.DAT", "");
  std::string table;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    char area[32];
    std::snprintf(area, sizeof area, "AREA H%02zu", i);
    dir.Write("IN/" + names[i], std::string(area) + "\r\n");
    table += std::string(area) + ",Heading " + std::to_string(i) + ",B.BLK\r\n";
    expected.push_back("HEADING " + std::to_string(i));
  }
  dir.Write("TAVLORIX.DAT", table);
  dir.Write("B.BLK", "");
  Result result = dir.Run();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(dir.Read("NEWS.TXT"), Lines(expected));
  EXPECT_EQ(dir.Names("IN").size(), names.size()) << "the run renamed or removed a file";
}

// Makes count TIC files IN/00000.TIC ... whose area lines run backwards, so
// that the sort has work to do.
void MakeTicFiles(const Scratch& dir, int count) {
  dir.MakeDirectory("IN");
  for (int i = 0; i < count; ++i) {
    char name[64], line[32];
    std::snprintf(name, sizeof name, "%s/IN/%05d.TIC", dir.path().c_str(), i);
    int n = std::snprintf(line, sizeof line, "Area %05d\r\n", count - 1 - i);
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, line, n), n);
    close(fd);
  }
}

// 32767 area lines: the read step's counter passes 32767 after the last line,
// the run retries from the sort, and the write step's counter passes it again.
TEST(ManyTicFilesTest, ThirtyTwoThousandSevenHundredSixtySevenOverflow) {
  const int count = 32767;
  Scratch dir;
  WriteConfig(dir, "IN", "NEWS.TXT");
  dir.Write("QLEPHEAD.DAT", "head\r\n");
  dir.Write("TAVLORIX.DAT", "");
  MakeTicFiles(dir, count);
  Finished run = RunChild(dir, std::chrono::seconds(60));
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Report("Overflow", "0004:0012"));
  EXPECT_TRUE(dir.Exists("TICINFO.DAT"));
  ASSERT_TRUE(dir.Exists("TICAREA.DAT"));
  EXPECT_FALSE(dir.Exists("NEWS.TXT"));
  std::string list = dir.Read("TICAREA.DAT");
  ASSERT_EQ(list.size(), static_cast<std::size_t>(count) * 12);
  EXPECT_EQ(list.substr(0, 24), "AREA 00000\r\nAREA 00001\r\n");
  EXPECT_EQ(list.substr(list.size() - 12), "AREA 32766\r\n");
}

// A tmpfs of 64 KiB mounted under the working directory for one test.
class TinyDisk {
 public:
  explicit TinyDisk(const std::string& path) : path_(path) {
    fs::create_directory(path_);
    mounted_ =
        mount("tavlorix-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
  }
  ~TinyDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  TinyDisk(const TinyDisk&) = delete;
  TinyDisk& operator=(const TinyDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// A bulletin of about 150 KB on a disk of 64 KiB: the first "Disk full" is
// retried from the sort (the copy being written is dropped, which gives the
// space back, and written again), and the second one is reported. Last
// week's bulletin stays as it was, and nothing is left beside it.
TEST(FullDiskTest, OutputThatFillsARealDiskIsReportedAsDiskFull) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  Bbs s;
  WriteConfig(s.dir, "IN", "DISK\\NEWS.TXT");
  std::string header;
  for (int i = 0; i < 3000; ++i)
    header += "header line " + std::to_string(i) + " of the bulletin\r\n";
  s.dir.Write("QLEPHEAD.DAT", header);
  TinyDisk disk(s.dir.path() + "/DISK");
  if (!disk.mounted()) GTEST_SKIP() << "the host refuses to mount a tmpfs";
  s.dir.Write("DISK/NEWS.TXT", "last week\r\n");
  Finished run = RunChild(s.dir);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Report("Disk full", "0005:0007"));
  EXPECT_EQ(run.err, "tavlorix: copying the header template: DISK\\NEWS.TXT (" + s.dir.path() +
                         "/DISK/NEWS.TXT): Disk full\n");
  EXPECT_EQ(s.dir.Read("DISK/NEWS.TXT"), "last week\r\n");
  EXPECT_EQ(s.dir.Names("DISK"), std::vector<std::string>{"NEWS.TXT"});
  EXPECT_TRUE(s.dir.Exists("TICAREA.TXT"));
}

// A byte that a terminal obeys rather than shows: a C0 control other than
// a line end (LF, or the CR LF of the error report), DEL, or a byte
// 0x80-0x9F (these texts hold no UTF-8 letter).
bool HoldsRawControlByte(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    bool line_end = text[i] == '\n' || (text[i] == '\r' && text.substr(i + 1, 1) == "\n");
    if ((byte < 0x20 && !line_end) || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) return true;
  }
  return false;
}

struct HostileTextCase {
  const char* name;
  std::function<void(Bbs&)> make;
  std::vector<std::string> args;
  int status;
  std::string shown;  // what the printed line holds of the hostile text
};

class HostileTextTest : public ::testing::TestWithParam<HostileTextCase> {};

// Names and lines from outside reach the terminal with their control bytes
// written out, so a TIC file's name cannot retitle the window or clear the
// screen of the sysop who reads the log.
TEST_P(HostileTextTest, ReachesTheTerminalWithItsControlBytesEscaped) {
  const HostileTextCase& c = GetParam();
  Bbs s;
  c.make(s);
  Result result = s.dir.RunWith(c.args);
  EXPECT_EQ(result.status, c.status) << result.out << result.err;
  std::string printed = result.out + result.err;
  EXPECT_FALSE(HoldsRawControlByte(printed)) << printed;
  EXPECT_NE(printed.find(c.shown), std::string::npos) << printed;
}

const char kTitle[] = "z\x1b]0;OWNED\a\x1b[2J.tic";
const char kTitleShown[] = "z\\033]0;OWNED\\007\\033[2J.tic";
const char kC1Area[] =
    "Area x\x9b"
    "2J\xc2\x9b\r\n";
const char kC1AreaShown[] = "AREA X\\2332J\\302\\233";

INSTANTIATE_TEST_SUITE_P(
    Texts, HostileTextTest,
    ::testing::Values(
        HostileTextCase{
            "TicNameInAWarning",
            [](Bbs& s) { s.dir.Write(std::string("IN/") + kTitle, "Created by x\r\n"); },
            {},
            0,
            kTitleShown},
        HostileTextCase{
            "LineEndInATicName",
            [](Bbs& s) { s.dir.Write("IN/n\ntavlorix: report: forged.tic", "Created by x\r\n"); },
            {},
            0,
            "n\\012tavlorix: report: forged.tic"},
        HostileTextCase{"TicNameInTheFailureLine",
                        [](Bbs& s) { s.dir.MakeDirectory(std::string("IN/") + kTitle); },
                        {},
                        1,
                        kTitleShown},
        HostileTextCase{"C1NameInTheFailureLine",
                        [](Bbs& s) {
                          s.dir.MakeDirectory(
                              "IN/c1\x9b"
                              "2J\xc2\x9b.tic");
                        },
                        {},
                        1,
                        "c1\\2332J\\302\\233.tic"},
        HostileTextCase{"AreaLineInTheReport",
                        [](Bbs& s) { s.dir.Write("IN/B.TIC", kC1Area); },
                        {"--report"},
                        0,
                        std::string("unmatched area: ") + kC1AreaShown + "\n"},
        HostileTextCase{"AreaLineInTheFailureLine",
                        [](Bbs& s) {
                          s.dir.Write("IN/B.TIC", kC1Area);
                          s.dir.Write("TAVLORIX.DAT", std::string("AREA ONE,One,ONE.BLK\r\n") +
                                                          "AREA X\x9b"
                                                          "2J\xc2\x9b,X,GONE.BLK\r\n");
                        },
                        {},
                        1,
                        std::string("copying the block file of ") + kC1AreaShown + ": GONE.BLK"},
        HostileTextCase{"TableKeyInTheCheck",
                        [](Bbs& s) {
                          s.dir.Write("TAVLORIX.DAT",
                                      "AREA \x1b[2J,One,ONE.BLK\r\nAREA \x1b[2J,Two,ONE.BLK\r\n");
                        },
                        {"--check"},
                        0,
                        "the key AREA \\033[2J was given on line 1"},
        HostileTextCase{"InboundInTheCheck",
                        [](Bbs& s) { WriteConfig(s.dir, "IN\x9b", "NEWS.TXT"); },
                        {"--check"},
                        1,
                        "the inbound directory IN\\233 does not exist"},
        HostileTextCase{"UnknownOption", [](Bbs&) {}, {"--\x1b[2J"}, 2, "--\\033[2J"},
        HostileTextCase{
            "DirectoryToEnter", [](Bbs&) {}, {"-C", "/nonexistent\x9b"}, 2, "'/nonexistent\\233'"}),
    CaseName());

}  // namespace
}  // namespace tavlorix
