// A run gives the same result whichever way it takes its files: the real
// binary as it starts, with its read-ahead workers, and the same binary held
// to one CPU (so that it starts none), under conditions that bring out the
// workers' timing: memory and descriptors the host rations, TIC files renamed
// or deleted while the listing is scanned, a stop just after the commit, and
// block files that are the run's own files. Both must leave the same
// bulletin and files and write the same standard output and error, with the
// same exit status.
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/options.h"
#include "gtest/gtest.h"
#include "platform/posix/posix_host.h"
#include "run/run.h"
#include "testing/case_name.h"
#include "testing/forwarding_file_system.h"
#include "testing/host_tools.h"
#include "testing/test_labels.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// ---- The working directories ----

constexpr int kLongNamed = 3000;

// The host name of the long-named TIC file i (from 1): DOS sees these as
// NODELI~1.TIC to NOD~3000.TIC, in the order of i.
std::string LongTicName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "nodelist-file-%04d.tic", i);
  return name;
}

std::string TicFile(const std::string& area) {
  return "Area " + area + "\r\nFile x\r\n";
}

// TIC files of one area each, all of them in the table with one block file.
void PutInbound(const Scratch& dir, int count, const std::function<std::string(int)>& name) {
  WriteConfig(dir, "IN", "NEWS.TXT");
  dir.Write("QLEPHEAD.DAT", "This week\r\n");
  dir.Write("B.BLK", "A file or two\r\n");
  std::string table;
  for (int i = 1; i <= count; ++i) {
    std::string area = "NODE" + std::to_string(i);
    dir.Write("IN/" + name(i), TicFile(area));
    table += "AREA " + area + ",Area " + std::to_string(i) + ",B.BLK\r\n";
  }
  dir.Write("TAVLORIX.DAT", table);
  dir.Write("NEWS.TXT", "Last week\r\n");
}

void LongNamedInbound(const Scratch& dir) {
  PutInbound(dir, kLongNamed, LongTicName);
}

// A realistic week's inbound: 300 TIC files under long names.
void RealisticInbound(const Scratch& dir) {
  PutInbound(dir, 300, LongTicName);
}

void HeavyInbound(const Scratch& dir) {
  PutInbound(dir, 20000, [](int i) {
    char name[16];
    std::snprintf(name, sizeof name, "TK%06d.TIC", i);
    return std::string(name);
  });
}

// For --files: 400 TIC files in 40 areas with every kind of keyword line,
// some past the 4 KiB read ahead whole, some without a Size line (their
// files lie in the inbound), some without a File line, some with LF line
// ends, and second arrivals of a file.
void FilesInbound(const Scratch& dir) {
  WriteConfig(dir, "IN", "NEWS.TXT");
  dir.Write("QLEPHEAD.DAT", "This week\r\n");
  dir.Write("B.BLK", "A file or two\r\n");
  std::string table;
  for (int area = 0; area < 40; ++area) {
    table += "AREA FILES" + std::to_string(area) + ",Area " + std::to_string(area) + ",B.BLK\r\n";
  }
  dir.Write("TAVLORIX.DAT", table);
  for (int i = 1; i <= 400; ++i) {
    std::string end = i % 13 == 0 ? "\n" : "\r\n";
    std::string file = "F" + std::to_string(i % 120) + ".ZIP";
    std::string tic = "Area files" + std::to_string(i % 40) + end;
    if (i % 97 != 0) tic += "File " + file + end;
    if (i % 11 == 0) tic += "Fullname a-long-name-for-file-" + std::to_string(i) + ".tar.gz" + end;
    if (i % 7 != 0) {
      tic += "Size " + std::to_string(i * 1301) + end;
    } else {
      dir.Write("IN/" + file, std::string(static_cast<std::size_t>(i), 'x'));
    }
    tic += "Desc The file of TIC file " + std::to_string(i) + end;
    for (int line = 0; i % 5 == 0 && line < 3; ++line) {
      tic += "LDesc line " + std::to_string(line) +
             " of a description long enough to be wrapped "
             "onto a second line" +
             end;
    }
    for (int line = 0; i % 50 == 0 && line < 60; ++line) {
      tic += "Path 2:5020/" + std::to_string(line) + std::string(90, '.') + end;
    }
    char name[16];
    std::snprintf(name, sizeof name, "IN/TK%06d.TIC", i);
    dir.Write(name, tic);
  }
}

// Some TIC files are links: most to copies in a folder of the inbound,
// which the run follows; one, far down the listing, to a file outside it,
// which the run refuses where it opens it.
void LinkedTicFiles(const Scratch& dir) {
  RealisticInbound(dir);
  dir.MakeDirectory("IN/COPIES");
  dir.Write("OUTSIDE/SECRET.TIC", "Area hidden\r\n");
  for (int i = 1; i <= 300; i += 7) {
    std::string name = LongTicName(i);
    fs::rename(dir.path() + "/IN/" + name, dir.path() + "/IN/COPIES/" + name);
    fs::create_symlink("COPIES/" + name, dir.path() + "/IN/" + name);
  }
  fs::create_symlink(dir.path() + "/OUTSIDE/SECRET.TIC", dir.path() + "/IN/zz-outside.tic");
}

// Every temporary file's name is a link planted to a file outside the
// working directory's own files: the run removes each, writing through none.
void LinkedTemporaries(const Scratch& dir) {
  RealisticInbound(dir);
  for (const char* name : {"TICINFO.DAT", "TICAREA.DAT", "TICAREA.TXT"}) {
    dir.Write(std::string("OUTSIDE/") + name, "precious\r\n");
    fs::create_symlink(dir.path() + "/OUTSIDE/" + name, dir.path() + "/" + name);
  }
}

// The files of some File lines are links, in the inbound and out of it:
// only those inside give a size.
void LinkedFileEntries(const Scratch& dir) {
  FilesInbound(dir);
  dir.Write("OUTSIDE/BIG.ZIP", std::string(4321, 'o'));
  dir.MakeDirectory("IN/FILES");
  for (int i = 7; i <= 400; i += 7) {
    std::string name = "F" + std::to_string(i % 120) + ".ZIP";
    std::string path = dir.path() + "/IN/" + name;
    if (fs::is_symlink(path) || !fs::exists(path)) continue;
    if (i % 2 == 0) {
      fs::rename(path, dir.path() + "/IN/FILES/" + name);
      fs::create_symlink("FILES/" + name, path);
    } else {
      fs::remove(path);
      fs::create_symlink(dir.path() + "/OUTSIDE/BIG.ZIP", path);
    }
  }
}

// With --area-keyword: 300 TIC files in 20 areas, each file announced
// twice under names in no order of time, Area lines with blanks and TABs
// around the value, tick processors' first lines and LF ends, and TIC files
// a half-finished transfer leaves: empty, only a Ctrl-Z, a directory.
void KeywordInbound(const Scratch& dir) {
  WriteConfig(dir, "IN", "NEWS.TXT");
  dir.Write("QLEPHEAD.DAT", "This week\r\n");
  dir.Write("B.BLK", "A file or two\r\n");
  std::string table;
  for (int area = 0; area < 20; ++area) {
    table += "AREA ART" + std::to_string(area) + ",Area " + std::to_string(area) + ",B.BLK\r\n";
  }
  dir.Write("TAVLORIX.DAT", table);
  for (int i = 1; i <= 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IN/K%07d.TIC", i);
    if (i % 37 == 0) {
      dir.Write(name, i % 2 ? "" : "\x1A");
      continue;
    }
    if (i % 91 == 0) {
      dir.MakeDirectory(name);
      continue;
    }
    std::string end = i % 3 == 0 ? "\n" : "\r\n";
    std::string tic = i % 4 == 0 ? "Created by tick" + end : "";
    tic += "Area" + std::string(i % 5 == 0 ? "\t " : " ") + "Art" + std::to_string(i % 20) +
           (i % 2 ? " \t" : "") + end;
    tic += "File F" + std::to_string(i % 150) + ".ZIP" + end;
    tic += "Size " + std::to_string(i) + end + "Desc From TIC file " + std::to_string(i) + end;
    dir.Write(name, tic);
  }
}

// The times of the TIC files of KeywordInbound: file i and file i + 150
// announce the same file; the later name is the earlier arrival in one pair
// of three, the later by a nanosecond in another, of the same time in the
// third.
void ArrivalTimes(const Scratch& dir) {
  for (int i = 1; i <= 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/IN/K%07d.TIC", i);
    long ns = i <= 150 ? 500 : (i % 3 == 0 ? 0 : i % 3 == 1 ? 501 : 500);
    const timespec times[2] = {{1798138320, ns}, {1798138320, ns}};
    utimensat(AT_FDCWD, (dir.path() + name).c_str(), times, 0);
  }
}

// A few areas, one whose block file is the sorted area list and one whose
// block file is a directory: the run fails at the directory and goes back
// into the sort, which makes the area list again.
void AreaListAsBlockFile(const Scratch& dir) {
  WriteConfig(dir, "IN", "NEWS.TXT");
  dir.Write("QLEPHEAD.DAT", "This week\r\n");
  dir.Write("B.BLK", "A file or two\r\n");
  dir.MakeDirectory("BLOCKDIR");
  std::string table;
  for (int i = 1; i <= 40; ++i) {
    std::string area = "AREA" + std::to_string(i);
    dir.Write("IN/T" + std::to_string(i) + ".TIC", TicFile(area));
    std::string block = i == 10 ? "TICAREA.TXT" : i == 20 ? "BLOCKDIR" : "B.BLK";
    table += "AREA " + area + ",Area " + std::to_string(i) + "," + block + "\r\n";
  }
  dir.Write("TAVLORIX.DAT", table);
}

// The bulletin itself is an area's block file: the run reads last week's.
void BulletinAsBlockFile(const Scratch& dir) {
  WriteConfig(dir, "IN", "NEWS.TXT");
  dir.Write("QLEPHEAD.DAT", "This week\r\n");
  dir.Write("B.BLK", "A file or two\r\n");
  std::string table;
  for (int i = 1; i <= 40; ++i) {
    std::string area = "AREA" + std::to_string(i);
    dir.Write("IN/T" + std::to_string(i) + ".TIC", TicFile(area));
    table += "AREA " + area + ",Area " + std::to_string(i) + "," +
             (i % 10 == 5 ? "NEWS.TXT" : "B.BLK") + "\r\n";
  }
  dir.Write("TAVLORIX.DAT", table);
  dir.Write("NEWS.TXT", std::string(4000, 'w') + "\r\n");
}

// The same with the bulletin in a directory that takes no new file (the
// host's immutable flag), so that it is written in place.
void InPlaceBulletinAsBlockFile(const Scratch& dir) {
  BulletinAsBlockFile(dir);
  WriteConfig(dir, "IN", "PUB\\NEWS.TXT");
  std::string table = dir.Read("TAVLORIX.DAT");
  for (std::size_t at; (at = table.find(",NEWS.TXT")) != std::string::npos;) {
    table.replace(at, 9, ",PUB\\NEWS.TXT");
  }
  dir.Write("TAVLORIX.DAT", table);
  dir.Write("PUB/NEWS.TXT", std::string(4000, 'w') + "\r\n");
  fs::remove(dir.path() + "/NEWS.TXT");
}

// Sets or clears the immutable flag of a directory; false where the host
// has no such flag or refuses it.
bool SetImmutable(const std::string& path, bool on) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

// ---- What the parent does while the run goes on ----

// Events of the host for the entries of one directory.
class DirectoryWatch {
 public:
  DirectoryWatch(const std::string& dir, std::uint32_t mask)
      : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), mask);
  }
  ~DirectoryWatch() {
    if (fd_ >= 0) close(fd_);
  }
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // Waits until an event of name passes done(), or the process pid ends;
  // false then.
  bool WaitFor(pid_t pid, const std::string& name, const std::function<bool()>& done) {
    alignas(inotify_event) char buffer[4096];
    while (Running(pid)) {
      pollfd ready = {fd_, POLLIN, 0};
      if (poll(&ready, 1, 5) <= 0) continue;
      ssize_t n = read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        auto* event = reinterpret_cast<inotify_event*>(buffer + at);
        if (event->len > 0 && name == event->name && done()) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  // Still running or not yet reaped; the run is left for its waitpid.
  static bool Running(pid_t pid) {
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }

  int fd_;
};

// What happens to the working directory or the run while it goes on.
enum class Disturbance {
  kNone,
  // TIC file 250 of the long-named inbound is renamed, or deleted, when the
  // run's own open of the 40th TIC file of the scan returns: the workers
  // have mostly read well past file 250 by then. The run is made in the
  // test's own process (forked), whose file system makes the change at that
  // open, so that it comes at the same step of the run on both paths.
  kRenameDuringScan,
  kDeleteDuringScan,
  // SIGTERM once the bulletin's rename is seen: it lands at some step after
  // the commit, and a stop after the commit leaves the run as it was to end.
  kStopAfterCommit,
};

constexpr int kChangedTic = 250;

// ---- One run ----

struct Limits {
  rlim_t address_space_kib = 0;  // none when 0
  rlim_t descriptors = 0;
  rlim_t file_size = 0;  // bytes; a write past it fails rather than kill the run
};

struct Condition {
  const char* name;
  std::function<void(const Scratch&)> setup;
  Limits limits = {};
  Disturbance disturbance = Disturbance::kNone;
  int repeat = 1;  // runs of each path
  // Its ctest labels: `rationed` for a run under the limits, which a
  // sanitizer cannot run under (its shadow memory does not fit under a limit
  // of address space, and its checks need descriptors of their own: without
  // them it reports objects it cannot read as bad), so tools/equivalence.sh
  // runs it without; `threads` for one that tools/tsan.sh runs.
  TestLabels labels = {};
  bool needs_immutable = false;
  std::vector<const char*> options = {};  // of the run
  // Run after the times of the directory are set: the TIC files' own times.
  std::function<void(const Scratch&)> times = nullptr;
};

// Everything a run leaves and says, the scratch directory's path written
// as <dir>.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;  // relative path, bytes ("/" for a directory)

  bool operator==(const Outcome&) const = default;
};

// The text with the working directory's host path and its DOS name (in a
// listing's heading) written as <dir>: the two runs work in two directories.
std::string Neutral(std::string text, const std::string& dir) {
  std::string dos_name = fs::path(dir).filename().string();
  for (char& c : dos_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& name : {dir, dos_name}) {
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
      text.replace(at, name.size(), "<dir>");
    }
  }
  return text;
}

// A listing left behind, without the free bytes of the disk, which other
// work on the machine changes between two runs.
std::string WithoutFreeBytes(const std::string& listing) {
  return std::regex_replace(listing, std::regex("[0-9,]+ bytes free"), "bytes free");
}

std::map<std::string, std::string> FilesOf(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string relative = fs::relative(entry.path(), dir).string();
    files[relative] = entry.is_directory() ? "/" : Neutral(ReadFile(entry.path().string()), dir);
    if (relative == "TICINFO.DAT") files[relative] = WithoutFreeBytes(files[relative]);
  }
  return files;
}

// Every entry below dir, and dir itself, made at one time: the listing
// shows the times, and the two runs' directories are made one after the
// other.
void SetTimes(const std::string& dir) {
  const timespec times[2] = {{1798138320, 0}, {1798138320, 0}};  // 2026-12-24 18:52 UTC
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  utimensat(AT_FDCWD, dir.c_str(), times, 0);
}

// What tells two outcomes apart, for the failure message.
std::string Difference(const Outcome& ahead, const Outcome& alone) {
  std::string text;
  auto both = [&text](const char* what, const std::string& a, const std::string& b) {
    if (a != b) text += std::string(what) + " with workers:\n" + a + "\non one CPU:\n" + b + "\n";
  };
  both("exit status", std::to_string(ahead.status), std::to_string(alone.status));
  both("standard output", ahead.out, alone.out);
  both("standard error", ahead.err, alone.err);
  std::set<std::string> names;
  for (const auto& [name, bytes] : ahead.files) names.insert(name);
  for (const auto& [name, bytes] : alone.files) names.insert(name);
  for (const std::string& name : names) {
    auto a = ahead.files.find(name);
    auto b = alone.files.find(name);
    auto size = [](auto it, auto end) {
      return it == end ? std::string("none") : std::to_string(it->second.size()) + " bytes";
    };
    if (a == ahead.files.end() || b == alone.files.end() || a->second != b->second) {
      text += name + ": " + size(a, ahead.files.end()) + " with workers, " +
              size(b, alone.files.end()) + " on one CPU\n";
    }
  }
  return text;
}

// The first CPU this process may use.
int FirstCpu() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &cpus)) return cpu;
  }
  return 0;
}

// The POSIX file system of a run that changes the inbound once, when the
// run's own open of its kChangeAtOpen-th file in the inbound returns.
constexpr int kChangeAtOpen = 40;

class ChangingFileSystem : public ForwardingFileSystem {
 public:
  ChangingFileSystem(FileSystem& inner, std::function<void()> change)
      : ForwardingFileSystem(inner), change_(std::move(change)) {}

  std::unique_ptr<HostFile> OpenInput(const FullName& name) override {
    std::unique_ptr<HostFile> file = inner_.OpenInput(name);
    if (file->HostPath().find("/IN/") != std::string::npos && ++opened_ == kChangeAtOpen) {
      change_();
    }
    return file;
  }

 private:
  std::function<void()> change_;
  int opened_ = 0;
};

// The host of a real run, its file system a ChangingFileSystem over its own.
class ChangingHost : public PosixHost {
 public:
  explicit ChangingHost(std::function<void()> change)
      : changing_(PosixHost::files(), std::move(change)) {}
  FileSystem& files() override { return changing_; }

 private:
  ChangingFileSystem changing_;
};

// The run the binary makes with the condition's options, on a ChangingHost
// that renames or deletes TIC file kChangedTic; its exit status.
int RunChangingTheInbound(const std::string& dir, const Condition& condition) {
  std::string changed = dir + "/IN/" + LongTicName(kChangedTic);
  ChangingHost host([&] {
    if (condition.disturbance == Disturbance::kRenameDuringScan) {
      fs::rename(changed, dir + "/IN/zz-moved.tic");
    } else {
      fs::remove(changed);
    }
  });
  Run run(host);
  Options options = ParseOptions({condition.options.begin(), condition.options.end()}).options;
  run.list_files = options.files;
  run.area_keyword = options.area_keyword;
  run.keep_going = options.keep_going;
  return RunProgram(run);
}

[[noreturn]] void ExecRun(const std::string& dir, const Condition& condition, bool one_cpu,
                          const std::string& capture) {
  const Limits& limits = condition.limits;
  if (chdir(dir.c_str()) != 0) _exit(120);
  int in = open("/dev/null", O_RDONLY);
  int out = open((capture + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open((capture + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  close(in);
  close(out);
  close(err);
  unsetenv("COMSPEC");
  if (one_cpu) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(FirstCpu(), &cpus);
    if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) _exit(122);
  }
  auto limit = [](int resource, rlim_t value) {
    rlimit rl = {value, value};
    if (value != 0 && setrlimit(resource, &rl) != 0) _exit(123);
  };
  limit(RLIMIT_AS, limits.address_space_kib * 1024);
  limit(RLIMIT_NOFILE, limits.descriptors);
  limit(RLIMIT_FSIZE, limits.file_size);
  if (limits.file_size != 0) signal(SIGXFSZ, SIG_IGN);
  if (condition.disturbance == Disturbance::kRenameDuringScan ||
      condition.disturbance == Disturbance::kDeleteDuringScan) {
    _exit(RunChangingTheInbound(dir, condition));
  }
  std::vector<char*> argv = {const_cast<char*>("tavlorix")};
  for (const char* option : condition.options) argv.push_back(const_cast<char*>(option));
  argv.push_back(nullptr);
  execv(TAVLORIX_BINARY, argv.data());
  _exit(121);
}

// One run of the binary in a working directory of its own, set up as the
// condition says.
class ChildRun {
 public:
  ChildRun(const Condition& condition, bool one_cpu) : condition_(condition) {
    condition.setup(dir_);
    SetTimes(dir_.path());
    if (condition.times) condition.times(dir_);
    if (condition.needs_immutable) SetImmutable(dir_.path() + "/PUB", true);
    std::uint32_t mask =
        condition.disturbance == Disturbance::kStopAfterCommit ? IN_MOVED_TO : IN_MODIFY;
    watch_ = std::make_unique<DirectoryWatch>(dir_.path(), mask);
    capture_ = dir_.path() + (one_cpu ? ".one" : ".all");
    pid_ = fork();
    if (pid_ == 0) ExecRun(dir_.path(), condition, one_cpu, capture_);
  }
  // A run not finished is killed.
  ~ChildRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Finish();
    }
  }
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  void Disturb();
  Outcome Finish();

 private:
  const Condition& condition_;
  Scratch dir_;
  std::unique_ptr<DirectoryWatch> watch_;
  std::string capture_;
  pid_t pid_ = -1;
};

// A rename or deletion during the scan is made by the run's own file system.
void ChildRun::Disturb() {
  if (condition_.disturbance != Disturbance::kStopAfterCommit) return;
  if (watch_->WaitFor(pid_, "NEWS.TXT", [] { return true; })) kill(pid_, SIGTERM);
}

Outcome ChildRun::Finish() {
  int wstatus = 0;
  waitpid(pid_, &wstatus, 0);
  pid_ = -1;
  if (condition_.needs_immutable) SetImmutable(dir_.path() + "/PUB", false);
  Outcome outcome;
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  outcome.out = Neutral(ReadFile(capture_ + ".out"), dir_.path());
  outcome.err = Neutral(ReadFile(capture_ + ".err"), dir_.path());
  fs::remove(capture_ + ".out");
  fs::remove(capture_ + ".err");
  outcome.files = FilesOf(dir_.path());
  return outcome;
}

// ---- The conditions ----

const Condition kConditions[] = {
    {.name = "LittleMemoryAtHeavySize",
     .setup = HeavyInbound,
     .limits = {.address_space_kib = 40000},
     .labels = {"rationed"}},
    {.name = "TicFileRenamedDuringTheScan",
     .setup = LongNamedInbound,
     .disturbance = Disturbance::kRenameDuringScan},
    {.name = "TicFileDeletedDuringTheScan",
     .setup = LongNamedInbound,
     .disturbance = Disturbance::kDeleteDuringScan},
    {.name = "Descriptors16",
     .setup = RealisticInbound,
     .limits = {.descriptors = 16},
     .labels = {"rationed"}},
    {.name = "Descriptors32",
     .setup = RealisticInbound,
     .limits = {.descriptors = 32},
     .labels = {"rationed"}},
    {.name = "Descriptors64",
     .setup = RealisticInbound,
     .limits = {.descriptors = 64},
     .labels = {"rationed"}},
    {.name = "Descriptors128",
     .setup = RealisticInbound,
     .limits = {.descriptors = 128},
     .labels = {"rationed"}},
    {.name = "Descriptors256",
     .setup = RealisticInbound,
     .limits = {.descriptors = 256},
     .labels = {"rationed"}},
    {.name = "Descriptors300",
     .setup = RealisticInbound,
     .limits = {.descriptors = 300},
     .labels = {"rationed"}},
    {.name = "Descriptors350",
     .setup = RealisticInbound,
     .limits = {.descriptors = 350},
     .labels = {"rationed"}},
    {.name = "StopJustAfterTheCommit",
     .setup = RealisticInbound,
     .disturbance = Disturbance::kStopAfterCommit,
     .repeat = 6},
    {.name = "AreaListAndADirectoryAsBlockFiles", .setup = AreaListAsBlockFile, .repeat = 200},
    {.name = "BulletinAsBlockFile", .setup = BulletinAsBlockFile},
    {.name = "FileEntries",
     .setup = FilesInbound,
     .repeat = 10,
     .labels = {"threads"},
     .options = {"--files"}},
    {.name = "FileEntriesTicFileRenamedDuringTheScan",
     .setup = LongNamedInbound,
     .disturbance = Disturbance::kRenameDuringScan,
     .options = {"--files"}},
    {.name = "FileEntriesDescriptors32",
     .setup = FilesInbound,
     .limits = {.descriptors = 32},
     .labels = {"rationed"},
     .options = {"--files"}},
    {.name = "TemporariesPlantedAsLinks", .setup = LinkedTemporaries, .repeat = 5},
    {.name = "TicFilesLinkedInAndOutOfTheInbound", .setup = LinkedTicFiles, .repeat = 5},
    {.name = "FileEntriesLinkedInAndOutOfTheInbound",
     .setup = LinkedFileEntries,
     .repeat = 5,
     .options = {"--files"}},
    {.name = "TicFilesAsSysopsKeepThem",
     .setup = KeywordInbound,
     .repeat = 10,
     .labels = {"threads"},
     .options = {"--area-keyword", "--files", "-k"},
     .times = ArrivalTimes},
    {.name = "TicFileDeletedDuringTheScanUnderKeepGoing",
     .setup = LongNamedInbound,
     .disturbance = Disturbance::kDeleteDuringScan,
     .options = {"--area-keyword", "-k"}},
    {.name = "InPlaceBulletinAsBlockFile",
     .setup = InPlaceBulletinAsBlockFile,
     .limits = {.file_size = 4 << 20},
     .needs_immutable = true},
};

// Conditions under which the two ways still part, in some runs or all:
// their runs must end, but may differ. A condition leaves this set once the
// two ways agree under it.
const std::set<std::string> kStillDifferent = {};

class EquivalenceTest : public testing::TestWithParam<Condition> {};

TEST_P(EquivalenceTest, SameResultWithOrWithoutTheReadAhead) {
  const Condition& condition = GetParam();
  bool rationed = std::count(condition.labels.begin(), condition.labels.end(), "rationed") > 0;
  if (rationed && kSanitized) {
    GTEST_SKIP() << "runs without sanitizers only (tools/equivalence.sh)";
  }
  if (condition.needs_immutable) {
    Scratch probe;
    probe.MakeDirectory("PUB");
    if (!SetImmutable(probe.path() + "/PUB", true)) GTEST_SKIP() << "no immutable directories here";
    SetImmutable(probe.path() + "/PUB", false);
  }
  bool still_different = kStillDifferent.count(condition.name) > 0;
  // Undisturbed runs go ten pairs at a time; a disturbed one goes alone, so
  // that its stop meets no other run.
  bool disturbed = condition.disturbance != Disturbance::kNone;
  std::size_t batch = disturbed ? 1 : 10;
  int differed = 0;
  std::size_t rounds = static_cast<std::size_t>(condition.repeat);
  for (std::size_t first = 0; first < rounds; first += batch) {
    std::size_t last = std::min(rounds, first + batch);
    std::vector<Outcome> ahead;
    std::vector<Outcome> alone;
    std::vector<std::unique_ptr<ChildRun>> runs;
    for (std::size_t i = first; i < last; ++i) {
      for (bool one_cpu : {false, true}) {
        runs.push_back(std::make_unique<ChildRun>(condition, one_cpu));
        runs.back()->Disturb();
        if (disturbed) (one_cpu ? alone : ahead).push_back(runs.back()->Finish());
      }
    }
    for (std::size_t i = 0; !disturbed && i < runs.size(); ++i) {
      (i % 2 ? alone : ahead).push_back(runs[i]->Finish());
    }
    for (std::size_t i = 0; i < ahead.size(); ++i) {
      if (ahead[i] == alone[i]) continue;
      ++differed;
      if (!still_different) {
        ADD_FAILURE() << "run " << first + i << ":\n" << Difference(ahead[i], alone[i]);
        return;
      }
    }
  }
  if (still_different) {
    std::printf("%s: %d of %zu runs differ\n", condition.name, differed, rounds);
  }
}

INSTANTIATE_TEST_SUITE_P(Conditions, EquivalenceTest, testing::ValuesIn(kConditions), CaseName());
TAVLORIX_CASE_LABELS(kConditions);

}  // namespace
}  // namespace tavlorix
