#include "tests/harness.h"

#include <fcntl.h>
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

}  // namespace

Result Scratch::Run(std::optional<std::string> comspec) const {
  std::string out_file = path_ + ".out";
  std::string err_file = path_ + ".err";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(path_.c_str()) != 0) _exit(120);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    if (comspec) {
      setenv("COMSPEC", comspec->c_str(), 1);
    } else {
      unsetenv("COMSPEC");
    }
    execl(TAVLORIX_BINARY, "tavlorix", static_cast<char*>(nullptr));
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

Result Scratch::RunWith(const std::vector<std::string>& args, const std::string& from) const {
  std::string out_file = path_ + ".out";
  std::string err_file = path_ + ".err";
  std::vector<std::string> storage = {"tavlorix"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir((from.empty() ? path_ : from).c_str()) != 0) _exit(120);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    unsetenv("COMSPEC");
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

void WriteConfig(const Scratch& dir, const std::string& inbound, const std::string& output) {
  dir.Write("TAVLORIX.CFG", inbound + "\r\n" + output + "\r\n");
}

}  // namespace tavlorix
