// The weekly run as examples/ and the manual page set it up: the cron line and
// the systemd service run the program on the TIC copies of a week and delete
// them only after a run that succeeded, under cron's PATH.
#include <sys/wait.h>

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
  // environment (PATH=/usr/bin:/bin); returns its exit status, what it wrote
  // into *output.
  int RunAsCron(const std::string& command, const std::string& dir, std::string* output) const {
    root_.Write("job", Rooted(command) + "\n");
    std::string line = "cd '" + Path(dir) + "' && env -i HOME='" + Path("/home/bbs") +
                       "' LOGNAME=bbs SHELL=/bin/sh PATH=/usr/bin:/bin /bin/sh '" + Path("/job") +
                       "' >'" + Path("/job.out") + "' 2>&1";
    int status = std::system(line.c_str());
    *output = root_.Read("job.out");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

// Runs the service as systemd runs a oneshot service: ExecStartPre, ExecStart
// and ExecStartPost in turn in its WorkingDirectory, up to the first that
// fails. Returns the exit status of the last one run.
int RunService(const Host& host, const std::string& unit, std::string* output) {
  EXPECT_EQ(UnitValues(unit, "Type"), std::vector<std::string>{"oneshot"});
  std::vector<std::string> directory = UnitValues(unit, "WorkingDirectory");
  EXPECT_EQ(directory.size(), 1u);
  int status = 0;
  output->clear();
  for (const char* key : {"ExecStartPre", "ExecStart", "ExecStartPost"}) {
    for (const std::string& command : UnitValues(unit, key)) {
      std::string said;
      status = host.RunAsCron(command, directory.at(0), &said);
      *output += said;
      if (status != 0) return status;
    }
  }
  return status;
}

struct WeekCase {
  const char* name;
  const char* after_run;  // shell commands run right after the program
  bool header_missing;    // QLEPHEAD.DAT removed: the run fails
  std::vector<std::string> copies_left;
};

const WeekCase kWeeks[] = {
    {"a run that succeeded deletes the copies", "", false, {}},
    {"a failed run keeps every copy", "", true, kCopies},
    {"a copy that arrives during the run waits for the next week",
     "printf 'Area LATE\\r\\n' >/srv/bbs/ticweek/LATE0001.TIC",
     false,
     {"LATE0001.TIC"}},
};

// succeeded: what the job reported, which must match the setup.
void ExpectWeek(const WeekCase& c, const Host& host, bool succeeded, const std::string& output) {
  EXPECT_EQ(succeeded, !c.header_missing) << c.name << "\n" << output;
  if (succeeded) {
    EXPECT_NE(host.root().Read("srv/bbs/NEWFILES.TXT").find("NODELIST DIFFERENCE FILES"),
              std::string::npos)
        << c.name;
  }
  EXPECT_EQ(host.Copies(), c.copies_left) << c.name;
}

TEST(WeeklyTest, CronLineDeletesTheCopiesOnlyAfterARunThatSucceeded) {
  std::vector<std::string> commands =
      CronCommands(ReadFile(kSource + "/examples/cron/tavlorix"), true);
  ASSERT_EQ(commands.size(), 1u);
  for (const WeekCase& c : kWeeks) {
    Host host(c.after_run);
    if (c.header_missing) fs::remove(host.Path("/srv/bbs/QLEPHEAD.DAT"));
    std::string output;
    // cron runs the command in the user's home directory.
    EXPECT_EQ(host.RunAsCron(commands[0], "/home/bbs", &output), 0) << c.name;
    // Only a failure says something, so cron mails only then.
    ExpectWeek(c, host, output.empty(), output);
    if (c.header_missing) {
      EXPECT_NE(host.root().Read("srv/bbs/tavlorix.log").find("File not found"), std::string::npos)
          << c.name;
    }
  }
}

TEST(WeeklyTest, ServiceDeletesTheCopiesOnlyAfterARunThatSucceeded) {
  std::string unit = ReadFile(kSource + "/examples/systemd/tavlorix.service");
  for (const WeekCase& c : kWeeks) {
    Host host(c.after_run);
    if (c.header_missing) fs::remove(host.Path("/srv/bbs/QLEPHEAD.DAT"));
    std::string output;
    int status = RunService(host, unit, &output);
    ExpectWeek(c, host, status == 0, output);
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
// there until the run was over and gone after it, no password in the log.
void ExpectModernWeek(const Host& host, const std::string& log) {
  std::string bulletin = host.root().Read("srv/bbs/NEWFILES.TXT");
  for (const Arrival& a : kModernWeek) {
    EXPECT_NE(bulletin.find(std::string(a.heading) + "\r\n"), std::string::npos) << a.copy << "\n"
                                                                                 << bulletin;
  }
  std::string listed = host.root().Read("srv/bbs/copies-after-run");
  for (const Arrival& a : kModernWeek) {
    EXPECT_NE(listed.find(a.copy), std::string::npos) << a.copy << " was gone before the run ended";
  }
  EXPECT_EQ(host.Copies(), std::vector<std::string>{});
  EXPECT_NE(log.find("tavlorix: report: areas written: 5\n"), std::string::npos) << log;
  for (const char* secret : {"Pw", "PW", "s3cr3t", "S3CR3T"}) {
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
  std::string journal;
  EXPECT_EQ(RunService(host, unit, &journal), 0) << journal;
  ExpectModernWeek(host, journal);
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

TEST(WeeklyTest, ManPageCronExampleRunsUnderCronsPath) {
  if (!Have("man")) GTEST_SKIP() << "man is not installed (Debian package man-db)";
  Scratch dir;
  std::string command = "cd '" + dir.path() + "' && MANWIDTH=200 man -l '" + kSource +
                        "/doc/tavlorix.1' >PAGE 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> commands = CronCommands(dir.Read("PAGE"), false);
  ASSERT_FALSE(commands.empty());
  for (const std::string& line : commands) {
    Host host;
    std::string output;
    EXPECT_EQ(host.RunAsCron(line, "/home/bbs", &output), 0) << line << "\n" << output;
    EXPECT_EQ(output, "") << line;
    EXPECT_TRUE(host.root().Exists("srv/bbs/NEWFILES.TXT")) << line;
  }
}

TEST(WeeklyTest, ReadmeShowsTheExamplesCommands) {
  std::string readme = ReadFile(kSource + "/README.md");
  std::string table = ReadFile(kSource + "/examples/cron/tavlorix");
  for (const std::string& command : CronCommands(table, true)) {
    EXPECT_NE(readme.find(command), std::string::npos) << command;
  }
  std::string unit = ReadFile(kSource + "/examples/systemd/tavlorix.service");
  for (const char* key : {"ExecStartPre", "ExecStart", "ExecStartPost"}) {
    for (const std::string& value : UnitValues(unit, key)) {
      EXPECT_NE(readme.find(std::string(key) + "=" + value), std::string::npos) << value;
    }
  }
}

}  // namespace
}  // namespace tavlorix
