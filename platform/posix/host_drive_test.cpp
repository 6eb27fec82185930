#include "platform/posix/host_drive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "common/error.h"
#include "testing/error_of.h"
#include "testing/lock_holder.h"
#include "testing/scratch_directory.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;

// Runs in a fresh directory under /tmp that is the working directory.
class HostDriveTest : public testing::Test {
 protected:
  ScratchDirectory dir_;  // the working directory
  fs::path root_ = dir_.path();

  FullName Name(std::string_view name) { return ResolveName(name, files_->CurrentDirectory()); }

  void Put(const std::string& path, const std::string& content) { dir_.Write(path, content); }
  std::string Get(const std::string& path) { return dir_.Read(path); }
  std::string ReadAll(const std::string& dos_name) {
    auto file = files_->OpenInput(Name(dos_name));
    char buffer[512];
    std::size_t n = file->Read(buffer, sizeof buffer);
    return std::string(buffer, n);
  }

  // The file system takes the working directory at its first use; a test
  // that moves on starts a new one there.
  void MoveTo(const fs::path& dir) {
    fs::current_path(dir);
    files_ = std::make_unique<HostDrive>();
  }
  std::unique_ptr<HostDrive> files_ = std::make_unique<HostDrive>();
};

TEST_F(HostDriveTest, WorkingDirectoryIsNamedByAliases) {
  // The scratch directory itself has an 8.3 name; the long name is made here,
  // where no other process adds entries that could move its alias.
  fs::create_directory(root_ / "tavlorix work");
  fs::current_path(root_ / "tavlorix work");
  std::string root_dos = files_->CurrentDirectory();
  EXPECT_EQ(root_dos.substr(0, 5), "\\TMP\\");
  EXPECT_EQ(root_dos.find("tavlorix"), std::string::npos);
  EXPECT_NE(root_dos.find("\\TAVLOR~1"), std::string::npos) << root_dos;
  fs::create_directory(root_ / "tavlorix work/My Folder");
  MoveTo(root_ / "tavlorix work/My Folder");
  EXPECT_EQ(files_->CurrentDirectory(), root_dos + "\\MYFOLD~1");
  Put("tavlorix work/My Folder/x.dat", "here");
  EXPECT_EQ(ReadAll("X.DAT"), "here");
  EXPECT_EQ(ReadAll(root_dos + "\\MYFOLD~1\\X.DAT"), "here");
  EXPECT_EQ(ReadAll("..\\MYFOLD~1\\x.dat"), "here");
}

TEST_F(HostDriveTest, MatchesWithoutCaseAndFillingBlanks) {
  fs::create_directory(root_ / "In");
  Put("In/abc.tic", "Area alpha\r\n");
  EXPECT_EQ(ReadAll("IN\\ABC     .TIC"), "Area alpha\r\n");
  EXPECT_EQ(ReadAll("in   \\Abc.tic"), "Area alpha\r\n");
}

TEST_F(HostDriveTest, LongNamesAreReachedThroughAliases) {
  Put("longfilename.tic", "long");
  Put("LONGFI~1.TIC", "taken");
  EXPECT_EQ(ReadAll("LONGFI~2.TIC"), "long");
  EXPECT_EQ(ReadAll("LONGFI~1.TIC"), "taken");
  EXPECT_EQ(ErrorOf([&] { files_->OpenInput(Name("longfilename")); }), kFileNotFound);
}

TEST_F(HostDriveTest, SharedShortNameGoesToFirstInByteOrder) {
  Put("abc.tic", "lower");
  Put("ABC.TIC", "upper");
  EXPECT_EQ(ReadAll("abc.tic"), "upper");
  EXPECT_EQ(ReadAll("ABC~1.TIC"), "lower");
}

TEST_F(HostDriveTest, HiddenDirectoryAboveWorkingDirectoryGetsAName) {
  fs::create_directories(root_ / ".config/sub");
  std::string root_dos = files_->CurrentDirectory();
  MoveTo(root_ / ".config/sub");
  EXPECT_EQ(files_->CurrentDirectory(), root_dos + "\\_~1.CON\\SUB");
  Put(".config/sub/x.dat", "x");
  Put(".config/y.dat", "y");
  EXPECT_EQ(ReadAll("X.DAT"), "x");
  EXPECT_EQ(ReadAll("..\\Y.DAT"), "y");
}

TEST_F(HostDriveTest, DirectoryThatCannotBeReadIsSearched) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  fs::create_directory(root_ / "locked");
  Put("locked/abc.tic", "found");
  ::chmod((root_ / "locked").c_str(), 0311);
  EXPECT_EQ(ReadAll("LOCKED\\ABC.TIC"), "found");
  EXPECT_EQ(ErrorOf([&] { files_->OpenInput(Name("LOCKED\\NONE.TIC")); }), kFileNotFound);
}

TEST_F(HostDriveTest, HiddenFilesAreNeverSeen) {
  Put(".hidden", "secret");
  Put(".longhidden.dat", "secret");
  Put("visible.dat", "");
  EXPECT_EQ(files_->List(Name(".")).size(), 1u);
  EXPECT_EQ(files_->Match(Name("*.*")).size(), 1u);
  EXPECT_EQ(ErrorOf([&] { files_->OpenInput(Name("_~1.HID")); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files_->Delete(Name("_~1.HID")); }), kFileNotFound);
  EXPECT_TRUE(fs::exists(root_ / ".hidden"));
}

TEST_F(HostDriveTest, OutputCreatesCapitalNameAndKeepsOldContent) {
  { files_->OpenOutput(Name("new.dat")); }
  EXPECT_TRUE(fs::exists(root_ / "NEW.DAT"));
  EXPECT_EQ(fs::file_size(root_ / "NEW.DAT"), 0u);
  Put("old.dat", "old content");
  auto file = files_->OpenOutput(Name("OLD.DAT"));
  EXPECT_FALSE(fs::exists(root_ / "OLD.DAT"));
  EXPECT_EQ(Get("old.dat"), "old content");
  file->Truncate();
  EXPECT_EQ(file->Write("new", 3), 3u);
  file.reset();
  EXPECT_EQ(Get("old.dat"), "new");
}

TEST_F(HostDriveTest, ReadOnlyFileIsRefused) {
  Put("ro.dat", "keep");
  ::chmod((root_ / "ro.dat").c_str(), 0444);
  EXPECT_EQ(ErrorOf([&] { files_->OpenOutput(Name("RO.DAT")); }), kPathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { files_->OpenReplacement(Name("RO.DAT")); }), kPathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { files_->Delete(Name("RO.DAT")); }), kPathFileAccessError);
  EXPECT_EQ(Get("ro.dat"), "keep");
  EXPECT_EQ(ReadAll("RO.DAT"), "keep");
}

TEST_F(HostDriveTest, NonRegularFilesAreRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0644), 0);
  fs::create_directory(root_ / "sub");
  fs::create_directory_symlink(root_ / "sub", root_ / "link");
  auto start = std::chrono::steady_clock::now();
  for (const char* name : {"PIPE", "SUB", "LINK", "C:\\", "\\TMP"}) {
    EXPECT_EQ(ErrorOf([&] { files_->OpenInput(Name(name)); }), kPathFileAccessError) << name;
    EXPECT_EQ(ErrorOf([&] { files_->OpenReplacement(Name(name)); }), kPathFileAccessError) << name;
    if (std::string_view(name) == "LINK") continue;  // see below
    EXPECT_EQ(ErrorOf([&] { files_->OpenOutput(Name(name)); }), kPathFileAccessError) << name;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Output never goes through a link: the link goes, the directory stays.
  EXPECT_EQ(ErrorOf([&] { files_->OpenOutput(Name("LINK")); }), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "link")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root_ / "LINK")));
  EXPECT_TRUE(fs::is_empty(root_ / "sub"));
}

TEST_F(HostDriveTest, MissingDirectoryIsPathNotFound) {
  Put("file.dat", "");
  for (const char* name : {"NODIR\\X.DAT", "FILE.DAT\\X.DAT", "D:\\X.DAT"}) {
    EXPECT_EQ(ErrorOf([&] { files_->OpenInput(Name(name)); }), kPathNotFound) << name;
    EXPECT_EQ(ErrorOf([&] { files_->OpenOutput(Name(name)); }), kPathNotFound) << name;
    EXPECT_EQ(ErrorOf([&] { files_->OpenReplacement(Name(name)); }), kPathNotFound) << name;
    EXPECT_EQ(ErrorOf([&] { files_->Match(Name(name)); }), kPathNotFound) << name;
  }
  EXPECT_EQ(ErrorOf([&] { files_->OpenInput(Name("MISSING.DAT")); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files_->List(Name("FILE.DAT")); }), kPathNotFound);
  EXPECT_FALSE(files_->IsDirectory(Name("FILE.DAT")));
  EXPECT_FALSE(files_->IsDirectory(Name("D:\\")));
  EXPECT_TRUE(files_->IsDirectory(Name("C:\\")));
}

// Also the copy another run is writing to replace a file that is not there yet.
TEST_F(HostDriveTest, LockOfAnotherProcessIsPermissionDenied) {
  Put("locked.dat", "x");
  Put(".GONE.DAT.tavlorix", "another run's copy");
  {
    LockHolder locked(root_ / "locked.dat", F_WRLCK);
    LockHolder copy(root_ / ".GONE.DAT.tavlorix", F_WRLCK);
    EXPECT_TRUE(locked.locked());
    EXPECT_TRUE(copy.locked());
    EXPECT_EQ(ErrorOf([&] { files_->OpenInput(Name("LOCKED.DAT")); }), kPermissionDenied);
    EXPECT_EQ(ErrorOf([&] { files_->OpenOutput(Name("LOCKED.DAT")); }), kPermissionDenied);
    EXPECT_EQ(ErrorOf([&] { files_->OpenReplacement(Name("LOCKED.DAT")); }), kPermissionDenied);
    EXPECT_EQ(ErrorOf([&] { files_->OpenReplacement(Name("GONE.DAT")); }), kPermissionDenied);
    EXPECT_EQ(Get(".GONE.DAT.tavlorix"), "another run's copy");
  }
  EXPECT_EQ(ReadAll("LOCKED.DAT"), "x");
}

// The names in the scratch directory, hidden ones included.
std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// While it is written the replacement is no entry DOS sees, and readers of
// the name get the previous file; the commit puts it in place with the
// previous file's permission bits.
TEST_F(HostDriveTest, ReplacementIsSeenOnlyOnceCommitted) {
  Put("news.txt", "last week");
  ::chmod((root_ / "news.txt").c_str(), 0640);
  auto file = files_->OpenReplacement(Name("NEWS.TXT"));
  EXPECT_EQ(file->HostPath(), (root_ / "news.txt").string());
  file->Truncate();
  EXPECT_EQ(file->Write("this week", 9), 9u);
  EXPECT_EQ(ReadAll("NEWS.TXT"), "last week");
  EXPECT_EQ(files_->Match(Name("*.*")).size(), 1u);
  EXPECT_EQ(files_->List(Name(".")).size(), 1u);
  file->Commit();
  EXPECT_EQ(Get("news.txt"), "this week");
  EXPECT_EQ(fs::status(root_ / "news.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  file.reset();
  EXPECT_EQ(Entries(root_), (std::set<std::string>{"news.txt"}));
}

// Megabytes written in blocks, as a large bulletin is, with syncs under way
// while it is written: the commit puts every byte in place; a dropped one
// leaves nothing behind.
TEST_F(HostDriveTest, LargeReplacementIsCommittedWhole) {
  std::string block(512, 'x');
  std::string all;
  for (int i = 0; i < 6 * 2048; ++i) {
    block[0] = static_cast<char>('a' + i % 26);
    all += block;
  }
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "dropped");
    Put("news.txt", "last week");
    auto file = files_->OpenReplacement(Name("NEWS.TXT"));
    file->Truncate();
    for (std::size_t at = 0; at < all.size(); at += 512) {
      ASSERT_EQ(file->Write(all.data() + at, 512), 512u);
    }
    if (commit) file->Commit();
    file.reset();
    EXPECT_EQ(Get("news.txt"), commit ? all : "last week");
    EXPECT_EQ(Entries(root_), (std::set<std::string>{"news.txt"}));
  }
}

// A replacement finished (its channel closed) stays locked until it is
// committed: another run takes an unlocked copy for one left by a killed run,
// and would remove it.
TEST_F(HostDriveTest, AFinishedReplacementStaysLockedUntilItsCommit) {
  Put("news.txt", "last week");
  auto file = files_->OpenReplacement(Name("NEWS.TXT"));
  file->Truncate();
  file->Write("this week", 9);
  file->Finished();
  EXPECT_FALSE(LockHolder(root_ / ".news.txt.tavlorix", F_WRLCK).locked());
  file->Commit();
  EXPECT_EQ(Get("news.txt"), "this week");
}

// The space set aside for what is held is not left to the committed file:
// the disk holds no more of it than its bytes need, whatever it held ahead.
TEST_F(HostDriveTest, CommittedReplacementKeepsNoSpacePastItsEnd) {
  constexpr std::size_t kSize = 100000;
  std::string block(500, 'x');
  auto file = files_->OpenReplacement(Name("NEWS.TXT"));
  file->Truncate();
  for (std::size_t at = 0; at < kSize; at += block.size()) {
    ASSERT_EQ(file->Write(block.data(), block.size()), block.size());
  }
  file->Finished();
  file->Commit();
  file.reset();
  struct stat st;
  ASSERT_EQ(::stat((root_ / "NEWS.TXT").c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), kSize);
  EXPECT_LE(static_cast<std::size_t>(st.st_blocks) * 512, (kSize + 4095) / 4096 * 4096 + 4096);
}

// A file size limit stands for a disk that fills up while the bulletin is
// written: the block that passes it is stored in part, at the same block with
// or without space set aside before, whether the limit lies in the first run
// of held bytes or further on.
TEST_F(HostDriveTest, ReplacementMeetsAFullDiskAtTheSameBlock) {
  struct sigaction ignore = {};
  struct sigaction before = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before);
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (rlim_t limit : {rlim_t{10000}, rlim_t{100000}, rlim_t{300000}}) {
    SCOPED_TRACE(limit);
    auto file = files_->OpenReplacement(Name("NEWS.TXT"));
    file->Truncate();
    struct rlimit small = saved;
    small.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string block(512, 'x');
    std::size_t stored = 0;
    std::size_t put = 0;
    int blocks = 0;
    do {
      put = file->Write(block.data(), block.size());
      stored += put;
      ++blocks;
    } while (put == block.size() && blocks < 1000);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(stored, limit);
    EXPECT_EQ(blocks, static_cast<int>(limit / 512) + 1);
    file->Commit();
    EXPECT_EQ(Get("NEWS.TXT").size(), limit);
  }
  ::sigaction(SIGXFSZ, &before, nullptr);
}

TEST_F(HostDriveTest, ReplacementDroppedLeavesTheNameAsItWas) {
  Put("old.txt", "last week");
  for (const char* name : {"OLD.TXT", "NEW.TXT"}) {
    auto file = files_->OpenReplacement(Name(name));
    EXPECT_EQ(file->Write("partial", 7), 7u);
  }
  EXPECT_EQ(Entries(root_), (std::set<std::string>{"old.txt"}));
  EXPECT_EQ(Get("old.txt"), "last week");
}

// A copy left by a run that was killed is replaced; a link to the bulletin
// stays a link, and the file it leads to is replaced.
TEST_F(HostDriveTest, ReplacementTakesOverAStrayCopyAndFollowsALink) {
  fs::create_directory(root_ / "www");
  Put("www/bulletin.txt", "last week");
  Put("www/.bulletin.txt.tavlorix", "left by a killed run");
  fs::create_symlink(root_ / "www/bulletin.txt", root_ / "NEWS.TXT");
  auto file = files_->OpenReplacement(Name("NEWS.TXT"));
  EXPECT_EQ(file->Write("this week", 9), 9u);
  file->Commit();
  file.reset();
  EXPECT_TRUE(fs::is_symlink(root_ / "NEWS.TXT"));
  EXPECT_EQ(Get("www/bulletin.txt"), "this week");
  EXPECT_EQ(Entries(root_ / "www"), (std::set<std::string>{"bulletin.txt"}));
}

// A link made before the first run leads to no file yet: the file is made
// where the last link of the chain points, a relative link read from its own
// directory, and every link stays a link.
struct DanglingLinkCase {
  const char* name;
  const char* bulletin;                                    // the DOS name of the bulletin
  std::vector<std::pair<std::string, std::string>> links;  // where, what it holds
};

TEST_F(HostDriveTest, ReplacementThroughALinkToNoFileYetMakesTheFileItPointsTo) {
  const std::string absolute = (root_ / "www/bulletin.txt").string();
  const DanglingLinkCase cases[] = {
      {"absolute", "NEWS.TXT", {{"NEWS.TXT", absolute}}},
      {"relative", "NEWS.TXT", {{"NEWS.TXT", "www/bulletin.txt"}}},
      {"relative, from a folder", "PUB\\NEWS.TXT", {{"pub/news.txt", "../www/bulletin.txt"}}},
      {"a chain",
       "PUB\\NEWS.TXT",
       {{"pub/news.txt", "../www/current"}, {"www/current", "bulletin.txt"}}},
  };
  for (const DanglingLinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "www");
    fs::remove_all(root_ / "pub");
    fs::remove(root_ / "NEWS.TXT");
    fs::create_directory(root_ / "www");
    fs::create_directory(root_ / "pub");
    for (const auto& [where, what] : c.links) fs::create_symlink(what, root_ / where);
    files_ = std::make_unique<HostDrive>();
    auto file = files_->OpenReplacement(Name(c.bulletin));
    EXPECT_EQ(file->HostPath(), absolute);
    EXPECT_EQ(file->Write("this week", 9), 9u);
    EXPECT_FALSE(fs::exists(root_ / "www/bulletin.txt"));
    file->Commit();
    file.reset();
    EXPECT_EQ(Get("www/bulletin.txt"), "this week");
    for (const auto& [where, what] : c.links) {
      EXPECT_TRUE(fs::is_symlink(root_ / where)) << where;
      EXPECT_EQ(fs::read_symlink(root_ / where), what) << where;
    }
  }
}

// A link into a folder that is not there is refused as a missing path, and
// nothing is made anywhere.
TEST_F(HostDriveTest, ReplacementThroughALinkIntoNoFolderIsAMissingPath) {
  fs::create_symlink("www/bulletin.txt", root_ / "NEWS.TXT");
  EXPECT_EQ(ErrorOf([&] { files_->OpenReplacement(Name("NEWS.TXT")); }), kPathNotFound);
  EXPECT_TRUE(fs::is_symlink(root_ / "NEWS.TXT"));
  EXPECT_EQ(Entries(root_), (std::set<std::string>{"NEWS.TXT"}));
}

// The web server that reads the bulletin through its group keeps it: the
// replacement gets the old file's owner and group, and its mode.
TEST_F(HostDriveTest, ReplacementKeepsTheOwnerAndGroupOfTheFileItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNogroup = 65534;
  Put("news.txt", "last week");
  ASSERT_EQ(::chown((root_ / "news.txt").c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(::chmod((root_ / "news.txt").c_str(), 0640), 0);
  auto file = files_->OpenReplacement(Name("NEWS.TXT"));
  file->Truncate();
  EXPECT_EQ(file->Write("this week", 9), 9u);
  file->Commit();
  struct stat st = {};
  ASSERT_EQ(::stat((root_ / "news.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNogroup);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Get("news.txt"), "this week");
}

// Where the directory takes no new file but the bulletin may be written, it
// is written in place, the new bytes staged until the commit copies them
// over it: a shorter one leaves nothing of the old behind, and one dropped
// leaves it as it was.
TEST_F(HostDriveTest, ReplacementInADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "root makes files in any directory";
  fs::create_directory(root_ / "pub");
  Put("pub/news.txt", "last week's bulletin");
  ::chmod((root_ / "pub").c_str(), 0555);
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "dropped");
    auto file = files_->OpenReplacement(Name("PUB\\NEWS.TXT"));
    EXPECT_EQ(file->HostPath(), (root_ / "pub/news.txt").string());
    file->Truncate();
    EXPECT_EQ(file->Write("this week", 9), 9u);
    EXPECT_EQ(ReadAll("PUB\\NEWS.TXT"), "last week's bulletin");
    if (commit) file->Commit();
  }
  EXPECT_EQ(Get("pub/news.txt"), "this week");
  EXPECT_EQ(Entries(root_ / "pub"), (std::set<std::string>{"news.txt"}));
  EXPECT_EQ(ErrorOf([&] { files_->OpenReplacement(Name("PUB\\OTHER.TXT")); }),
            kPathFileAccessError);
}

TEST_F(HostDriveTest, ChannelsOfThisProcessShareAFile) {
  Put("block.dat", "lines");
  auto output = files_->OpenOutput(Name("BLOCK.DAT"));
  auto input = files_->OpenInput(Name("BLOCK.DAT"));
  char buffer[8];
  EXPECT_EQ(input->Read(buffer, sizeof buffer), 5u);
  EXPECT_NE(files_->OpenOutput(Name("BLOCK.DAT")), nullptr);
}

TEST_F(HostDriveTest, MatchGivesNormalFilesInNameOrder) {
  for (const char* name : {"ticarea.txt", "TICAREA.DAT", "ticarea", "ticareas.dat", "other.dat"}) {
    Put(name, "");
  }
  fs::create_directory(root_ / "ticarea.dir");
  std::vector<std::string> names;
  for (const FullName& match : files_->Match(Name("TICAREA.*"))) {
    EXPECT_FALSE(match.pattern);
    names.push_back(match.ToString().substr(match.ToString().rfind('\\') + 1));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"TICAREA", "TICAREA.DAT", "TICAREA.TXT"}));
  EXPECT_TRUE(files_->Match(Name("NONE.*")).empty());
}

TEST_F(HostDriveTest, DeleteRemovesAndForgets) {
  Put("ticarea.dat", "x");
  EXPECT_EQ(ReadAll("TICAREA.DAT"), "x");
  files_->Delete(Name("TICAREA.DAT"));
  EXPECT_FALSE(fs::exists(root_ / "ticarea.dat"));
  EXPECT_EQ(ErrorOf([&] { files_->OpenInput(Name("TICAREA.DAT")); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files_->Delete(Name("TICAREA.DAT")); }), kFileNotFound);
  fs::create_directory(root_ / "sub");
  EXPECT_EQ(ErrorOf([&] { files_->Delete(Name("SUB")); }), kPathFileAccessError);
}

// A pool without workers that notes every close handed to it.
class NotingPool : public WorkerPool {
 public:
  struct Closed {
    nlink_t links;
    off_t size;
    off_t length;
    bool operator==(const Closed&) const = default;
  };
  NotingPool() : WorkerPool(0, 1, 0, 0) {}
  void CutAndClose(int fd, off_t length) override {
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    closed.push_back({st.st_nlink, st.st_size, length});
    CutAndCloseNow(fd, length);
  }
  std::vector<Closed> closed;
};

// What frees a file's disk space goes to the pool: a file
// deleted that has data and the file a committed replacement took the place
// of, with no name left to them, and the space the replacement set aside
// past its end, to be cut off. An empty file deleted and a replacement
// dropped give it nothing.
TEST_F(HostDriveTest, ThePoolClosesWhatFreesDiskSpace) {
  using Freed = NotingPool::Closed;
  NotingPool pool;
  std::vector<Freed>& freed = pool.closed;
  files_ = std::make_unique<HostDrive>(pool);
  Put("ticarea.dat", "lines");
  Put("ticinfo.dat", "");
  files_->Delete(Name("TICAREA.DAT"));
  files_->Delete(Name("TICINFO.DAT"));
  EXPECT_FALSE(fs::exists(root_ / "ticarea.dat"));
  EXPECT_FALSE(fs::exists(root_ / "ticinfo.dat"));
  EXPECT_EQ(freed, (std::vector<Freed>{{0, 5, -1}}));
  Put("news.txt", "last weeks");
  for (bool commit : {false, true}) {
    auto file = files_->OpenReplacement(Name("NEWS.TXT"));
    file->Truncate();
    file->Write("this week", 9);
    if (commit) file->Commit();
  }
  EXPECT_EQ(freed, (std::vector<Freed>{{0, 5, -1}, {1, 9, 9}, {0, 10, -1}}));
  EXPECT_EQ(Get("news.txt"), "this week");
  files_.reset();
}

TEST_F(HostDriveTest, ListGivesEntriesInNameOrder) {
  Put("b.dat", "12345");
  Put("a b.txt", "");
  Put("longer name.txt", "");
  fs::create_directory(root_ / "sub");
  std::vector<DirEntry> entries = files_->List(Name("."));
  std::vector<std::string> names;
  for (const DirEntry& entry : entries) names.push_back(entry.name.ToString());
  EXPECT_EQ(names, (std::vector<std::string>{"A B.TXT", "B.DAT", "LONGER~1.TXT", "SUB"}));
  EXPECT_EQ(entries[1].size, 5u);
  EXPECT_FALSE(entries[1].directory);
  EXPECT_TRUE(entries[3].directory);
  EXPECT_GT(entries[1].modified, 0);
  EXPECT_GT(files_->FreeBytes(), 0u);
}

// The host names' byte order is not the DOS names' ("Zz" comes first, "a_b"
// before "aab"), two long names share their first eight bytes, and the
// sizes and dates are asked for in jobs that may run in any order and on
// any thread: every entry still shows its own size, the second listing too.
TEST_F(HostDriveTest, ListShowsEveryEntryWithItsOwnSize) {
  const std::vector<std::pair<std::string, std::string>> listed = {
      {"aab", "AAB"},
      {"ab-x", "AB-X"},
      {"ab.c", "AB.C"},
      {"a_b", "A_B"},
      {"longname_a.txt", "LONGNA~1.TXT"},
      {"longname_b.txt", "LONGNA~2.TXT"},
      {"Zz", "ZZ"}};
  for (std::size_t i = 0; i < listed.size(); ++i) Put(listed[i].first, std::string(i + 1, 'x'));
  Put(".hidden", "");
  // Each item on a thread of its own, the last first.
  class BackwardsElsewhere : public WorkerPool {
   public:
    BackwardsElsewhere() : WorkerPool(0, 1, 0, 0) {}
    void RunInParallel(std::size_t count, const RangeJob& job) override {
      std::thread runner([&] {
        for (std::size_t i = count; i-- > 0;) job(i, i + 1);
      });
      runner.join();
    }
  } pool;
  files_ = std::make_unique<HostDrive>(pool);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<DirEntry> entries = files_->List(Name("."));
    ASSERT_EQ(entries.size(), listed.size()) << "pass " << pass;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(entries[i].name.ToString(), listed[i].second) << "pass " << pass;
      EXPECT_EQ(entries[i].size, i + 1) << listed[i].second << ", pass " << pass;
    }
  }
  files_.reset();
}

TEST_F(HostDriveTest, NamesKeepTheirMeaningUntilANameIsMissing) {
  fs::create_directory(root_ / "in");
  Put("in/longname_b.txt", "b");
  EXPECT_EQ(ReadAll("IN\\LONGNA~1.TXT"), "b");
  EXPECT_EQ(ErrorOf([&] { files_->OpenInput(Name("IN\\NEW.TIC")); }), kFileNotFound);
  // Another process adds a name that sorts first: the alias still means the
  // entry it meant when the directory was read (as in a listing taken before).
  Put("in/longname_a.txt", "a");
  EXPECT_EQ(ReadAll("IN\\LONGNA~1.TXT"), "b");
  // A name that is not found reads the directory again.
  Put("in/new.tic", "new");
  EXPECT_EQ(ReadAll("IN\\NEW.TIC"), "new");
  EXPECT_EQ(ReadAll("IN\\LONGNA~1.TXT"), "a");
  EXPECT_EQ(ReadAll("IN\\LONGNA~2.TXT"), "b");
}

TEST_F(HostDriveTest, DirectoryPutInThePlaceOfAnotherIsReachedOnceItsParentIsReadAgain) {
  fs::create_directories(root_ / "in" / "sub");
  Put("in/sub/a.tic", "a");
  EXPECT_EQ(ReadAll("IN\\SUB\\A.TIC"), "a");
  // Another process moves it away and makes a new one with the same DOS name.
  fs::rename(root_ / "in" / "sub", root_ / "in" / "old");
  fs::create_directory(root_ / "in" / "Sub");
  Put("in/Sub/b.tic", "b");
  // A directory name not found in IN reads IN again; from then on IN\SUB is
  // the new directory.
  EXPECT_EQ(ErrorOf([&] { files_->OpenInput(Name("IN\\NONE\\X.TIC")); }), kPathNotFound);
  EXPECT_EQ(ReadAll("IN\\SUB\\B.TIC"), "b");
}

// What would refuse a write is found without writing: the owner write bit
// makes a file read-only also for root; a name that is not there is asked of
// its directory, which root may always write.
TEST_F(HostDriveTest, ProbeWriteFindsWhatWouldRefuseAWrite) {
  Put("pub/news.txt", "bulletin");
  Put("pub/old.txt", "read-only");
  ::chmod((root_ / "pub/old.txt").c_str(), 0444);
  ASSERT_EQ(::mkfifo((root_ / "pub/fifo").c_str(), 0666), 0);
  bool root = ::geteuid() == 0;
  ::chmod((root_ / "pub").c_str(), 0555);
  struct Probe {
    const char* name;
    WriteRefusal refusal;
  };
  const Probe probes[] = {
      {"PUB\\NEWS.TXT", WriteRefusal::kNone},
      {"PUB\\OLD.TXT", WriteRefusal::kReadOnly},
      {"PUB\\FIFO", WriteRefusal::kNotAFile},
      {"PUB\\NEW.TXT", root ? WriteRefusal::kNone : WriteRefusal::kDirectory},
      {"PUB", root ? WriteRefusal::kNone : WriteRefusal::kDirectory},
      {"NEW.TXT", WriteRefusal::kNone},
      {"NOWHERE\\NEW.TXT", WriteRefusal::kNone},  // the open tells
  };
  for (const Probe& probe : probes) {
    EXPECT_EQ(files_->ProbeWrite(Name(probe.name)), probe.refusal) << probe.name;
  }
  ::chmod((root_ / "pub").c_str(), 0755);
  EXPECT_EQ(Get("pub/news.txt"), "bulletin");
  EXPECT_EQ(Entries(root_ / "pub"), (std::set<std::string>{"fifo", "news.txt", "old.txt"}));
}

// A long host name is seen under its alias; a name DOS takes as it is, or
// one that is not there, has none to offer.
TEST_F(HostDriveTest, SeenAsGivesTheAliasOfALongHostName) {
  Put("blocks/SnoopyUtilities.blk", "x");
  Put("blocks/games.blk", "x");
  FullName blocks = Name("BLOCKS");
  std::optional<ShortName> alias = files_->SeenAs(blocks, "SNOOPYUTILITIES.BLK");
  ASSERT_TRUE(alias);
  EXPECT_EQ(alias->ToString(), "SNOOPY~1.BLK");
  EXPECT_EQ(files_->SeenAs(blocks, "GAMES.BLK")->ToString(), "GAMES.BLK");
  EXPECT_FALSE(files_->SeenAs(blocks, "Snoopy.blk"));
  EXPECT_FALSE(files_->SeenAs(Name("NOWHERE"), "games.blk"));
}

}  // namespace
}  // namespace tavlorix
