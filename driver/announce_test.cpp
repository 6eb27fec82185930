#include "driver/announce.h"

#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "gtest/gtest.h"
#include "platform/posix/posix_file_system.h"
#include "stages/announcement.h"
#include "testing/case_name.h"
#include "testing/filling_disk.h"
#include "testing/scratch_directory.h"
#include "testing/testing_host.h"

namespace tavlorix {
namespace {

// A disk that fills up once the packet is begun: room bytes more from then
// on, and with a refusal, a write that does not fit raises it.
class FullAtThePacket : public FillingDisk {
 public:
  FullAtThePacket(FileSystem& inner, std::size_t room, int refusal)
      : FillingDisk(inner), room_(room), refusal_(refusal) {}
  std::unique_ptr<HostFile> OpenNewHostFile(const std::string& path) override {
    if (path.ends_with(".pkt")) Limit(room_, refusal_);
    return FillingDisk::OpenNewHostFile(path);
  }

 private:
  std::size_t room_;
  int refusal_;
};

void WriteWeek(const ScratchDirectory& dir) {
  dir.Write("TAVLORIX.CFG", "IN\r\nNEWS.TXT\r\n");
  dir.Write("IN/A.TIC", "Area alpha\r\n");
  dir.Write("TAVLORIX.DAT", "AREA ALPHA,Alpha files,ALPHA.BLK\r\n");
  dir.Write("QLEPHEAD.DAT", "\r\n  The Lighthouse  \r\nnew this week\r\n");
  std::string block;
  for (int i = 0; i < 400; ++i) block += "alpha.zip " + std::to_string(i) + "\r\n";
  dir.Write("ALPHA.BLK", block);
  dir.Write("NEWS.TXT", "last week\r\n");
  dir.MakeDirectory("OUTBOUND");
}

Announcement Posting(std::size_t split = 16000) {
  ParsedAnnouncement parsed = ParseAnnounceFile(
      "Area ANNOUNCE\nAddress 2:5020/1042\nDirectory OUTBOUND\nSplit " + std::to_string(split));
  EXPECT_FALSE(parsed.error);
  return parsed.announcement;
}

struct Full {
  const char* name;
  std::size_t room;
  int refusal;
};

const Full kFulls[] = {
    {"NoRoomAtAll", 0, 0},
    {"RoomForPart", 3000, 0},
    {"WriteRefused", 3000, kDiskFull},
};

class AnnounceDiskFullTest : public ::testing::TestWithParam<Full> {};

TEST_P(AnnounceDiskFullTest, LeavesNoPacketAndTheBulletinCommitted) {
  const Full& c = GetParam();
  ScratchDirectory dir;
  WriteWeek(dir);
  PosixFileSystem posix;
  FullAtThePacket disk(posix, c.room, c.refusal);
  TestingHost host(disk);
  tavlorix::Run run(host);
  Announcement announcement = Posting(1000);  // several messages: more than one write
  EXPECT_EQ(RunProgram(run, &announcement), kExitPublishFailed);
  EXPECT_EQ(
      dir.Read("NEWS.TXT").rfind("\r\n  THE LIGHTHOUSE  \r\nNEW THIS WEEK\r\nALPHA FILES\r\n", 0),
      0u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "OUTBOUND"));
  EXPECT_NE(host.stderr_bytes.find("Disk full"), std::string::npos) << host.stderr_bytes;
  EXPECT_TRUE(host.stderr_bytes.ends_with("; the bulletin is in place, no packet was written\n"))
      << host.stderr_bytes;
  EXPECT_TRUE(run.report.packet.empty());
}

INSTANTIATE_TEST_SUITE_P(Disks, AnnounceDiskFullTest, ::testing::ValuesIn(kFulls), CaseName());

// The packet's serials follow on from the last run's, in the serial file
// that each run updates, and the origin line is the template's first line.
TEST(AnnounceTest, SerialsNeverRepeatAcrossRuns) {
  ScratchDirectory dir;
  WriteWeek(dir);
  dir.Write("NEWS.TXT", dir.Read("ALPHA.BLK"));  // a bulletin of several messages
  PosixFileSystem posix;
  Announcement announcement = Posting(1000);
  std::time_t now = 0x6b000000;
  PostedPacket first = PostBulletin(posix, announcement, "NEWS.TXT", now);
  EXPECT_EQ(first.path, "OUTBOUND/6b000000.pkt");
  ASSERT_GT(first.messages, 1u);
  std::uint32_t last = 0x6b000000 + static_cast<std::uint32_t>(first.messages) - 1;
  char expected[32];
  std::snprintf(expected, sizeof expected, "%08x\n", last);
  EXPECT_EQ(dir.Read(kSerialFile), expected);
  // The same second again: the serials go on after the last one.
  PostedPacket second = PostBulletin(posix, announcement, "NEWS.TXT", now);
  std::snprintf(expected, sizeof expected, "OUTBOUND/%08x.pkt", last + 1);
  EXPECT_EQ(second.path, expected);
  std::string packet = dir.Read(first.path);
  EXPECT_NE(packet.find(" * Origin:   The Lighthouse (2:5020/1042)\r"), std::string::npos);
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path() / "OUTBOUND")->path().extension(),
            ".pkt");
}

TEST(MessageSubjectTest, DatesOfExpandGoIn) {
  Announcement announcement;
  announcement.header.subject = "New files @since@ to @DATE@";
  WeekDates dates{"2027-01-04", "2026-12-28"};
  EXPECT_EQ(MessageSubject(announcement, &dates), "New files 2026-12-28 to 2027-01-04");
  EXPECT_EQ(MessageSubject(announcement, nullptr), "New files @since@ to @DATE@");
}

TEST(FirstSerialTest, TimeOrOneMoreThanTheLast) {
  EXPECT_EQ(FirstSerial(1000, std::nullopt), 1000u);
  EXPECT_EQ(FirstSerial(1000, 5000u), 5001u);
  EXPECT_EQ(FirstSerial(1000, 10u), 1000u);
}

}  // namespace
}  // namespace tavlorix
