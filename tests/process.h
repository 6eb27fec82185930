// The real tavlorix binary as a child process that a test can signal while it
// runs, wait for with a deadline, and measure (peak memory, standard error).
#ifndef TAVLORIX_TESTS_PROCESS_H_
#define TAVLORIX_TESTS_PROCESS_H_

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/harness.h"

namespace tavlorix {

struct Finished {
  int status = -1;         // exit status, or 128 + signal when killed
  bool killed = false;     // ended by a signal's default action
  bool timed_out = false;  // still running at the deadline, then killed
  long peak_kib = 0;       // peak resident memory of the binary, sampled while it runs
  std::string out;         // standard output, byte for byte
  std::string err;         // standard error
};

inline std::string SlurpAndRemove(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  in.close();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return bytes.str();
}

// Starts the binary at once in dir, standard input from /dev/null, standard
// output and error into files beside dir (tag keeps two children of one
// directory apart); COMSPEC is removed from its environment.
class Child {
 public:
  Child(const Scratch& dir, const std::string& tag, std::vector<std::string> args = {})
      : out_file_(dir.path() + "." + tag + ".out"),
        err_file_(dir.path() + "." + tag + ".err"),
        args_(std::move(args)) {
    // Made before the fork: the child only execs.
    argv_.push_back(const_cast<char*>("tavlorix"));
    for (const std::string& arg : args_) argv_.push_back(const_cast<char*>(arg.c_str()));
    argv_.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) Exec(dir.path());
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  void Signal(int signal) const { kill(pid_, signal); }

  // Waits for the end of the run; one still running at the deadline is killed.
  Finished Wait(std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    Finished result;
    int wstatus = 0;
    auto give_up = std::chrono::steady_clock::now() + deadline;
    while (waitpid(pid_, &wstatus, WNOHANG) == 0) {
      result.peak_kib = std::max(result.peak_kib, PeakOfImage());
      if (std::chrono::steady_clock::now() > give_up) {
        result.timed_out = true;
        kill(pid_, SIGKILL);
        while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reaped_ = true;
    result.killed = WIFSIGNALED(wstatus);
    result.status = result.killed ? 128 + WTERMSIG(wstatus) : WEXITSTATUS(wstatus);
    result.out = SlurpAndRemove(out_file_);
    result.err = SlurpAndRemove(err_file_);
    return result;
  }

 private:
  // The high-water mark of the resident memory of the running binary, 0
  // before its exec. (The rusage of wait4 would count the forked copy of the
  // test process as well, which is far bigger than a run.)
  long PeakOfImage() const {
    std::string proc = "/proc/" + std::to_string(pid_);
    std::error_code error;
    if (std::filesystem::read_symlink(proc + "/exe", error) !=
        std::filesystem::canonical(TAVLORIX_BINARY, error))
      return 0;
    std::ifstream status(proc + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
  }

  [[noreturn]] void Exec(const std::string& dir) const {
    if (chdir(dir.c_str()) != 0) _exit(120);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    unsetenv("COMSPEC");
    execv(TAVLORIX_BINARY, argv_.data());
    _exit(121);
  }

  std::string out_file_;
  std::string err_file_;
  std::vector<std::string> args_;  // after the program name
  std::vector<char*> argv_;        // the program name, args_, a null
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// One whole run of the binary in dir.
inline Finished RunChild(const Scratch& dir,
                         std::chrono::milliseconds deadline = std::chrono::seconds(20),
                         std::vector<std::string> args = {}) {
  Child child(dir, "run", std::move(args));
  return child.Wait(deadline);
}

}  // namespace tavlorix

#endif  // TAVLORIX_TESTS_PROCESS_H_
