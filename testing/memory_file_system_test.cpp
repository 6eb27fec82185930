#include "testing/memory_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/posix/posix_file_system.h"
#include "testing/error_of.h"
#include "testing/failing_file_system.h"
#include "testing/filling_disk.h"
#include "testing/lock_holder.h"
#include "testing/scratch_directory.h"
#include "textfile/channel_table.h"

namespace tavlorix {
namespace {

// A disk as the tests set it up: the memory one, or the real one in a
// scratch directory, which the memory one is held against.
class TestDisk {
 public:
  virtual ~TestDisk() = default;
  virtual FileSystem& fs() = 0;
  virtual void Write(const std::string& relative, const std::string& bytes) = 0;
  virtual std::string Read(const std::string& relative) = 0;
  virtual bool Exists(const std::string& relative) = 0;
  virtual void MakeDirectory(const std::string& relative) = 0;
  virtual void SetReadOnly(const std::string& relative) = 0;
  virtual void LockElsewhere(const std::string& relative, bool exclusive) = 0;
  virtual std::string HostPath(const std::string& relative) = 0;
};

class MemoryDisk : public TestDisk {
 public:
  FileSystem& fs() override { return fs_; }
  void Write(const std::string& relative, const std::string& bytes) override {
    fs_.Write(relative, bytes);
  }
  std::string Read(const std::string& relative) override { return fs_.Read(relative); }
  bool Exists(const std::string& relative) override { return fs_.Exists(relative); }
  void MakeDirectory(const std::string& relative) override { fs_.MakeDirectory(relative); }
  void SetReadOnly(const std::string& relative) override { fs_.SetReadOnly(relative); }
  void LockElsewhere(const std::string& relative, bool exclusive) override {
    fs_.LockElsewhere(relative, exclusive);
  }
  std::string HostPath(const std::string& relative) override { return fs_.HostPath(relative); }

 private:
  MemoryFileSystem fs_;
};

class RealDisk : public TestDisk {
 public:
  // The last holder first: a holder's process keeps the release pipes of
  // those made before it open.
  ~RealDisk() override {
    while (!locks_.empty()) locks_.pop_back();
  }
  FileSystem& fs() override { return fs_; }
  void Write(const std::string& relative, const std::string& bytes) override {
    dir_.Write(relative, bytes);
  }
  std::string Read(const std::string& relative) override { return dir_.Read(relative); }
  bool Exists(const std::string& relative) override { return dir_.Exists(relative); }
  void MakeDirectory(const std::string& relative) override { dir_.MakeDirectory(relative); }
  void SetReadOnly(const std::string& relative) override {
    ::chmod((dir_.path() / relative).c_str(), 0444);
  }
  void LockElsewhere(const std::string& relative, bool exclusive) override {
    locks_.push_back(
        std::make_unique<LockHolder>(dir_.path() / relative, exclusive ? F_WRLCK : F_RDLCK));
    ASSERT_TRUE(locks_.back()->locked());
  }
  std::string HostPath(const std::string& relative) override { return dir_.path() / relative; }

 private:
  ScratchDirectory dir_;
  PosixFileSystem fs_;
  std::vector<std::unique_ptr<LockHolder>> locks_;
};

FullName Named(FileSystem& fs, const std::string& name) {
  return ResolveName(name, fs.CurrentDirectory());
}

std::string ReadAll(HostFile& file) {
  std::string bytes;
  char buffer[4];
  while (std::size_t got = file.Read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

std::string Put(HostFile& file, const std::string& bytes) {
  EXPECT_EQ(file.Write(bytes.data(), bytes.size()), bytes.size());
  return bytes;
}

// Every behaviour the stages rely on, on both disks.
class BothDisksTest : public ::testing::TestWithParam<bool> {
 protected:
  BothDisksTest() {
    if (GetParam()) {
      disk_ = std::make_unique<MemoryDisk>();
    } else {
      disk_ = std::make_unique<RealDisk>();
    }
  }

  FileSystem& fs() { return disk_->fs(); }
  FullName Name(const std::string& name) { return Named(fs(), name); }
  std::optional<Error> OpenInputError(const std::string& name) {
    return CaughtError([&] { fs().OpenInput(Name(name)); });
  }
  std::optional<Error> OpenOutputError(const std::string& name) {
    return CaughtError([&] { fs().OpenOutput(Name(name)); });
  }

  std::unique_ptr<TestDisk> disk_;
};

TEST_P(BothDisksTest, FindsEntriesByTheirDosNamesInAnyLetterCase) {
  disk_->Write("ABC.TXT", "capitals");
  disk_->Write("lower.txt", "small");
  disk_->Write("SUB/in.tic", "below");
  EXPECT_EQ(ReadAll(*fs().OpenInput(Name("abc.txt"))), "capitals");
  EXPECT_EQ(ReadAll(*fs().OpenInput(Name("LOWER.TXT"))), "small");
  EXPECT_EQ(ReadAll(*fs().OpenInput(Name("sub\\IN.TIC"))), "below");
  EXPECT_EQ(fs().OpenInput(Name("sub\\IN.TIC"))->HostPath(), disk_->HostPath("SUB/in.tic"));
  EXPECT_EQ(fs().HostPathOf(Name("sub\\IN.TIC")), disk_->HostPath("SUB/in.tic"));
  EXPECT_EQ(fs().HostPathOf(Name("sub\\NONE.TIC")), std::nullopt);
  EXPECT_EQ(fs().HostPathOf(Name("NODIR\\IN.TIC")), std::nullopt);
}

TEST_P(BothDisksTest, RaisesWhatTheDiskRaisesWithTheHostPath) {
  disk_->Write("FILE.TXT", "x");
  disk_->Write(".hidden", "x");
  disk_->MakeDirectory("DIR");
  struct Case {
    const char* name;
    int error;
    const char* host_path;
  };
  for (const Case& c :
       {Case{"MISSING.TXT", kFileNotFound, "MISSING.TXT"},
        Case{"NODIR\\X.TXT", kPathNotFound, "NODIR/X.TXT"},
        Case{"FILE.TXT\\X.TXT", kPathNotFound, "FILE.TXT"},
        Case{"DIR", kPathFileAccessError, "DIR"}, Case{"*.TXT", kBadFileName, nullptr}}) {
    std::optional<Error> error = OpenInputError(c.name);
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->number(), c.error) << c.name;
    if (c.host_path) {
      EXPECT_EQ(error->detail().host_path, disk_->HostPath(c.host_path)) << c.name;
    }
  }
  EXPECT_EQ(fs().List(Name(".")).size(), 2u) << "the hidden entry is never seen";
}

TEST_P(BothDisksTest, MakesFilesInCapitalsAndKeepsWhatAnOpenForOutputFinds) {
  disk_->Write("old.txt", "abcdef");
  Put(*fs().OpenOutput(Name("new.txt")), "made");
  Put(*fs().OpenOutput(Name("OLD.TXT")), "XY");
  EXPECT_EQ(disk_->Read("NEW.TXT"), "made");
  EXPECT_EQ(disk_->Read("old.txt"), "XYcdef");
  std::unique_ptr<HostFile> file = fs().OpenOutput(Name("OLD.TXT"));
  file->Truncate();
  Put(*file, "z");
  EXPECT_EQ(disk_->Read("old.txt"), "z");
}

TEST_P(BothDisksTest, RefusesToWriteOrDeleteAReadOnlyFileOrADirectory) {
  disk_->Write("RO.TXT", "kept");
  disk_->SetReadOnly("RO.TXT");
  disk_->MakeDirectory("DIR");
  EXPECT_EQ(OpenOutputError("RO.TXT")->number(), kPathFileAccessError);
  EXPECT_EQ(OpenOutputError("DIR")->number(), kPathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { fs().Delete(Name("RO.TXT")); }), kPathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { fs().Delete(Name("DIR")); }), kPathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { fs().Delete(Name("NONE.TXT")); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { fs().OpenReplacement(Name("RO.TXT")); }), kPathFileAccessError);
  EXPECT_EQ(fs().ProbeWrite(Name("RO.TXT")), WriteRefusal::kReadOnly);
  EXPECT_EQ(fs().ProbeWrite(Name("DIR")), WriteRefusal::kNone);
  EXPECT_EQ(fs().ProbeWrite(Name("NONE.TXT")), WriteRefusal::kNone);
  EXPECT_EQ(disk_->Read("RO.TXT"), "kept");
}

TEST_P(BothDisksTest, ALockOfAnotherProcessRefusesWhatItKeepsAway) {
  disk_->Write("SHARED.TXT", "s");
  disk_->Write("ONLY.TXT", "o");
  disk_->LockElsewhere("SHARED.TXT", false);
  disk_->LockElsewhere("ONLY.TXT", true);
  EXPECT_EQ(ReadAll(*fs().OpenInput(Name("SHARED.TXT"))), "s");
  EXPECT_EQ(OpenOutputError("SHARED.TXT")->number(), kPermissionDenied);
  EXPECT_EQ(OpenInputError("ONLY.TXT")->number(), kPermissionDenied);
  // Two files of this process never keep each other away.
  std::unique_ptr<HostFile> writer = fs().OpenOutput(Name("MINE.TXT"));
  Put(*writer, "mine");
  EXPECT_EQ(ReadAll(*fs().OpenInput(Name("MINE.TXT"))), "mine");
}

TEST_P(BothDisksTest, ListsAndMatchesInByteOrderOfTheDosNames) {
  disk_->Write("b.tic", "12");
  disk_->Write("A.TIC", "1");
  disk_->Write("longername.tic", "123");
  disk_->MakeDirectory("DIR.TIC");
  std::vector<std::string> listed;
  for (const DirEntry& entry : fs().List(Name("."))) {
    listed.push_back(entry.name.ToString() + (entry.directory ? " dir" : "") + " " +
                     std::to_string(entry.size));
  }
  EXPECT_EQ(listed,
            (std::vector<std::string>{"A.TIC 1", "B.TIC 2", "DIR.TIC dir 0", "LONGER~1.TIC 3"}));
  std::vector<std::string> matched;
  for (const FullName& name : fs().Match(Name("*.TIC"))) {
    matched.push_back(name.components.back().ToString());
  }
  EXPECT_EQ(matched, (std::vector<std::string>{"A.TIC", "B.TIC", "LONGER~1.TIC"}));
  EXPECT_EQ(ReadAll(*fs().OpenInput(Name("LONGER~1.TIC"))), "123");
  EXPECT_EQ(fs().SeenAs(Name("."), "LongerName.TIC"), ShortName("LONGER~1", "TIC"));
  EXPECT_EQ(fs().SeenAs(Name("."), "none.tic"), std::nullopt);
  EXPECT_EQ(fs().SizeOf(Name("B.TIC")), 2u);
  EXPECT_EQ(fs().SizeOf(Name("NONE.TIC")), std::nullopt);
  EXPECT_TRUE(fs().IsDirectory(Name("DIR.TIC")));
  EXPECT_FALSE(fs().IsDirectory(Name("A.TIC")));
  EXPECT_EQ(ErrorOf([&] { fs().List(Name("NODIR")); }), kPathNotFound);
}

TEST_P(BothDisksTest, AReplacementTakesThePlaceOfItsFileAtTheCommitOnly) {
  disk_->Write("news.txt", "last week");
  {
    std::unique_ptr<HostFile> dropped = fs().OpenReplacement(Name("NEWS.TXT"));
    Put(*dropped, "dropped");
    EXPECT_TRUE(disk_->Exists(".news.txt.tavlorix")) << "the bytes wait beside the file";
  }
  EXPECT_EQ(disk_->Read("news.txt"), "last week");
  EXPECT_FALSE(disk_->Exists(".news.txt.tavlorix"));
  std::unique_ptr<HostFile> file = fs().OpenReplacement(Name("NEWS.TXT"));
  Put(*file, "this week");
  EXPECT_EQ(disk_->Read("news.txt"), "last week");
  file->Commit();
  EXPECT_EQ(disk_->Read("news.txt"), "this week");
  EXPECT_FALSE(disk_->Exists(".news.txt.tavlorix"));
  std::unique_ptr<HostFile> made = fs().OpenReplacement(Name("MADE.TXT"));
  EXPECT_FALSE(disk_->Exists("MADE.TXT"));
  Put(*made, "new");
  made->Commit();
  EXPECT_EQ(disk_->Read("MADE.TXT"), "new");
}

TEST_P(BothDisksTest, AFileDeletedStaysReadableToItsOpenFile) {
  disk_->Write("GONE.TXT", "still here");
  std::unique_ptr<HostFile> file = fs().OpenInput(Name("GONE.TXT"));
  fs().Delete(Name("GONE.TXT"));
  EXPECT_FALSE(disk_->Exists("GONE.TXT"));
  EXPECT_EQ(ReadAll(*file), "still here");
}

INSTANTIATE_TEST_SUITE_P(Disks, BothDisksTest, ::testing::Values(true, false),
                         [](const auto& test) { return test.param ? "Memory" : "Real"; });

TEST(MemoryFileSystemTest, WorksInItsOwnDirectory) {
  MemoryFileSystem fs("/home/bbs");
  EXPECT_EQ(fs.CurrentDirectory(), "\\HOME\\BBS");
  fs.Write("IN/A.TIC", "x");
  EXPECT_EQ(fs.HostPath("IN/A.TIC"), "/home/bbs/IN/A.TIC");
  EXPECT_EQ(fs.Names("IN"), std::vector<std::string>{"A.TIC"});
  EXPECT_EQ(ReadAll(*fs.OpenInput(Named(fs, "C:\\HOME\\BBS\\IN\\A.TIC"))), "x");
}

TEST(MemoryFileSystemTest, FailsOnDemand) {
  MemoryFileSystem fs;
  fs.Write("BAD.TXT", "x");
  fs.Write("SECRET.TXT", "x");
  fs.FailReads("BAD.TXT");
  fs.SetUnreadable("SECRET.TXT");
  std::unique_ptr<HostFile> bad = fs.OpenInput(Named(fs, "BAD.TXT"));
  EXPECT_EQ(ErrorOf([&] { ReadAll(*bad); }), kDeviceIoError);
  EXPECT_EQ(ErrorOf([&] { fs.OpenInput(Named(fs, "SECRET.TXT")); }), kPathFileAccessError);
  fs.MakeDirectory("RO");
  fs.SetReadOnly("RO");
  EXPECT_EQ(fs.ProbeWrite(Named(fs, "RO\\NEW.TXT")), WriteRefusal::kDirectory);
  EXPECT_EQ(ErrorOf([&] { fs.OpenOutput(Named(fs, "RO\\NEW.TXT")); }), kPathFileAccessError);
}

TEST(MemoryFileSystemTest, KeepsWhenEachFileWasWritten) {
  MemoryFileSystem fs;
  fs.Write("OLD.TXT", "x");
  fs.SetModified("OLD.TXT", 1000);
  fs.now = 2000;
  Put(*fs.OpenOutput(Named(fs, "NEW.TXT")), "y");
  EXPECT_EQ(fs.ModifiedAt(Named(fs, "OLD.TXT")), 1000);
  EXPECT_EQ(fs.ModifiedAt(Named(fs, "NEW.TXT")), 2000);
  EXPECT_EQ(fs.ModifiedAt(Named(fs, "NONE.TXT")), std::nullopt);
  EXPECT_EQ(fs.List(Named(fs, "."))[0].modified, 2000);
}

// The doubles that ration space and refuse requests pass them on to it.
TEST(MemoryFileSystemTest, CarriesTheFillingAndFailingDoubles) {
  MemoryFileSystem memory;
  FillingDisk filling(memory);
  FailingFileSystem failing(filling);
  filling.Limit(3);
  ChannelTable files(failing);
  files.Open("OUT.TXT", 1, Mode::kOutput);
  files.WriteLine(1, "too long");
  EXPECT_EQ(ErrorOf([&] { files.Close(1); }), kDiskFull);
  EXPECT_EQ(memory.Read("OUT.TXT"), "too");
  EXPECT_EQ(failing.counts().open_output, 1);
  failing.RefuseOpen(kPermissionDenied);
  EXPECT_EQ(ErrorOf([&] { files.Open("OUT.TXT", 2, Mode::kInput); }), kPermissionDenied);
}

}  // namespace
}  // namespace tavlorix
