// tavlorix: builds the new-files bulletin from the TIC files of the inbound
// directory. Without arguments it works on the files of the working directory,
// as it always has; the options of driver/options.h ask for more.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "common/text.h"
#include "driver/announce.h"
#include "driver/check.h"
#include "driver/driver.h"
#include "driver/options.h"
#include "driver/report.h"
#include "platform/posix/posix_host.h"

namespace {

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// --check: the problems on standard output, or "ok" when there are none; 1
// when any is an error.
int Check(const tavlorix::Options& options, const tavlorix::Announcement* announcement) {
  tavlorix::PosixFileSystem fs;
  tavlorix::CheckOptions check;
  check.area_keyword = options.area_keyword;
  check.keep_going = options.keep_going;
  check.files = options.files;
  check.write_empty = options.write_empty;
  std::vector<tavlorix::Finding> findings = tavlorix::CheckSetup(fs, check);
  if (announcement != nullptr) {
    if (auto finding = tavlorix::CheckAnnouncement(fs, *options.announce, *announcement)) {
      findings.push_back(*finding);
    }
  }
  std::string text = findings.empty() ? "ok\n" : "";
  bool failing = false;
  for (const tavlorix::Finding& finding : findings) {
    text += tavlorix::FindingLine(finding) + "\n";
    failing = failing || finding.severity == tavlorix::Severity::kError;
  }
  Print(stdout, text);
  return failing ? tavlorix::kExitFailure : tavlorix::kExitNormal;
}

int RunOnce(const tavlorix::Options& options, const tavlorix::Announcement* announcement) {
  // A bulletin whose copy-over a kill cut short is completed first.
  tavlorix::PosixFileSystem::FinishInterruptedWrites();
  tavlorix::PosixHost host;
  tavlorix::Run run(host);
  run.area_keyword = options.area_keyword;
  run.keep_going = options.keep_going;
  run.expand = options.expand;
  run.page_path = options.html;
  run.report.keep_unmatched = options.report;
  run.list_files = options.files;
  run.write_empty = options.write_empty;
  int status = tavlorix::RunProgram(run, announcement);
  if (options.report && (status == tavlorix::kExitNormal || status == tavlorix::kExitSkipped ||
                         status == tavlorix::kExitPublishFailed)) {
    Print(stderr, tavlorix::ReportText(run.report, run.list_files,
                                       tavlorix::FindBulletin(run.host.files(), run.output_name),
                                       tavlorix::OriginOf(run.report.started)));
  }
  // What is left (the host's threads joined, the process's exit) cannot
  // change the run.
  tavlorix::PosixKeyboard::HoldSignalsToTheEnd();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the host's file size limit is a full disk, not the end of the process.
  std::signal(SIGXFSZ, SIG_IGN);
  tavlorix::ParsedOptions parsed = tavlorix::ParseOptions({argv + 1, argv + argc});
  if (parsed.error) {
    Print(stderr, tavlorix::ShownText(*parsed.error) + "\n" + tavlorix::kUsageHint + "\n");
    return tavlorix::kExitUsage;
  }
  const tavlorix::Options& options = parsed.options;
  if (options.help) {
    Print(stdout, tavlorix::Usage());
    return tavlorix::kExitNormal;
  }
  if (options.version) {
    Print(stdout, tavlorix::VersionLine() + "\n");
    return tavlorix::kExitNormal;
  }
  for (const std::string& directory : options.directories) {
    if (chdir(directory.c_str()) == 0) continue;
    Print(stderr, tavlorix::ShownText("tavlorix: cannot change to directory '" + directory +
                                      "': " + std::strerror(errno)) +
                      "\n");
    return tavlorix::kExitUsage;
  }
  // FILE is read, and refused, before anything of the run.
  std::optional<tavlorix::Announcement> announcement;
  if (options.announce) {
    tavlorix::PosixFileSystem fs;
    tavlorix::LoadedAnnouncement loaded = tavlorix::LoadAnnouncement(fs, *options.announce);
    if (loaded.error) {
      Print(stderr, tavlorix::ShownText(*loaded.error) + "\n" + tavlorix::kUsageHint + "\n");
      return tavlorix::kExitUsage;
    }
    announcement = std::move(loaded.announcement);
  }
  const tavlorix::Announcement* posted = announcement ? &*announcement : nullptr;
  if (options.check) return Check(options, posted);
  return RunOnce(options, posted);
}
