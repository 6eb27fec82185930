#include "tests/harness.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testing/host_tools.h"

extern char** environ;

namespace tavlorix {
namespace fs = std::filesystem;

std::vector<std::string> Scratch::Names(const std::string& relative) const {
  std::vector<std::string> names;
  for (auto& entry : fs::directory_iterator(fs::path(path_) / relative)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::string ReadAndRemove(const std::string& file) {
  std::string bytes = ReadFile(file);
  fs::remove(file);
  return bytes;
}

struct User {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

// A copy of the binary that every user can run: in a directory of its own
// under /tmp (mode 0755), whatever the folders above the build let another
// user reach (a checkout in a mktemp -d directory is 0700). Made at the first
// run as another user, removed when the test process ends.
class BinaryForEveryone {
 public:
  BinaryForEveryone() {
    std::string pattern = "/tmp/tavlorix-bin.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    dir_ = pattern;
    fs::permissions(dir_, fs::perms(0755));
    path_ = dir_ + "/tavlorix";
    // A test may have lowered the file size limit for its run.
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    struct rlimit lifted = {limit.rlim_max, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lifted);
    fs::copy_file(TAVLORIX_BINARY, path_);
    setrlimit(RLIMIT_FSIZE, &limit);
    fs::permissions(path_, fs::perms(0755));
  }
  ~BinaryForEveryone() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  BinaryForEveryone(const BinaryForEveryone&) = delete;
  BinaryForEveryone& operator=(const BinaryForEveryone&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

const std::string& BinaryFor(const std::optional<User>& user) {
  static const std::string kBinary = TAVLORIX_BINARY;
  if (!user) return kBinary;
  static const BinaryForEveryone copy;
  return copy.path();
}

// Runs the binary from dir with argv, standard input from /dev/null and both
// outputs captured, COMSPEC set to comspec or removed, as user when given.
Result RunBinary(std::vector<std::string> args, const std::string& dir,
                 const std::optional<std::string>& comspec, const std::string& capture,
                 const std::optional<User>& user = std::nullopt) {
  const std::string& binary = BinaryFor(user);
  std::string out_file = capture + ".out";
  std::string err_file = capture + ".err";
  args.insert(args.begin(), "tavlorix");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (comspec) {
      setenv("COMSPEC", comspec->c_str(), 1);
    } else {
      unsetenv("COMSPEC");
    }
    if (user && (setgroups(user->groups.size(), user->groups.data()) != 0 ||
                 setgid(user->gid) != 0 || setuid(user->uid) != 0)) {
      _exit(122);
    }
    execv(binary.c_str(), argv.data());
    _exit(121);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  Result result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = ReadAndRemove(out_file);
  result.err = ReadAndRemove(err_file);
  return result;
}

}  // namespace

Result Scratch::Run(std::optional<std::string> comspec) const {
  return RunBinary({}, path_, comspec, path_);
}

Result Scratch::RunWith(const std::vector<std::string>& args, const std::string& from) const {
  // The captures go by path_ even when from is another directory, so that directory gets no extra
  // files.
  return RunBinary(args, from.empty() ? path_ : from, std::nullopt, path_);
}

Result Scratch::RunAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                      const std::vector<std::string>& args) const {
  return RunBinary(args, path_, std::nullopt, path_, User{uid, gid, groups});
}

void WriteConfig(const Scratch& dir, const std::string& inbound, const std::string& output) {
  dir.Write("TAVLORIX.CFG", inbound + "\r\n" + output + "\r\n");
}

}  // namespace tavlorix
