#include "tests/harness.h"

#include <fcntl.h>
#include <grp.h>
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

// Runs the binary from dir with argv, standard input from /dev/null and both
// outputs captured, COMSPEC set to comspec or removed, as user when given.
Result RunBinary(std::vector<std::string> args, const std::string& dir,
                 const std::optional<std::string>& comspec, const std::string& capture,
                 const std::optional<User>& user = std::nullopt) {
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
    execv(TAVLORIX_BINARY, argv.data());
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
  return RunBinary(args, from.empty() ? path_ : from, std::nullopt, path_);
}

Result Scratch::RunAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) const {
  return RunBinary({}, path_, std::nullopt, path_, User{uid, gid, groups});
}

void WriteConfig(const Scratch& dir, const std::string& inbound, const std::string& output) {
  dir.Write("TAVLORIX.CFG", inbound + "\r\n" + output + "\r\n");
}

}  // namespace tavlorix
