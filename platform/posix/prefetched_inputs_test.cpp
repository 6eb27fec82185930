#include "platform/posix/prefetched_inputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "platform/posix/host_drive.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/worker_pool.h"
#include "testing/error_of.h"
#include "testing/in_child.h"
#include "testing/lock_holder.h"
#include "testing/scratch_directory.h"
#include "testing/test_labels.h"

namespace tavlorix {
namespace {

// The read-ahead's threads at work: tools/tsan.sh runs these under ThreadSanitizer.
TAVLORIX_TEST_LABELS("threads");

namespace fs = std::filesystem;

// The descriptors this process has open.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Whether another process can take the write lock of path now.
bool OthersCanLock(const fs::path& path) {
  return LockHolder(path, F_WRLCK).locked();
}

// Whether the hints of a test go to the workers with tables of descriptors
// of their own (PrefetchedInputs' readers), where the host has them: every
// test runs both ways.
enum class Readers { kNone, kEveryHint };
Readers readers_now = Readers::kNone;

// The POSIX file system with up to threads workers, one for every name or
// entry asked for at once, and what its read-ahead holds.
class Layer : public PosixFileSystem {
 public:
  explicit Layer(unsigned threads)
      : PosixFileSystem(threads, 1,
                        readers_now == Readers::kEveryHint ? 1 : static_cast<std::size_t>(-1)) {}
  PrefetchedInputs::Load Settled() {
    return read_ahead() != nullptr ? read_ahead()->Settled() : PrefetchedInputs::Load{};
  }
  PrefetchedInputs::Load load() {
    return read_ahead() != nullptr ? read_ahead()->load() : PrefetchedInputs::Load{};
  }
};

// Runs in a fresh working directory under /tmp with the inbound IN.
class ReadAheadTest : public testing::TestWithParam<Readers> {
 protected:
  ScratchDirectory dir_;  // the working directory
  fs::path root_ = dir_.path();

  // The names of the working directory's path are taken at once: the
  // tables read for them are open before any descriptor is counted.
  void SetUp() override {
    readers_now = GetParam();
    fs::create_directory(root_ / "IN");
    posix_.CurrentDirectory();
  }

  void Put(const std::string& path, const std::string& content) { dir_.Write(path, content); }
  // IN\F0.TIC to IN\Fn.TIC, each holding content; their names.
  std::vector<std::string> PutTicFiles(int count, const std::string& content = "x") {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      names.push_back("IN\\F" + std::to_string(i) + ".TIC");
      Put("IN/F" + std::to_string(i) + ".TIC", content);
    }
    return names;
  }
  FullName Name(const std::string& name) { return ResolveName(name, posix_.CurrentDirectory()); }
  std::vector<FullName> Names(const std::vector<std::string>& names) {
    std::vector<FullName> full;
    for (const std::string& name : names) full.push_back(Name(name));
    return full;
  }
  // Sets the time of the host directory dir an hour back: its time then
  // tells any change made to its entries from now on, and the workers close
  // a file they read whole at once.
  void Age(const fs::path& dir) {
    struct stat st;
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec -= 3600;
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
  }
  // Everything the file gives, read as a channel reads: 512 bytes at a time.
  static std::string ReadAll(HostFile& file) {
    std::string all;
    char buffer[512];
    while (std::size_t n = file.Read(buffer, sizeof buffer)) all.append(buffer, n);
    return all;
  }
  // The descriptors open once files has read the directories of the
  // working directory's path, the working directory and the inbound
  // directory.
  std::size_t DescriptorsOfThePosixLayer(FileSystem& files) {
    files.Match(Name("*.*"));
    files.List(Name("IN"));
    return OpenDescriptors();
  }

  HostDrive posix_;
};

TEST_P(ReadAheadTest, HandsOverEveryFileInOrderWithAllItsBytes) {
  std::vector<std::string> names;
  std::vector<std::string> contents;
  for (int i = 0; i < 40; ++i) {
    names.push_back("IN\\F" + std::to_string(i) + ".TIC");
    // Short files, and files longer than the bytes read ahead.
    contents.push_back(
        std::string(static_cast<std::size_t>(i * 97), static_cast<char>('a' + i % 26)) +
        "\r\nend " + std::to_string(i));
    Put("IN/F" + std::to_string(i) + ".TIC", contents.back());
  }
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole" : "first block");
    Layer ahead(4);
    ahead.ExpectInput(Names(names), 512, whole);
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto file = ahead.OpenInput(Name(names[i]));
      EXPECT_EQ(ReadAll(*file), contents[i]) << names[i];
    }
  }
}

// Ends the process with a failure when no Progress has come for limit: a
// wait that never ends would otherwise hold the test until ctest stops it.
// The limit only detects the failure; a hand-over takes microseconds.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) : thread_([this, limit] { Watch(limit); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Progress() { progress_.fetch_add(1, std::memory_order_relaxed); }

 private:
  void Watch(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::uint64_t seen = 0;
    while (!wake_.wait_for(lock, limit, [this] { return done_; })) {
      std::uint64_t now = progress_.load(std::memory_order_relaxed);
      if (now == seen) {
        std::fprintf(stderr, "Watchdog: no hand-over in %lld s after %llu: a wait never ended\n",
                     static_cast<long long>(limit.count()), static_cast<unsigned long long>(now));
        std::abort();
      }
      seen = now;
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::atomic<std::uint64_t> progress_{0};
  std::thread thread_;
};

// The run's thread and the workers race at tens of thousands of hand-overs:
// the run opens each name as soon as the hint is given, so it keeps reaching
// slots whose workers are still at them, waits for them, skips some (which
// waits for every slot passed) and closes what it took while the workers
// close the rest. A wake-up lost at any of them leaves the run waiting for
// ever, which the watchdog turns into a failure.
TEST_P(ReadAheadTest, ManyHandOversRacingTheWorkersEachEnd) {
  std::vector<FullName> names = Names(PutTicFiles(48));
  Watchdog watchdog(std::chrono::seconds(30));
  for (unsigned workers : {1u, 4u, 0u}) {
    // Last, the files read whole are closed on the workers.
    if (workers == 0) {
      Age(root_ / "IN");
      workers = 4;
    }
    Layer ahead(workers);
    for (int round = 0; round < 1000; ++round) {
      ahead.ExpectInput(names, 512, false);
      std::size_t step = round % 3 == 2 ? 2 : 1;  // every third round skips every other name
      for (std::size_t i = step - 1; i < names.size(); i += step) {
        auto file = ahead.OpenInput(names[i]);
        char byte = 0;
        ASSERT_EQ(file->Read(&byte, 1), 1u);
        ASSERT_EQ(byte, 'x');
        watchdog.Progress();
      }
    }
  }
}

// A long hint's names are sorted by directory on the workers: the same
// entry names in two directories, a few at a time, give each directory's own
// file, read ahead.
TEST_P(ReadAheadTest, ALongHintOverTwoDirectoriesGivesEachItsOwnFile) {
  fs::create_directory(root_ / "IN/SUB");
  std::vector<std::string> names;
  for (int i = 0; i < 1200; ++i) {
    std::string dir = i / 3 % 2 == 0 ? "IN" : "IN\\SUB";
    names.push_back(dir + "\\F" + std::to_string(i / 6 * 3 + i % 3) + ".TIC");
    std::string path = names.back();
    for (char& c : path) c = c == '\\' ? '/' : c;
    Put(path, names.back());
  }
  Layer ahead(4);
  ahead.ExpectInput(Names(names), 512, false);
  ahead.Settled();
  for (std::size_t i = 0; i < PrefetchedInputs::kMaxFiles; ++i) {
    std::unique_ptr<HostFile> file;
    ASSERT_EQ(ErrorOf([&] { file = ahead.OpenInput(Name(names[i])); }), 0) << names[i];
    EXPECT_EQ(ReadAll(*file), names[i]);
  }
}

// Opens of names not expected, or out of the expected order, are served too.
TEST_P(ReadAheadTest, OpensOutsideTheExpectedOrderAreServed) {
  for (const char* name : {"A", "B", "C", "D"}) Put(std::string("IN/") + name + ".TIC", name);
  Put("OTHER.DAT", "other");
  Layer ahead(2);
  ahead.ExpectInput(Names({"IN\\A.TIC", "IN\\B.TIC", "IN\\C.TIC", "IN\\D.TIC"}), 512, false);
  EXPECT_EQ(ReadAll(*ahead.OpenInput(Name("IN\\A.TIC"))), "A");
  EXPECT_EQ(ReadAll(*ahead.OpenInput(Name("OTHER.DAT"))), "other");
  EXPECT_EQ(ReadAll(*ahead.OpenInput(Name("IN\\C.TIC"))), "C");  // B passed over
  EXPECT_EQ(ReadAll(*ahead.OpenInput(Name("IN\\B.TIC"))), "B");
  EXPECT_EQ(ReadAll(*ahead.OpenInput(Name("IN\\D.TIC"))), "D");
}

// The layer meets every one of these before the run's open does; the error
// comes from that open all the same, and a good file after them is served.
TEST_P(ReadAheadTest, ErrorsArriveAtTheOpenThatMeetsThem) {
  Put("IN/LOCKED.TIC", "locked");
  Put("IN/GOOD.TIC", "good");
  ASSERT_EQ(::mkfifo((root_ / "IN/FIFO.TIC").c_str(), 0644), 0);
  fs::create_directory(root_ / "IN/DIR.TIC");
  LockHolder holder(root_ / "IN/LOCKED.TIC", F_WRLCK);
  ASSERT_TRUE(holder.locked());
  struct Case {
    const char* name;
    int error;
  } cases[] = {
      {"IN\\MISSING.TIC", kFileNotFound},    {"IN\\FIFO.TIC", kPathFileAccessError},
      {"IN\\DIR.TIC", kPathFileAccessError}, {"IN\\LOCKED.TIC", kPermissionDenied},
      {"NOWHERE\\X.TIC", kPathNotFound},
  };
  std::vector<std::string> names;
  for (const Case& c : cases) names.push_back(c.name);
  names.push_back("IN\\GOOD.TIC");
  Layer ahead(4);
  ahead.ExpectInput(Names(names), 512, false);
  ahead.Settled();
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { ahead.OpenInput(Name(c.name)); }), c.error) << c.name;
  }
  EXPECT_EQ(ReadAll(*ahead.OpenInput(Name("IN\\GOOD.TIC"))), "good");
}

// A file that appears after the hint, or is put back in place of what the
// layer met, is opened by the run as it is at its open.
TEST_P(ReadAheadTest, TheRunsOpenSeesTheEntryAsItIsThen) {
  ASSERT_EQ(::mkfifo((root_ / "IN/LATER.TIC").c_str(), 0644), 0);
  Layer ahead(2);
  ahead.ExpectInput(Names({"IN\\NEW.TIC", "IN\\LATER.TIC"}), 512, false);
  ahead.Settled();
  Put("IN/NEW.TIC", "new");
  fs::remove(root_ / "IN/LATER.TIC");
  Put("IN/LATER.TIC", "later");
  EXPECT_EQ(ReadAll(*ahead.OpenInput(Name("IN\\NEW.TIC"))), "new");
  EXPECT_EQ(ReadAll(*ahead.OpenInput(Name("IN\\LATER.TIC"))), "later");
}

// A file changed after a worker opened it gives what the run's own open
// gives now: the read-ahead never answers for an entry that has gone
// or become another file.
TEST_P(ReadAheadTest, AFileChangedAfterItWasReadAheadGivesWhatTheRunsOpenGivesNow) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    int error;
    const char* content;
  } cases[] = {
      {"removed", [](const fs::path& p) { fs::remove(p); }, kFileNotFound, ""},
      {"fifo",
       [](const fs::path& p) {
         fs::remove(p);
         ::mkfifo(p.c_str(), 0644);
       },
       kPathFileAccessError, ""},
      {"directory",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       kPathFileAccessError, ""},
      {"another file",
       [](const fs::path& p) {
         fs::remove(p);
         std::ofstream(p, std::ios::binary) << "new";
       },
       0, "new"},
  };
  // In an aged directory the worker closes the file it read whole: a file
  // made in its place may get its inode number.
  for (bool aged : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (aged ? ", closed on the worker" : ""));
      fs::remove_all(root_ / "IN/A.TIC");
      Put("IN/A.TIC", "old");
      if (aged) Age(root_ / "IN");
      Layer ahead(2);
      ahead.ExpectInput(Names({"IN\\A.TIC"}), 512, true);
      ahead.Settled();
      c.change(root_ / "IN/A.TIC");
      std::string content;
      EXPECT_EQ(ErrorOf([&] { content = ReadAll(*ahead.OpenInput(Name("IN\\A.TIC"))); }), c.error);
      EXPECT_EQ(content, c.content);
    }
  }
}

// Long names are seen under aliases that depend on the directory's other
// entries. One of them renamed or deleted while a hint runs moves the aliases
// of others; every name then gives the file (or the failure) that the POSIX
// layer alone gives it, never another name's file.
TEST_P(ReadAheadTest, AnAliasMovedWhileAHintRunsMeansWhatItMeansToThePosixLayer) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
  } cases[] = {
      {"deleted", [](const fs::path& in) { fs::remove(in / "nodelist entry 05.tic"); }},
      {"renamed",
       [](const fs::path& in) {
         fs::rename(in / "nodelist entry 05.tic", in / "nodelist entry 99.tic");
       }},
      {"one more",
       [](const fs::path& in) {
         std::ofstream(in / "nodelist entry 00a.tic", std::ios::binary) << "added";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What the names give, opened one after the other by files.
    auto open_all = [this](FileSystem& files, const std::vector<std::string>& names) {
      std::vector<std::string> got;
      for (const std::string& name : names) {
        std::string content;
        int error = ErrorOf([&] { content = ReadAll(*files.OpenInput(Name(name))); });
        got.push_back(std::to_string(error) + ":" + content);
      }
      return got;
    };
    auto put_entries = [this] {
      fs::remove_all(root_ / "IN");
      fs::create_directory(root_ / "IN");
      for (int i = 0; i < 12; ++i) {
        std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        Put("IN/nodelist entry " + n + ".tic", "entry " + n);
      }
    };
    std::vector<std::vector<std::string>> results;
    for (unsigned workers : {8u, 0u}) {
      put_entries();
      Layer posix(workers);
      std::vector<std::string> names;
      for (const DirEntry& entry : posix.List(Name("IN"))) {
        names.push_back("IN\\" + entry.name.ToString());
      }
      ASSERT_EQ(names.size(), 12u);
      Layer& ahead = posix;
      std::vector<FullName> full;
      for (const std::string& name : names)
        full.push_back(ResolveName(name, posix.CurrentDirectory()));
      ahead.ExpectInput(full, 512, false);
      ahead.Settled();
      c.change(root_ / "IN");
      results.push_back(open_all(ahead, names));
    }
    EXPECT_EQ(results[0], results[1]);
  }
}

TEST_P(ReadAheadTest, HoldsNoMoreThanItsBoundsAhead) {
  std::vector<std::string> names;
  for (int i = 0; i < 600; ++i) {
    names.push_back("IN\\F" + std::to_string(i) + ".TIC");
    Put("IN/F" + std::to_string(i) + ".TIC", std::string(100, 'x'));
  }
  {
    Layer ahead(8);
    std::size_t before = DescriptorsOfThePosixLayer(ahead);
    ahead.ExpectInput(Names(names), 512, false);
    EXPECT_EQ(ahead.Settled().files, PrefetchedInputs::kMaxFiles);
    // A descriptor of the inbound directory comes on top.
    EXPECT_LE(OpenDescriptors(), before + PrefetchedInputs::kMaxFiles + 1);
  }
  {
    Layer ahead(8);
    ahead.ExpectInput(Names(names), std::size_t{1} << 20, true);  // 1 MiB each
    EXPECT_LE(ahead.Settled().bytes, PrefetchedInputs::kMaxBytes);
    EXPECT_EQ(ahead.load().files, PrefetchedInputs::kMaxBytes >> 20);
  }
}

// Destruction or an empty hint stops the pool: no descriptor and no lock
// stays, and a file handed over and closed is closed on the host too.
TEST_P(ReadAheadTest, StoppingLeavesNoDescriptorOrLock) {
  std::vector<std::string> names = PutTicFiles(300, std::string(600, 'x'));
  std::size_t without = OpenDescriptors();
  for (bool by_hint : {true, false}) {
    SCOPED_TRACE(by_hint ? "empty hint" : "destruction");
    {
      Layer ahead(8);
      std::size_t before = DescriptorsOfThePosixLayer(ahead);
      ahead.ExpectInput(Names(names), 512, false);
      ahead.Settled();  // every buffer is taken, F0's slot among them
      EXPECT_FALSE(OthersCanLock(root_ / "IN/F0.TIC"));
      ahead.OpenInput(Name("IN\\F0.TIC")).reset();
      if (by_hint) {
        ahead.ExpectInput({}, 0, false);
        EXPECT_EQ(ahead.load().files, 0u);
        EXPECT_EQ(OpenDescriptors(), before);
        EXPECT_TRUE(OthersCanLock(root_ / "IN/F0.TIC"));
        EXPECT_TRUE(OthersCanLock(root_ / "IN/F1.TIC"));
      }
    }
    EXPECT_EQ(OpenDescriptors(), without);
    EXPECT_TRUE(OthersCanLock(root_ / "IN/F1.TIC"));
  }
}

// Once the run has opened every name of a hint, what the hint held is closed
// by the workers, without a new hint.
TEST_P(ReadAheadTest, AHintUsedUpIsClosedByTheWorkers) {
  std::vector<std::string> names = PutTicFiles(300);
  Layer ahead(8);
  std::size_t before = DescriptorsOfThePosixLayer(ahead);
  ahead.ExpectInput(Names(names), 512, false);
  for (const std::string& name : names) ahead.OpenInput(Name(name)).reset();
  ahead.Settled();
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_TRUE(OthersCanLock(root_ / "IN/F299.TIC"));
}

// In a directory not read before, the workers open the names by their
// capitals; a name whose entry is spelt otherwise (or is an alias) is opened
// by the run itself, and every name gets the file the POSIX layer gives it.
TEST_P(ReadAheadTest, ADirectoryNotReadYetIsReachedByTheCapitalsOfItsNames) {
  fs::create_directory(root_ / "BLOCKS");
  Put("BLOCKS/A.BLK", "capitals");
  Put("BLOCKS/b.blk", "small letters");
  Put("BLOCKS/C.BLK", "capitals first");
  Put("BLOCKS/c.blk", "an alias");
  Put("BLOCKS/longername.blk", "a long name");
  const std::vector<std::string> names = {"BLOCKS\\A.BLK", "BLOCKS\\B.BLK", "BLOCKS\\C.BLK",
                                          "BLOCKS\\C~1.BLK", "BLOCKS\\LONGER~1.BLK"};
  Layer ahead(8);
  ahead.ExpectInput(Names(names), 512, true);
  ahead.Settled();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto file = ahead.OpenInput(Name(name));
    EXPECT_EQ(ReadAll(*file), ReadAll(*HostDrive().OpenInput(Name(name))));
    EXPECT_EQ(file->HostPath(), HostDrive().OpenInput(Name(name))->HostPath());
  }
  EXPECT_EQ(ErrorOf([&] { ahead.OpenInput(Name("BLOCKS\\D.BLK")); }), kFileNotFound);
}

// A file deleted with workers about is gone at once; its descriptor, which a
// worker closes, does not outlive the layer.
TEST_P(ReadAheadTest, AFileDeletedIsGoneAtOnceAndItsDescriptorEndsWithTheLayer) {
  std::vector<std::string> names = PutTicFiles(300);
  Put("TICAREA.DAT", std::string(10000, 'a'));
  std::size_t before = OpenDescriptors();
  {
    Layer ahead(8);
    ahead.List(Name("IN"));  // starts the workers
    ahead.Delete(Name("TICAREA.DAT"));
    EXPECT_FALSE(fs::exists(root_ / "TICAREA.DAT"));
    EXPECT_EQ(ErrorOf([&] { ahead.Delete(Name("TICAREA.DAT")); }), kFileNotFound);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// A file handed over keeps the shared lock of an open as long as it is open,
// and is named on the host as the POSIX layer names it.
TEST_P(ReadAheadTest, AFileHandedOverHoldsItsLock) {
  Put("IN/A.TIC", std::string(600, 'a'));  // longer than what is read ahead
  Age(root_ / "IN");
  Layer ahead(2);
  ahead.ExpectInput(Names({"IN\\A.TIC"}), 512, false);
  ahead.Settled();
  ASSERT_EQ(ahead.load().done, 1u);  // opened ahead
  auto file = ahead.OpenInput(Name("IN\\A.TIC"));
  EXPECT_FALSE(OthersCanLock(root_ / "IN/A.TIC"));
  EXPECT_EQ(ErrorOf([&] { file->Write("x", 1); }), kPathFileAccessError);
  EXPECT_EQ(file->HostPath(), (root_ / "IN/A.TIC").string());  // for the failure line
}

// A file read whole in a directory whose time tells a change is closed on
// the worker: it holds no descriptor and no lock from then on, and the run
// gets from it what its own open gives, bytes, time and name.
TEST_P(ReadAheadTest, AFileReadWholeIsClosedOnTheWorkerAndGivesWhatTheRunsOpenGives) {
  std::vector<std::string> names = PutTicFiles(20);
  Age(root_ / "IN");
  Layer ahead(4);
  std::size_t before = DescriptorsOfThePosixLayer(ahead);
  ahead.ExpectInput(Names(names), 512, false);
  EXPECT_EQ(ahead.Settled().done, names.size());
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_TRUE(OthersCanLock(root_ / "IN/F3.TIC"));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto file = ahead.OpenInput(Name(name));
    auto plain = HostDrive().OpenInput(Name(name));
    EXPECT_EQ(ReadAll(*file), ReadAll(*plain));
    EXPECT_EQ(file->Modified(), plain->Modified());
    EXPECT_EQ(file->HostPath(), plain->HostPath());
  }
}

// A file handed over is named by the path the POSIX layer names it by,
// whether its directory was read (an alias) or reached by capitals, also
// once its hint is over and another has begun.
TEST_P(ReadAheadTest, AFileHandedOverIsNamedAsThePosixLayerNamesIt) {
  fs::create_directory(root_ / "BLOCKS");
  Put("BLOCKS/A.BLK", "capitals");
  Put("IN/long name.tic", "an alias");
  const std::vector<std::string> names = {"BLOCKS\\A.BLK", "IN\\LONGNA~1.TIC"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Layer ahead(2);
    ahead.List(Name("IN"));  // IN's table is read: its names are the table's
    ahead.ExpectInput(Names({name}), 512, true);
    ahead.Settled();
    ASSERT_EQ(ahead.load().done, 1u);
    auto file = ahead.OpenInput(Name(name));
    ahead.ExpectInput(Names({"IN\\OTHER.TIC"}), 512, true);
    EXPECT_EQ(file->HostPath(), HostDrive().OpenInput(Name(name))->HostPath());
  }
}

// The run's lock on a file it writes stays in force whatever copy of the
// file is read and closed meanwhile (a block file that is the bulletin), and
// a copy opened ahead never stops the run from writing, replacing or
// deleting the file: only another process's lock does.
TEST_P(ReadAheadTest, ACopyReadAheadNeverTakesOrDropsTheRunsLock) {
  enum class Order { kWrittenThenRead, kReadAheadThenWritten, kReadAheadThenDeleted };
  for (unsigned workers : {0u, 8u}) {
    for (Order order :
         {Order::kWrittenThenRead, Order::kReadAheadThenWritten, Order::kReadAheadThenDeleted}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, order " +
                   std::to_string(static_cast<int>(order)));
      Put("NEWS.TXT", "last week");
      std::vector<std::string> names = PutTicFiles(20);
      names.insert(names.begin() + 3, "NEWS.TXT");
      Layer ahead(workers);
      std::unique_ptr<HostFile> output;
      if (order == Order::kWrittenThenRead) output = ahead.OpenOutput(Name("NEWS.TXT"));
      ahead.ExpectInput(Names(names), 512, false);
      ahead.Settled();
      if (order == Order::kReadAheadThenWritten) {
        ASSERT_EQ(ErrorOf([&] { output = ahead.OpenOutput(Name("NEWS.TXT")); }), 0);
      }
      if (order == Order::kReadAheadThenDeleted) {
        ASSERT_EQ(ErrorOf([&] { ahead.Delete(Name("NEWS.TXT")); }), 0);
        ASSERT_EQ(ErrorOf([&] { output = ahead.OpenOutput(Name("NEWS.TXT")); }), 0);
      }
      for (const std::string& name : names) {
        std::unique_ptr<HostFile> file;
        ASSERT_EQ(ErrorOf([&] { file = ahead.OpenInput(Name(name)); }), 0) << name;
        std::string expected = name != "NEWS.TXT"                      ? "x"
                               : order == Order::kReadAheadThenDeleted ? ""
                                                                       : "last week";
        EXPECT_EQ(ReadAll(*file), expected) << name;
      }
      ahead.ExpectInput({}, 0, false);
      EXPECT_FALSE(OthersCanLock(root_ / "NEWS.TXT"));
      output.reset();
      EXPECT_TRUE(OthersCanLock(root_ / "NEWS.TXT"));
    }
  }
}

// A lock of another process stops the run's open as it stops the worker's.
TEST_P(ReadAheadTest, AnotherProcesssLockStopsTheRunsOpen) {
  std::vector<std::string> names = PutTicFiles(10);
  LockHolder other(root_ / "IN/F4.TIC", F_WRLCK);
  ASSERT_TRUE(other.locked());
  for (unsigned workers : {0u, 8u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    Layer ahead(workers);
    ahead.ExpectInput(Names(names), 512, false);
    for (const std::string& name : names) {
      int expected = name == "IN\\F4.TIC" ? kPermissionDenied : 0;
      EXPECT_EQ(ErrorOf([&] { ahead.OpenInput(Name(name)); }), expected) << name;
    }
    EXPECT_EQ(ErrorOf([&] { ahead.OpenOutput(Name("IN\\F4.TIC")); }), kPermissionDenied);
  }
}

TEST_P(ReadAheadTest, ListGivesWhatThePosixLayerGives) {
  for (int i = 0; i < 500; ++i) Put("IN/F" + std::to_string(i) + ".TIC", std::string(i, 'x'));
  fs::create_directory(root_ / "IN/SUB");
  HostDrive alone;
  std::vector<DirEntry> expected = alone.List(Name("IN"));
  Layer ahead(8);
  std::vector<DirEntry> listed = ahead.List(Name("IN"));
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].name, expected[i].name);
    EXPECT_EQ(listed[i].directory, expected[i].directory);
    EXPECT_EQ(listed[i].size, expected[i].size);
    EXPECT_EQ(listed[i].modified, expected[i].modified);
  }
}

// Under any limit of open files, the layer holds no more descriptors than
// its share leaves the run, and none below the share: the run's own opens
// find what they would find without the layer.
TEST_P(ReadAheadTest, WhatIsHeldStaysWithinTheDescriptorLimit) {
  std::vector<std::string> names = PutTicFiles(600);
  for (rlim_t limit : {rlim_t{16}, rlim_t{40}, rlim_t{64}, rlim_t{128}, rlim_t{350}}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    InChild([&] {
      struct rlimit lower = {limit, limit};
      ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lower), 0);
      std::size_t share = PrefetchedInputs::DescriptorShare();
      EXPECT_LE(share, limit > PrefetchedInputs::kKeptForRun
                           ? (limit - PrefetchedInputs::kKeptForRun) / 2
                           : 0);
      Layer ahead(8);
      std::size_t before = DescriptorsOfThePosixLayer(ahead);
      ahead.ExpectInput(Names(names), 512, false);
      std::size_t most = before;
      for (const std::string& name : names) {
        auto file = ahead.OpenInput(Name(name));
        ASSERT_EQ(ReadAll(*file), "x");
        file.reset();
        most = std::max(most, OpenDescriptors());
      }
      // The inbound directory's descriptor and the one listing /proc come on
      // top.
      EXPECT_LE(most, before + share + 2);
      if (share == 0) {
        EXPECT_EQ(ahead.load().files, 0u);
      }
    });
  }
}

TEST_P(ReadAheadTest, WithoutThreadsEverythingPassesStraightOn) {
  Put("IN/A.TIC", "a");
  Layer ahead(0);
  ahead.ExpectInput(Names({"IN\\A.TIC", "IN\\B.TIC"}), 512, false);
  EXPECT_EQ(ahead.load().files, 0u);
  EXPECT_EQ(ReadAll(*ahead.OpenInput(Name("IN\\A.TIC"))), "a");
  EXPECT_EQ(ErrorOf([&] { ahead.OpenInput(Name("IN\\B.TIC")); }), kFileNotFound);
  EXPECT_LE(WorkerPool::ThreadsForThisMachine(), WorkerPool::kMaxThreads);
}

// A bulletin of megabytes, synced on the workers while it is written: the
// commit waits for those syncs and puts every byte in place, and the workers
// end with the layer.
TEST_P(ReadAheadTest, AReplacementIsSyncedOnTheWorkersAndCommittedWhole) {
  std::string all;
  for (int i = 0; i < 6 * 2048; ++i) all += std::string(512, static_cast<char>('a' + i % 26));
  Put("NEWS.TXT", "last week");
  {
    Layer ahead(2);
    auto file = ahead.OpenReplacement(Name("NEWS.TXT"));
    file->Truncate();
    for (std::size_t at = 0; at < all.size(); at += 512) {
      ASSERT_EQ(file->Write(all.data() + at, 512), 512u);
    }
    file->Finished();
    file->Commit();
  }
  EXPECT_EQ(dir_.Read("NEWS.TXT"), all);
}

// A worker with a table of its own holds no copy of a descriptor the run
// had open when it started: once the run closes its output, which holds
// the open file's own lock, another process can take that lock.
TEST_P(ReadAheadTest, NoWorkerKeepsADescriptorOfTheRunOpen) {
  std::vector<std::string> names = PutTicFiles(300);
  Age(root_ / "IN");
  Layer ahead(8);
  auto output = ahead.OpenOutput(Name("OUT.TXT"));
  output->Write("x", 1);
  ahead.ExpectInput(Names(names), 512, false);  // the workers start now
  for (const std::string& name : names) ASSERT_EQ(ReadAll(*ahead.OpenInput(Name(name))), "x");
  ahead.Settled();
  EXPECT_FALSE(OthersCanLock(root_ / "OUT.TXT"));
  output.reset();
  EXPECT_TRUE(OthersCanLock(root_ / "OUT.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Readers, ReadAheadTest,
                         testing::Values(Readers::kNone, Readers::kEveryHint),
                         [](const testing::TestParamInfo<Readers>& param) {
                           return param.param == Readers::kNone ? "SharedTable" : "OwnTables";
                         });

}  // namespace
}  // namespace tavlorix
