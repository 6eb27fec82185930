// A host for tests: the screen read from memory, the bytes of standard output
// kept, a scripted keyboard, a printer that keeps its copy, and whatever file
// system the test gives.
#ifndef TAVLORIX_TESTING_TESTING_HOST_H_
#define TAVLORIX_TESTING_TESTING_HOST_H_

#include <csignal>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "common/error.h"
#include "platform/host.h"

namespace tavlorix {

class MemoryDisplay : public Display {
 public:
  void Update(const Screen& screen) override {
    if (on_update) on_update(screen);
  }
  void Flush(const Screen&) override { ++flushes; }
  void WriteStdout(std::string_view bytes) override { stdout_bytes.append(bytes); }

  std::function<void(const Screen&)> on_update;
  std::string stdout_bytes;
  int flushes = 0;
};

// Counts the stop checks (one TakeStop call each) and reports the scripted
// keys: a stop whenever `stop` says so, Pause and the printer switch at the
// given check numbers (1 for the first check).
class ScriptedKeyboard : public Keyboard {
 public:
  int TakeStop() override {
    ++checks;
    if (on_check) on_check();
    if (held_stop != 0) return std::exchange(held_stop, 0);
    return stop ? stop() : 0;
  }
  bool TakePause() override { return checks == pause_at; }
  bool TakePrinterSwitch() override { return checks == printer_at; }
  void DiscardWaiting() override { ++discards; }
  void WaitKey() override {
    ++keys_waited;
    held_stop = stop_while_waiting;
  }

  std::function<void()> on_check;
  std::function<int()> stop;
  int pause_at = 0;
  int printer_at = 0;
  int stop_while_waiting = 0;  // a signal number recorded during WaitKey

  int checks = 0;
  int discards = 0;
  int keys_waited = 0;

 private:
  int held_stop = 0;
};

class MemoryPrinter : public Printer {
 public:
  void Switch(bool switched_on) override { on = switched_on; }
  void Write(std::string_view bytes) override { copy.append(bytes); }
  bool on = false;
  std::string copy;
};

class TestingHost : public Host {
 public:
  // *fs must outlive the host.
  explicit TestingHost(FileSystem& fs) : fs_(fs) {}

  FileSystem& files() override { return fs_; }
  Display& display() override { return display_; }
  Keyboard& keyboard() override { return keyboard_; }
  Printer& printer() override { return printer_; }
  std::optional<std::string> ComSpec() override { return comspec; }
  void RunProgram(const std::string& path, const std::string& command) override {
    if (!run_program) Raise(kIllegalFunctionCall);
    run_program(path, command);
  }
  bool Interactive() override { return interactive; }
  void WriteStderr(std::string_view bytes) override { stderr_bytes.append(bytes); }
  std::time_t Now() override { return now; }
  void RunInParallel(std::size_t count, const RangeJob& job) override {
    if (run_in_parallel) {
      run_in_parallel(count, job);
    } else {
      Host::RunInParallel(count, job);
    }
  }

  MemoryDisplay& memory_display() { return display_; }
  ScriptedKeyboard& scripted_keyboard() { return keyboard_; }
  MemoryPrinter& memory_printer() { return printer_; }

  std::optional<std::string> comspec;
  std::function<void(const std::string&, const std::string&)> run_program;
  bool interactive = false;
  // The threads of RunInParallel; none: the caller's thread alone.
  std::function<void(std::size_t, const RangeJob&)> run_in_parallel;
  std::string stderr_bytes;
  // Noon UTC, the same day in every zone of at most 11 hours either way.
  std::time_t now = 1799064000;  // 2027-01-04 12:00 UTC

 private:
  FileSystem& fs_;
  MemoryDisplay display_;
  ScriptedKeyboard keyboard_;
  MemoryPrinter printer_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_TESTING_HOST_H_
