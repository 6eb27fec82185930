#include "driver/driver.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include "common/text.h"
#include "driver/aliases.h"
#include "driver/announce.h"
#include "driver/failure_line.h"
#include "driver/report.h"
#include "driver/stage_times.h"
#include "stages/configuration.h"
#include "stages/header_stage.h"
#include "stages/listing_scan.h"
#include "stages/matching_stage.h"
#include "stages/shutdown.h"
#include "stages/sort_stage.h"
#include "stages/startup.h"

namespace tavlorix {
namespace {

// The driver's own failure place: putting the finished bulletin in place.
constexpr std::uint16_t kDriverUnit = 0x0008;
constexpr std::uint16_t kCommitOutput = 1;

// The stages of a run in their order: each runs, and the stage that follows
// it is returned.
Stage RunStage(Run& run, StageStates& states, Stage stage) {
  switch (stage) {
    case Stage::kStartup:
      Startup(run);
      return Stage::kConfiguration;
    case Stage::kConfiguration:
      Configuration(run);
      return Stage::kListingScan;
    case Stage::kListingScan:
      if (ListingScan(run)) return Stage::kSort;
      return run.write_empty ? Stage::kEmptyWeekBulletin : Stage::kShutdownEmpty;
    case Stage::kSort:
      SortStage(run, states.sort);
      return Stage::kSortAfterCount;
    case Stage::kSortAfterCount:
      SortFromAfterCount(run, states.sort);
      return Stage::kSortAfterRead;
    case Stage::kSortAfterRead:
      SortFromAfterRead(run, states.sort);
      return Stage::kHeader;
    case Stage::kHeader:
      HeaderStage(run);
      return Stage::kMatching;
    case Stage::kMatching:
      MatchingStage(run, states.matching, states.sort.areas);
      return Stage::kShutdown;
    case Stage::kShutdown:
      Shutdown(run);
      return Stage::kEnd;
    case Stage::kEmptyWeekBulletin:
      EmptyWeekBulletin(run);
      return Stage::kShutdownEmpty;
    case Stage::kShutdownEmpty:
      ShutdownEmptyRun(run);
      return Stage::kEnd;
    case Stage::kEnd:
      break;
  }
  return Stage::kEnd;
}

// The stage's name in the benchmark's per-stage times (driver/stage_times.h).
const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::kStartup:
      return "startup";
    case Stage::kConfiguration:
      return "configuration and listing";
    case Stage::kListingScan:
      return "listing scan";
    case Stage::kSort:
      return "sort: count";
    case Stage::kSortAfterCount:
      return "sort: read";
    case Stage::kSortAfterRead:
      return "sort: sort and write";
    case Stage::kHeader:
      return "header";
    case Stage::kMatching:
      return "matching";
    case Stage::kShutdown:
      return "shutdown";
    case Stage::kEmptyWeekBulletin:
      return "empty week bulletin";
    case Stage::kShutdownEmpty:
      return "shutdown (empty week)";
    case Stage::kEnd:
      break;
  }
  return "end";
}

// The numbered error being handled, with the place of the step that raised it.
// Memory the host refuses (or a size no memory holds) is error 7, "Out of
// memory".
Error CurrentError(const Run& run) {
  try {
    throw;
  } catch (Error& error) {
    if (!error.place().known()) error.set_place(run.place);
    return error;
  } catch (const std::bad_alloc&) {
    return Error(kOutOfMemory, run.place);
  } catch (const std::length_error&) {
    return Error(kOutOfMemory, run.place);
  }
}

// The first error from the count step on sends the run back once to the
// armed point of the sort stage; nothing is shown for it.
bool Recover(Run& run, Stage& stage, const Error& error) {
  if (run.recovery == Recovery::kNone || run.recovered) return false;
  run.recovered = true;
  run.recovered_from = error;
  run.recovered_item = ShownAreaLine(run.item, run.item_unbroken);
  stage = run.recovery == Recovery::kAfterCount ? Stage::kSortAfterCount : Stage::kSortAfterRead;
  return true;
}

// Stops the run where it stands (no further step, the temporary files stay),
// closes every channel, leaves the output file as it was before the run and,
// on the console, asks for a key.
int EndEarly(Run& run, int status) {
  run.channels.CloseAll();
  run.channels.DiscardReplacements();
  run.channels.ExpectInput({}, 0, false);  // nothing opened ahead stays open
  if (run.host.Interactive()) {
    run.console.WriteStdout("\r\nHit any key to return to system");
    for (volatile int countdown = 200 * 1000; countdown > 0;) countdown = countdown - 1;
    run.host.keyboard().DiscardWaiting();
    run.console.Flush();
    run.host.keyboard().WaitKey();
    run.console.WriteStdout("\r\n");
  }
  run.console.Flush();
  return status;
}

// The line that names what failed goes to standard error once the screen is
// done with, the prompt's key included, so that it never lands among the
// screen's rows.
int FatalReport(Run& run, const Error& error) {
  run.console.WriteStdout("\r\n" + ReportLine(error) + "\r\n");
  int status = EndEarly(run, kExitFailure);
  NoteAliases(run);
  std::string line;
  if (run.recovered_from) {
    line = FailureLine({*run.recovered_from, run.recovered_item},
                       {error, ShownAreaLine(run.item, run.item_unbroken)});
  } else {
    line = FailureLine(error, ShownAreaLine(run.item, run.item_unbroken));
  }
  run.host.WriteStderr(WarningText(run) + line);
  return status;
}

// A stop is the sysop's own doing: nothing goes to standard error.
int Break(Run& run, int signal) {
  run.host.keyboard().DiscardWaiting();
  run.console.WriteStdout("*Break*\r\n");
  return EndEarly(run, kExitSignalBase + signal);
}

// The bulletin written by a run that ends normally replaces the previous one
// in one step; a failure to do so is reported like any other.
std::optional<Error> Commit(Run& run) {
  StageTimer timer("commit");
  run.place = {kDriverUnit, kCommitOutput};
  try {
    run.channels.CommitReplacements();
  } catch (Error& error) {
    error.set_place(run.place);
    return error;
  }
  return std::nullopt;
}

// Whether the page's path leads to the file of the bulletin just put in
// place, which the page would then replace.
bool LeadsToTheBulletin(const Run& run) {
  std::optional<Bulletin> bulletin = FindBulletin(run.host.files(), run.output_name);
  struct stat page = {};
  struct stat written = {};
  return bulletin && ::stat(run.page_path.c_str(), &page) == 0 &&
         ::stat(bulletin->path.c_str(), &written) == 0 && page.st_dev == written.st_dev &&
         page.st_ino == written.st_ino;
}

// --html: the page of the bulletin just put in place, written beside its
// file and put in its place as the bulletin was. Its failure is its own:
// the bulletin stays.
std::optional<Error> WritePage(Run& run) {
  if (LeadsToTheBulletin(run)) {
    Error error(kPathFileAccessError);
    error.set_reason("that is the bulletin itself");
    return error;
  }
  std::string document = run.page.Document();
  try {
    std::unique_ptr<HostFile> file = run.host.files().OpenHostReplacement(run.page_path);
    for (std::size_t at = 0; at < document.size();) {
      std::size_t put = file->Write(document.data() + at, document.size() - at);
      if (put == 0) RaiseHost(kDiskFull, file->HostPath(), ENOSPC);
      at += put;
    }
    file->Finished();
    file->Commit();
    run.report.page = file->HostPath() + " (" + std::to_string(document.size()) + " bytes)";
  } catch (const Error& error) {
    return error;
  }
  return std::nullopt;
}

std::string PageFailureLine(const Run& run, const Error& error) {
  return "tavlorix: writing the page " + ShownText(run.page_path) + ": " + ReasonOf(error) +
         "; the bulletin is in place\n";
}

}  // namespace

void NoteAliases(Run& run) {
  struct GivenName {
    std::string what;
    const std::string& name;
    const char* where;
  };
  std::vector<GivenName> names;
  if (!run.inbound.empty()) {
    names.push_back({"the inbound directory", run.inbound, "on line 1 of TAVLORIX.CFG"});
  }
  if (!run.output_name.empty()) {
    names.push_back({"the bulletin file", run.output_name, "on line 2 of TAVLORIX.CFG"});
  }
  for (const std::string& block : run.warnings.blocks) {
    names.push_back({"the block file", block, "in its record of TAVLORIX.DAT"});
  }
  run.warnings.aliases.clear();
  for (const GivenName& named : names) {
    if (std::optional<std::string> warning =
            AliasWarning(run.host.files(), named.name, named.where)) {
      run.warnings.aliases.push_back(
          ShownText("tavlorix: warning: " + named.what + " " + named.name + " " + *warning) + "\n");
    }
  }
}

std::string WarningText(const Run& run) {
  const RunWarnings& warnings = run.warnings;
  std::string text;
  for (const std::string& line : warnings.aliases) text += line;
  for (const std::string& line : warnings.unkeyed) text += line;
  int rest = warnings.unkeyed_count - static_cast<int>(warnings.unkeyed.size());
  if (rest > 0) {
    text += "tavlorix: warning: " + std::to_string(rest) +
            " more TIC files whose area line is not of the usual form\n";
  }
  if (const std::string& path = run.channels.unstaged(); !path.empty()) {
    text += ShownText("tavlorix: warning: the bulletin " + path +
                      " is written in place without a staged copy, as neither its directory, "
                      "the working directory nor a directory of this user under $TMPDIR, "
                      "/var/tmp or /tmp takes one: a run that fails or is stopped while it "
                      "writes leaves it cut off") +
            "\n";
  }
  for (const Error& skipped : warnings.skipped_tics) {
    std::string line = FailureLine(skipped, "");
    line.erase(0, line.find(' ') + 1);  // "tavlorix: "
    line.pop_back();
    text += "tavlorix: warning: " + line + "; skipped, its area and files not listed\n";
  }
  for (const RunWarnings::Skipped& skipped : warnings.skipped) {
    std::string line = FailureLine(skipped.error, skipped.item);
    line.erase(0, line.find(' ') + 1);  // "tavlorix: "
    line.pop_back();
    text += "tavlorix: warning: " + line + "; skipped, its heading kept\n";
  }
  return text;
}

std::string ReportLine(const Error& error) {
  return std::string(error.what()) + " in module TAVLORIX at address " + FormatPlace(error.place());
}

std::optional<Error> RunStages(Run& run, StageStates& states, Stage first, Stage until) {
  Stage stage = first;
  for (;;) {
    try {
      while (stage != until) {
        StageTimer timer(StageName(stage));
        stage = RunStage(run, states, stage);
      }
      return std::nullopt;
    } catch (const StopRequest&) {
      throw;
    } catch (...) {
      Error error = CurrentError(run);
      if (!Recover(run, stage, error)) return error;
    }
  }
}

int RunProgram(Run& run, const Announcement* announcement) {
  run.report.started = run.host.Now();
  StageStates states;
  try {
    if (std::optional<Error> error = RunStages(run, states, Stage::kStartup, Stage::kEnd)) {
      return FatalReport(run, *error);
    }
  } catch (const StopRequest& stop) {
    return Break(run, stop.signal);
  }
  run.channels.CloseAll();
  run.channels.ExpectInput({}, 0, false);
  if (std::optional<Error> error = Commit(run)) return FatalReport(run, *error);
  run.console.Flush();
  // A week with nothing to process leaves last week's page with its bulletin
  // (unless --write-empty wrote the bulletin of that week), and posts nothing.
  bool wrote = !run.report.nothing_to_process || run.report.wrote_empty;
  std::optional<Error> page_failure = run.html() && wrote ? WritePage(run) : std::nullopt;
  std::string packet_failure;
  if (announcement != nullptr && !run.report.nothing_to_process) {
    packet_failure = PostAnnouncement(run, *announcement);
  }
  NoteAliases(run);
  if (std::string text = WarningText(run); !text.empty()) run.host.WriteStderr(text);
  if (page_failure) run.host.WriteStderr(PageFailureLine(run, *page_failure));
  if (!packet_failure.empty()) run.host.WriteStderr(packet_failure);
  if (page_failure || !packet_failure.empty()) return kExitPublishFailed;
  bool skipped = !run.warnings.skipped.empty() || !run.warnings.skipped_tics.empty();
  return skipped ? kExitSkipped : kExitNormal;
}

}  // namespace tavlorix
