// The bulletin's file on the host, as the sysop sets it up for a web server:
// a link made before the first week, and the owner and group it is read by.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;

const std::string kBulletin = "NEW FILES\r\nSNOOPY FILES\r\nS.ZIP  A DOG\r\n";

// A working directory that makes kBulletin into NEWFILES.TXT.
struct Bbs {
  Bbs() {
    WriteConfig(dir, "INBOUND", "NEWFILES.TXT");
    dir.Write("INBOUND/SNOOPY.TIC", "Area snoopy\r\nFile s.zip\r\n");
    dir.Write("TAVLORIX.DAT", "AREA SNOOPY,Snoopy files,SNOOPY.BLK\r\n");
    dir.Write("QLEPHEAD.DAT", "New files\r\n");
    dir.Write("SNOOPY.BLK", "s.zip  a dog\r\n");
  }
  std::string Path(const std::string& relative) const { return dir.path() + "/" + relative; }
  Scratch dir;
};

// The link into the web root is made before the first week: the first run
// makes the file it points to, the next replaces it, and the link stays.
TEST(BulletinFileTest, ALinkMadeBeforeTheFirstWeekGetsItsFile) {
  Bbs s;
  s.dir.MakeDirectory("www");
  fs::create_symlink("www/newfiles.txt", s.Path("NEWFILES.TXT"));
  for (int week = 1; week <= 2; ++week) {
    SCOPED_TRACE(week);
    Result result = s.dir.Run();
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(fs::is_symlink(s.Path("NEWFILES.TXT")));
    EXPECT_EQ(fs::read_symlink(s.Path("NEWFILES.TXT")), "www/newfiles.txt");
    EXPECT_EQ(s.dir.Read("www/newfiles.txt"), kBulletin);
    EXPECT_EQ(s.dir.Names("www"), std::vector<std::string>{"newfiles.txt"});
  }
}

// The web server reads the bulletin through its group: a run as root leaves
// it to the owner, group and mode it had.
TEST(BulletinFileTest, ARunAsRootKeepsTheBulletinsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
  Bbs s;
  s.dir.Write("NEWFILES.TXT", "LAST WEEK\r\n");
  ASSERT_EQ(::chown(s.Path("NEWFILES.TXT").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(s.Path("NEWFILES.TXT").c_str(), 0640), 0);
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(s.dir.Read("NEWFILES.TXT"), kBulletin);
  struct stat st = {};
  ASSERT_EQ(::stat(s.Path("NEWFILES.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace tavlorix
