// The weekly run as examples/ and the manual page set it up: the cron line and
// the systemd service run the program on the TIC copies of a week, under
// cron's PATH, and move them into the dated archive only after a run that
// wrote the bulletin.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/host_tools.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {
namespace fs = std::filesystem;

const std::string kSource = TAVLORIX_SOURCE_DIR;
const std::vector<std::string> kCopies = {"FN000002.TIC", "NDF00001.TIC", "NDF00004.TIC",
                                          "SN000003.TIC", "XX000005.TIC"};

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A host in miniature below a scratch root: the sample BBS in /srv/bbs with
// its TIC files as the week's copies in /srv/bbs/ticweek (line 1 of its
// TAVLORIX.CFG), the home directory /home/bbs, and /usr/bin/tavlorix, which
// runs the binary under test and then the shell commands after_run.
class Host {
 public:
  explicit Host(const std::string& after_run = "") {
    fs::create_directories(root_.path() + "/srv");
    fs::copy(kSource + "/examples/sample", Path("/srv/bbs"), fs::copy_options::recursive);
    for (const std::string& name : kCopies) {
      root_.Write("srv/bbs/ticweek/" + name, ReadFile(Path("/srv/bbs/INBOUND/" + name)));
    }
    fs::remove_all(Path("/srv/bbs/INBOUND"));
    root_.Write("srv/bbs/TAVLORIX.CFG", Lines({"TICWEEK", "NEWFILES.TXT"}));
    root_.Write("usr/bin/tavlorix", "#!/bin/sh\n'" TAVLORIX_BINARY "' \"$@\"\nstatus=$?\n" +
                                        Rooted(after_run) + "\nexit $status\n");
    fs::permissions(Path("/usr/bin/tavlorix"), fs::perms::owner_exec, fs::perm_options::add);
    root_.MakeDirectory("home/bbs");
  }

  // A host path below the root.
  std::string Path(const std::string& host) const { return root_.path() + host; }
  // The text with the host paths it names moved below the root.
  std::string Rooted(std::string text) const {
    ReplaceAll(text, "/srv/bbs", Path("/srv/bbs"));
    ReplaceAll(text, "/usr/bin/tavlorix", Path("/usr/bin/tavlorix"));
    return text;
  }
  const Scratch& root() const { return root_; }
  std::vector<std::string> Copies() const { return root_.Names("srv/bbs/ticweek"); }

  // Runs a command line with /bin/sh in the host directory dir, in cron's
  // environment (PATH=/usr/bin:/bin) and the variables of environment
  // ("NAME=value ..."); returns its exit status, what it wrote into *output.
  int RunAsCron(const std::string& command, const std::string& dir, std::string* output,
                const std::string& environment = "") const {
    root_.Write("job", Rooted(command) + "\n");
    std::string line = "cd '" + Path(dir) + "' && env -i HOME='" + Path("/home/bbs") +
                       "' LOGNAME=bbs SHELL=/bin/sh PATH=/usr/bin:/bin " + environment +
                       " /bin/sh '" + Path("/job") + "' >'" + Path("/job.out") + "' 2>&1";
    int status = std::system(line.c_str());
    *output = root_.Read("job.out");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The day as the jobs name their archive folder, in their environment.
  std::string Today() const {
    std::string day;
    EXPECT_EQ(RunAsCron("date -I", "/home/bbs", &day), 0);
    if (!day.empty() && day.back() == '\n') day.pop_back();
    return day;
  }
  // The archive folders, and the copies in the one of the day given.
  std::vector<std::string> ArchiveDays() const {
    if (!root_.Exists("srv/bbs/ticarchive")) return {};
    return root_.Names("srv/bbs/ticarchive");
  }
  std::vector<std::string> Archived(const std::string& day) const {
    if (!root_.Exists("srv/bbs/ticarchive/" + day)) return {};
    return root_.Names("srv/bbs/ticarchive/" + day);
  }

 private:
  Scratch root_;
};

// The command lines of a cron table: what follows the five time fields and,
// with user_field, the user.
std::vector<std::string> CronCommands(const std::string& table, bool user_field) {
  std::regex entry(user_field ? R"(^\s*(?:[0-9*][0-9*,/-]*\s+){5}\S+\s+(.*\S)\s*$)"
                              : R"(^\s*(?:[0-9*][0-9*,/-]*\s+){5}(.*\S)\s*$)");
  std::vector<std::string> commands;
  std::istringstream lines(table);
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '#' && std::regex_match(line, match, entry)) {
      commands.push_back(match[1]);
    }
  }
  return commands;
}

// The values of key in the unit file, in order.
std::vector<std::string> UnitValues(const std::string& unit, const std::string& key) {
  std::vector<std::string> values;
  std::istringstream lines(unit);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
  }
  return values;
}

// A command line of the unit as systemd hands it to the program: $$ is a $
// and %% a %; a lone $ or % would be systemd's own expansion.
std::string Unescaped(const std::string& value) {
  std::string command;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '$' || value[i] == '%') {
      EXPECT_TRUE(i + 1 < value.size() && value[i + 1] == value[i]) << value;
      ++i;
    }
    command += value[i];
  }
  return command;
}

// What a run of the service left: whether systemd counts it a success, and
// what its commands wrote (the journal).
struct ServiceRun {
  bool succeeded = false;
  std::string journal;
};

// Runs the service as systemd runs a oneshot service in its WorkingDirectory:
// ExecStartPre in turn up to the first that fails, then ExecStart, a success
// when its status is 0 or one of SuccessExitStatus, ExecStartPost after a
// success, and ExecStopPost after all that, whatever became of it, with the
// status of ExecStart, where it ran, in EXIT_STATUS.
ServiceRun RunService(const Host& host, const std::string& unit) {
  EXPECT_EQ(UnitValues(unit, "Type"), std::vector<std::string>{"oneshot"});
  std::vector<std::string> directory = UnitValues(unit, "WorkingDirectory");
  EXPECT_EQ(directory.size(), 1u);
  std::vector<std::string> success = {"0"};
  for (const std::string& value : UnitValues(unit, "SuccessExitStatus")) {
    std::istringstream statuses(value);
    for (std::string status; statuses >> status;) success.push_back(status);
  }
  ServiceRun run;
  auto command = [&](const std::string& value, const std::string& environment) {
    std::string said;
    int status = host.RunAsCron(Unescaped(value), directory.at(0), &said, environment);
    run.journal += said;
    return status;
  };
  bool started = true;
  for (const std::string& value : UnitValues(unit, "ExecStartPre")) {
    started = started && command(value, "") == 0;
  }
  std::string exit_status;
  if (started) {
    run.succeeded = true;
    for (const std::string& value : UnitValues(unit, "ExecStart")) {
      exit_status = std::to_string(command(value, ""));
      run.succeeded = std::find(success.begin(), success.end(), exit_status) != success.end();
      if (!run.succeeded) break;
    }
  }
  for (const std::string& value : UnitValues(unit, "ExecStartPost")) {
    run.succeeded = run.succeeded && command(value, "") == 0;
  }
  std::string environment =
      exit_status.empty() ? "" : "EXIT_CODE=exited EXIT_STATUS=" + exit_status;
  for (const std::string& value : UnitValues(unit, "ExecStopPost")) {
    if (command(value, environment) != 0) run.succeeded = false;
  }
  return run;
}

struct WeekCase {
  const char* name;
  const char* removed;    // a file of the sample removed before the run
  const char* after_run;  // shell commands run right after the program
  int status;             // the program's exit status, as the job sees it
  std::vector<std::string> copies_left;
  std::vector<std::string> archived;  // in the archive folder of the day
};

const WeekCase kWeeks[] = {
    {"a run that succeeded archives the copies", nullptr, "", 0, {}, kCopies},
    {"a run that skipped a block file archives the copies",
     "BLOCKS/SNOOPY.BLK",
     "",
     3,
     {},
     kCopies},
    // The status of a run whose bulletin is written but whose announcement failed.
    {"a run whose announcement failed archives the copies", nullptr, "status=4", 4, {}, kCopies},
    {"a failed run keeps every copy", "QLEPHEAD.DAT", "", 1, kCopies, {}},
    {"a copy that arrives during the run waits for the next week",
     nullptr,
     "printf 'Area LATE\\r\\n' >/srv/bbs/ticweek/LATE0001.TIC",
     0,
     {"LATE0001.TIC"},
     kCopies},
};

// The copies where the case leaves them, in one archive folder named for the
// day of the run (one of the days before and after it), none when nothing
// was archived; the bulletin of every run that wrote one.
void ExpectWeek(const WeekCase& c, const Host& host, const std::string& day_before) {
  if (c.status != 1) {
    EXPECT_NE(host.root().Read("srv/bbs/NEWFILES.TXT").find("NODELIST DIFFERENCE FILES"),
              std::string::npos)
        << c.name;
  }
  EXPECT_EQ(host.Copies(), c.copies_left) << c.name;
  std::vector<std::string> days = host.ArchiveDays();
  if (c.archived.empty()) {
    EXPECT_EQ(days, std::vector<std::string>{}) << c.name;
    return;
  }
  ASSERT_EQ(days.size(), 1u) << c.name;
  EXPECT_TRUE(days[0] == day_before || days[0] == host.Today()) << c.name << ": " << days[0];
  EXPECT_TRUE(std::regex_match(days[0], std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"))) << days[0];
  EXPECT_EQ(host.Archived(days[0]), c.archived) << c.name;
}

void RemoveFile(const WeekCase& c, const Host& host) {
  if (c.removed != nullptr) fs::remove(host.Path("/srv/bbs/" + std::string(c.removed)));
}

TEST(WeeklyTest, CronLineArchivesTheCopiesOnlyAfterARunThatWroteTheBulletin) {
  std::vector<std::string> commands =
      CronCommands(ReadFile(kSource + "/examples/cron/tavlorix"), true);
  ASSERT_EQ(commands.size(), 1u);
  for (const WeekCase& c : kWeeks) {
    Host host(c.after_run);
    RemoveFile(c, host);
    std::string day = host.Today();
    std::string output;
    // cron runs the command in the user's home directory.
    EXPECT_EQ(host.RunAsCron(commands[0], "/home/bbs", &output), 0) << c.name;
    ExpectWeek(c, host, day);
    // What it prints cron mails: nothing after status 0, one warning after
    // 3 or 4, the failure line otherwise.
    std::string status = std::to_string(c.status);
    if (c.status == 0) {
      EXPECT_EQ(output, "") << c.name;
    } else if (c.status == 3 || c.status == 4) {
      EXPECT_TRUE(output.rfind("tavlorix: warning: ", 0) == 0 &&
                  output.find("(status " + status + ")") != std::string::npos &&
                  output.find('\n') == output.size() - 1)
          << c.name << "\n"
          << output;
    } else {
      EXPECT_EQ(output, host.Rooted("tavlorix failed: see /srv/bbs/tavlorix.log\n")) << c.name;
      EXPECT_NE(host.root().Read("srv/bbs/tavlorix.log").find("File not found"), std::string::npos)
          << c.name;
    }
  }
}

TEST(WeeklyTest, ServiceArchivesTheCopiesOnlyAfterARunThatWroteTheBulletin) {
  std::string unit = ReadFile(kSource + "/examples/systemd/tavlorix.service");
  for (const WeekCase& c : kWeeks) {
    Host host(c.after_run);
    RemoveFile(c, host);
    std::string day = host.Today();
    ServiceRun run = RunService(host, unit);
    // Status 3 is a success; 4, whose announcement failed, is not.
    EXPECT_EQ(run.succeeded, c.status == 0 || c.status == 3) << c.name << "\n" << run.journal;
    ExpectWeek(c, host, day);
    if (c.status == 3 || c.status == 4) {
      EXPECT_NE(run.journal.find("warning: "), std::string::npos) << c.name << "\n" << run.journal;
      EXPECT_NE(run.journal.find("(status " + std::to_string(c.status) + ")"), std::string::npos)
          << c.name << "\n"
          << run.journal;
    }
  }
}

// A week of TIC files as today's tick processors write them: a "Created by"
// first line, the Area line further down, LF line ends (one with CR LF), the
// link's password.
struct Arrival {
  const char* copy;
  const char* area_line;
  const char* heading;  // the area's heading in the bulletin
  const char* line_end;
};
const Arrival kModernWeek[] = {
    {"nodediff.a52.tic", "Area NODEDIFF", "NODELIST DIFFERENCE FILES", "\n"},
    {"fnews352.tic", "Area FIDONEWS", "FIDONEWS WEEKLY NEWSLETTER", "\n"},
    {"SNP00001.TIC", "AREA SNOOPY", "SNOOPY'S BBS UTILITIES, DOS AND OS/2", "\r\n"},
    {"games.tic", "area games", "SHAREWARE GAMES", "\n"},
    {"tp7units.tic", "Area\tPASCAL", "PASCAL SOURCES AND UNITS", "\n"},
};

void PutModernWeek(const Host& host) {
  fs::remove_all(host.Path("/srv/bbs/ticweek"));
  for (const Arrival& a : kModernWeek) {
    std::string lines[] = {"Created by HTick 1.4.0 2026-12-21",
                           "File " + std::string(a.copy),
                           a.area_line,
                           "Origin 2:5020/1",
                           "Pw s3cr3t",
                           "Crc 1A2B3C4D"};
    std::string bytes;
    for (const std::string& line : lines) bytes += line + a.line_end;
    host.root().Write("srv/bbs/ticweek/" + std::string(a.copy), bytes);
  }
}

// What the job left: every area that arrived in the bulletin, the copies
// there until the run was over and in the archive after it, no password in
// the log.
void ExpectModernWeek(const Host& host, const std::string& log) {
  std::string bulletin = host.root().Read("srv/bbs/NEWFILES.TXT");
  for (const Arrival& a : kModernWeek) {
    EXPECT_NE(bulletin.find(std::string(a.heading) + "\r\n"), std::string::npos) << a.copy << "\n"
                                                                                 << bulletin;
  }
  std::string listed = host.root().Read("srv/bbs/copies-after-run");
  std::vector<std::string> days = host.ArchiveDays();
  ASSERT_EQ(days.size(), 1u);
  std::vector<std::string> archived = host.Archived(days[0]);
  for (const Arrival& a : kModernWeek) {
    EXPECT_NE(listed.find(a.copy), std::string::npos) << a.copy << " was gone before the run ended";
    EXPECT_EQ(std::count(archived.begin(), archived.end(), a.copy), 1) << a.copy;
  }
  EXPECT_EQ(host.Copies(), std::vector<std::string>{});
  EXPECT_NE(log.find("tavlorix: report: areas written: 5\n"), std::string::npos) << log;
  // With the blank after the keyword: the scratch directory's random name,
  // which the log names, may hold the two letters.
  for (const char* secret : {"Pw ", "PW ", "s3cr3t", "S3CR3T"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
  }
}

const char* kListCopies = "ls /srv/bbs/ticweek >/srv/bbs/copies-after-run";

TEST(WeeklyTest, CronLineReadsTheTicFilesOfTodaysTickProcessors) {
  std::vector<std::string> commands =
      CronCommands(ReadFile(kSource + "/examples/cron/tavlorix"), true);
  ASSERT_EQ(commands.size(), 1u);
  Host host(kListCopies);
  PutModernWeek(host);
  std::string output;
  EXPECT_EQ(host.RunAsCron(commands[0], "/home/bbs", &output), 0);
  EXPECT_EQ(output, "");
  ExpectModernWeek(host, host.root().Read("srv/bbs/tavlorix.log"));
}

TEST(WeeklyTest, ServiceReadsTheTicFilesOfTodaysTickProcessors) {
  std::string unit = ReadFile(kSource + "/examples/systemd/tavlorix.service");
  Host host(kListCopies);
  PutModernWeek(host);
  ServiceRun run = RunService(host, unit);
  EXPECT_TRUE(run.succeeded) << run.journal;
  ExpectModernWeek(host, run.journal);
}

TEST(WeeklyTest, SystemdAcceptsTheServiceAndTheTimer) {
  if (!Have("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
  Scratch dir;
  std::string service = ReadFile(kSource + "/examples/systemd/tavlorix.service");
  // The program where the unit names it, and the manual page its documentation names.
  ReplaceAll(service, "/usr/bin/tavlorix", TAVLORIX_BINARY);
  dir.Write("tavlorix.service", service);
  dir.Write("tavlorix.timer", ReadFile(kSource + "/examples/systemd/tavlorix.timer"));
  dir.Write("man/man1/tavlorix.1", ReadFile(kSource + "/doc/tavlorix.1"));
  std::string command = "cd '" + dir.path() + "' && MANPATH='" + dir.path() +
                        "/man' systemd-analyze verify tavlorix.service tavlorix.timer >OUT 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << dir.Read("OUT");
  EXPECT_EQ(dir.Read("OUT"), "");
}

// The manual page as man shows it, one line for every line of the source.
std::string ManPage(const Scratch& dir) {
  std::string command = "cd '" + dir.path() + "' && MANWIDTH=200 man -l '" + kSource +
                        "/doc/tavlorix.1' >PAGE 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return dir.Read("PAGE");
}

// The lines of text that run the program for a week in /srv/bbs.
std::vector<std::string> WeeklyRuns(const std::string& text) {
  std::vector<std::string> runs;
  std::istringstream lines(text);
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, match, std::regex(R"(\s*(tavlorix -C /srv/bbs .*\S)\s*)"))) {
      runs.push_back(match[1]);
    }
  }
  return runs;
}

const std::string kWeeklyOptions = " --area-keyword --files --report -k";

TEST(WeeklyTest, ManPageWeeklyRunRunsUnderCronsPath) {
  if (!Have("man")) GTEST_SKIP() << "man is not installed (Debian package man-db)";
  Scratch dir;
  std::string page = ManPage(dir);
  std::vector<std::string> runs;
  for (const std::string& run : WeeklyRuns(page)) {
    if (run.find("--files") != std::string::npos) runs.push_back(run);
  }
  ASSERT_FALSE(runs.empty()) << page;
  for (const std::string& run : runs) {
    EXPECT_EQ(run, "tavlorix -C /srv/bbs" + kWeeklyOptions);
    Host host;
    std::string output;
    EXPECT_EQ(host.RunAsCron("/usr/bin/" + run + " 2>/dev/null", "/home/bbs", &output), 0) << run;
    EXPECT_EQ(output, "") << run;
    EXPECT_TRUE(host.root().Exists("srv/bbs/NEWFILES.TXT")) << run;
  }
}

// Every weekly run that the README's cron lines and examples/ show lists the
// files, reports, and keeps going past a bad block file (the manual page's:
// above).
TEST(WeeklyTest, EveryWeeklyRunShownListsTheFilesAndKeepsGoing) {
  std::vector<std::string> runs = CronCommands(ReadFile(kSource + "/README.md"), false);
  for (const std::string& run : CronCommands(ReadFile(kSource + "/examples/cron/tavlorix"), true)) {
    runs.push_back(run);
  }
  for (const std::string& run :
       UnitValues(ReadFile(kSource + "/examples/systemd/tavlorix.service"), "ExecStart")) {
    runs.push_back(run);
  }
  ASSERT_GE(runs.size(), 4u);
  for (const std::string& run : runs) {
    EXPECT_NE(run.find("tavlorix" + kWeeklyOptions), std::string::npos) << run;
  }
}

TEST(WeeklyTest, ReadmeShowsTheExamplesCommands) {
  std::string readme = ReadFile(kSource + "/README.md");
  std::string table = ReadFile(kSource + "/examples/cron/tavlorix");
  for (const std::string& command : CronCommands(table, true)) {
    EXPECT_NE(readme.find(command), std::string::npos) << command;
  }
  std::string unit = ReadFile(kSource + "/examples/systemd/tavlorix.service");
  for (const char* key : {"ExecStartPre", "ExecStart", "SuccessExitStatus", "ExecStopPost"}) {
    for (const std::string& value : UnitValues(unit, key)) {
      EXPECT_NE(readme.find(std::string(key) + "=" + value), std::string::npos) << value;
    }
  }
}

}  // namespace
}  // namespace tavlorix
