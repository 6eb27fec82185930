// The report of --report: what a run that ended normally did, one item a
// line on standard error, each line beginning "tavlorix: report: ".
#ifndef TAVLORIX_DRIVER_REPORT_H_
#define TAVLORIX_DRIVER_REPORT_H_

#include <cstdint>
#include <optional>
#include <string>

#include "run/run.h"

namespace tavlorix {

// The output file as the host has it after the run.
struct Bulletin {
  std::string path;
  std::uint64_t size = 0;
};

// The report's lines, each ended by LF. bulletin is none when the run wrote
// no output file, or when the host no longer shows it.
std::string ReportText(const RunReport& report, const std::optional<Bulletin>& bulletin);

// The output file named output_name, looked up afresh on the host after the
// run; none when it does not exist.
std::optional<Bulletin> FindBulletin(const std::string& output_name);

}  // namespace tavlorix

#endif  // TAVLORIX_DRIVER_REPORT_H_
