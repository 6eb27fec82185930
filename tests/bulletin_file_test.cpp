// The bulletin's file on the host, as the sysop sets it up for a web server:
// a link made before the first week, the owner and group it is read by, and
// a directory that takes no new file, where it is written in place.
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;

const std::string kBulletin = "NEW FILES\r\nSNOOPY FILES\r\nS.ZIP  A DOG\r\n";
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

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
  // Gives the directory and everything in it to nobody, for a run as nobody.
  void GiveToNobody() const {
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNogroup), 0);
    }
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNogroup), 0);
  }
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

struct OwnerCase {
  const char* name;
  bool as_nobody;             // the run is made as nobody, else as root
  std::vector<gid_t> groups;  // nobody's other groups
  gid_t group;                // the bulletin's group before the run
  gid_t group_after;
};

// The web server reads the bulletin through its group. A run as root leaves
// it to the owner, group and mode it had; its owner keeps its group where he
// is in that group, and gets his own otherwise. The mode stays.
TEST(BulletinFileTest, TheBulletinKeepsItsOwnerGroupAndModeWhereTheHostAllows) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
  constexpr gid_t kUsers = 100;
  const OwnerCase cases[] = {
      {"root", false, {}, kNogroup, kNogroup},
      {"its owner, in its group", true, {kUsers}, kUsers, kUsers},
      {"its owner, not in its group", true, {}, kUsers, kNogroup},
  };
  for (const OwnerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs s;
    s.dir.Write("NEWFILES.TXT", "LAST WEEK\r\n");
    ASSERT_NO_FATAL_FAILURE(s.GiveToNobody());
    ASSERT_EQ(::chown(s.Path("NEWFILES.TXT").c_str(), kNobody, c.group), 0);
    ASSERT_EQ(::chmod(s.Path("NEWFILES.TXT").c_str(), 0640), 0);
    Result result = c.as_nobody ? s.dir.RunAs(kNobody, kNogroup, c.groups) : s.dir.Run();
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(s.dir.Read("NEWFILES.TXT"), kBulletin);
    struct stat st = {};
    ASSERT_EQ(::stat(s.Path("NEWFILES.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, c.group_after);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

struct InPlaceCase {
  const char* name;
  std::string table;
  int status;
  std::string bulletin;  // what the run leaves in it
};

// Where the directory takes no new file, the bulletin is written in place:
// the new bytes are staged under $TMPDIR and copied over it at the end, so
// the run's own read of it as a block file gets last week's bulletin, and a
// failed run leaves it as it was. The staging file leaves nothing behind. As
// root, which may make files anywhere, the run is made as nobody, the owner
// of the directory. A file size limit ends a run that copies its own growing
// output.
TEST(BulletinFileTest, InPlaceTheNewBytesReachTheBulletinOnlyAtTheEnd) {
  const std::string last_week = "LAST WEEK\r\n";
  // Longer than a channel's buffer: the bulletin is written to before its
  // block is read.
  const std::string header = std::string(600, 'H') + "\r\n";
  const InPlaceCase cases[] = {
      {"an ordinary week", "AREA SNOOPY,Snoopy files,SNOOPY.BLK\r\n", 0,
       header + "SNOOPY FILES\r\nS.ZIP  A DOG\r\n"},
      {"the bulletin as a block file", "AREA SNOOPY,Snoopy files,PUB\\NEWFILES.TXT\r\n", 0,
       header + "SNOOPY FILES\r\n" + last_week},
      {"a block file missing", "AREA SNOOPY,Snoopy files,MISSING.BLK\r\n", 1, last_week},
  };
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (const InPlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs s;
    WriteConfig(s.dir, "INBOUND", "PUB\\NEWFILES.TXT");
    s.dir.Write("TAVLORIX.DAT", c.table);
    s.dir.Write("QLEPHEAD.DAT", header);
    s.dir.Write("PUB/NEWFILES.TXT", last_week);
    s.dir.MakeDirectory("staging");
    ::setenv("TMPDIR", s.Path("staging").c_str(), 1);
    bool root = ::geteuid() == 0;
    if (root) {
      ASSERT_NO_FATAL_FAILURE(s.GiveToNobody());
    }
    ASSERT_EQ(::chmod(s.Path("PUB").c_str(), 0555), 0);
    struct rlimit small = saved;
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Result result = root ? s.dir.RunAs(kNobody, kNogroup) : s.dir.Run();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::unsetenv("TMPDIR");
    ::chmod(s.Path("PUB").c_str(), 0755);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_EQ(s.dir.Read("PUB/NEWFILES.TXT"), c.bulletin);
    EXPECT_EQ(s.dir.Names("PUB"), std::vector<std::string>{"NEWFILES.TXT"});
    EXPECT_EQ(s.dir.Names("staging"), std::vector<std::string>{});
  }
}

// Where neither the bulletin's directory nor the working directory takes a
// new file (the temporary files are there already, so the run fails only
// where the shutdown deletes them), the staged copy goes to the user's own
// directory under /var/tmp when $TMPDIR is of no use; and where no staging
// place takes it, the bulletin is written in place, unstaged, and standard
// error says so. The run is made as nobody, whose directories these are.
TEST(BulletinFileTest, InPlaceTheCopyIsStagedWhereverAPlaceTakesItAndOtherwiseItIsSaid) {
  if (::geteuid() != 0) GTEST_SKIP() << "the staging places are taken from nobody by root";
  const std::vector<std::string> user_dirs = {"/var/tmp/tavlorix-65534", "/tmp/tavlorix-65534"};
  for (const std::string& dir : user_dirs) {
    if (fs::exists(fs::symlink_status(dir))) GTEST_SKIP() << dir << " is there already";
  }
  const std::string last_week = "LAST WEEK\r\n";
  const std::string warning = "tavlorix: warning: the bulletin ";
  for (bool places_taken : {false, true}) {
    SCOPED_TRACE(places_taken ? "no staging place" : "TMPDIR of no use");
    Bbs s;
    WriteConfig(s.dir, "INBOUND", "PUB\\NEWFILES.TXT");
    s.dir.Write("PUB/NEWFILES.TXT", last_week);
    for (const char* name : {"TICINFO.DAT", "TICAREA.DAT", "TICAREA.TXT"}) s.dir.Write(name, "");
    ASSERT_NO_FATAL_FAILURE(s.GiveToNobody());
    ASSERT_EQ(::chmod(s.Path("PUB").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(s.dir.path().c_str(), 0555), 0);
    for (const std::string& dir : user_dirs) {
      if (places_taken) {
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);  // root's: not nobody's
      }
    }
    ::setenv("TMPDIR", "/nonexistent", 1);
    Result check = s.dir.RunAs(kNobody, kNogroup, {}, {"--check"});
    Result result = s.dir.RunAs(kNobody, kNogroup);
    ::unsetenv("TMPDIR");
    ::chmod(s.dir.path().c_str(), 0755);
    ::chmod(s.Path("PUB").c_str(), 0755);
    std::vector<std::string> left;
    for (const std::string& dir : user_dirs) {
      if (fs::exists(dir)) {
        for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path());
        fs::remove(dir);
      }
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "\r\nPath/File access error in module TAVLORIX at address 0007:0006\r\n");
    EXPECT_EQ(left, std::vector<std::string>{});
    const std::string check_warning =
        "TAVLORIX.CFG:2: warning: the bulletin file PUB\\NEWFILES.TXT is in a directory that "
        "takes no new file, and neither";
    EXPECT_EQ(check.out.find(check_warning) != std::string::npos, places_taken) << check.out;
    if (places_taken) {
      EXPECT_TRUE(result.err.starts_with(warning + s.Path("PUB/NEWFILES.TXT") +
                                         " is written in place without a staged copy"))
          << result.err;
      EXPECT_EQ(s.dir.Read("PUB/NEWFILES.TXT"), "NEW FILES\r\nSNOOPY FILES\r\nS.ZIP  A DOG\r\n");
    } else {
      EXPECT_EQ(result.err.find(warning), std::string::npos) << result.err;
      EXPECT_EQ(s.dir.Read("PUB/NEWFILES.TXT"), last_week);
    }
  }
}

// A disk of its own, seen by this test process and the runs it starts only:
// a small tmpfs mounted at a folder in a mount namespace of its own.
class SmallDisk {
 public:
  SmallDisk(const std::string& at, const char* size) : at_(at) {
#ifdef __linux__
    mounted_ = ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
#endif
  }
  ~SmallDisk() {
#ifdef __linux__
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
#endif
  }
  bool mounted() const {
    return mounted_;
  }

 private:
  std::string at_;
  bool mounted_ = false;
};

// In place, the new bytes meet the bulletin's own disk only at the end: a
// disk without space for them is "Disk full" where the bulletin is put in
// place, and the space is asked for before a byte of it changes.
TEST(BulletinFileTest, InPlaceABulletinDiskWithoutRoomIsDiskFullAtTheEnd) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root mounts a disk";
  const std::string last_week = "LAST WEEK\r\n";
  Bbs s;
  WriteConfig(s.dir, "INBOUND", "DISK\\PUB\\NEWFILES.TXT");
  std::string block;
  while (block.size() < 200000) block += std::string(70, 'x') + "\r\n";
  s.dir.Write("SNOOPY.BLK", block);
  s.dir.MakeDirectory("DISK");
  s.dir.MakeDirectory("staging");
  SmallDisk disk(s.Path("DISK"), "256k");
  if (!disk.mounted()) GTEST_SKIP() << "no disk of its own can be mounted here";
  s.dir.Write("DISK/PUB/NEWFILES.TXT", last_week);
  s.dir.Write("DISK/FILLER", std::string(100000, 'f'));
  ASSERT_NO_FATAL_FAILURE(s.GiveToNobody());
  ASSERT_EQ(::chmod(s.Path("DISK/PUB").c_str(), 0555), 0);
  ::setenv("TMPDIR", s.Path("staging").c_str(), 1);
  Result result = s.dir.RunAs(kNobody, kNogroup);
  ::unsetenv("TMPDIR");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "\r\nDisk full in module TAVLORIX at address 0008:0001\r\n");
  EXPECT_TRUE(result.err.starts_with("tavlorix: putting the bulletin in place: ")) << result.err;
  EXPECT_NE(result.err.find("(" + s.Path("DISK/PUB/NEWFILES.TXT") + "): Disk full"),
            std::string::npos)
      << result.err;
  std::string bulletin = s.dir.Read("DISK/PUB/NEWFILES.TXT");
  EXPECT_TRUE(bulletin == last_week) << bulletin.size() << " bytes: " << bulletin.substr(0, 40);
  EXPECT_EQ(s.dir.Names("staging"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavlorix
