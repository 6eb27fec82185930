// The report of --report: what a run that ended normally did, one item a
// line on standard error, each line beginning "tavlorix: report: ".
#ifndef TAVLORIX_DRIVER_REPORT_H_
#define TAVLORIX_DRIVER_REPORT_H_

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "run/run.h"

namespace tavlorix {

// The output file as the host has it after the run.
struct Bulletin {
  std::string path;
  std::uint64_t size = 0;
};

// When and where the run was made: the local time it began, and the host
// path of its working directory.
struct RunOrigin {
  std::tm started = {};
  std::string directory;
};

// The report's lines, each ended by LF, the first naming the run's origin.
// list_files: the run had --files (Run::list_files), so its entries are
// counted. bulletin is none when the run wrote no output file, or when the
// host no longer shows it.
std::string ReportText(const RunReport& report, bool list_files,
                       const std::optional<Bulletin>& bulletin, const RunOrigin& origin);

// A local time as 2027-01-04T04:30:00+01:00, its offset from UTC that of
// local (tm_gmtoff).
std::string LocalTimestamp(const std::tm& local);

// The origin of a run that began at started, in the process's working
// directory, for this process's time zone.
RunOrigin OriginOf(std::time_t started);

// The output file named output_name, looked up afresh through the run's
// file system after the run; none when it does not exist.
std::optional<Bulletin> FindBulletin(FileSystem& fs, const std::string& output_name);

}  // namespace tavlorix

#endif  // TAVLORIX_DRIVER_REPORT_H_
