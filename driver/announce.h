// --announce=FILE on the command line: FILE read before anything else, the
// packet posted after the bulletin is committed, and what --check makes of
// its Directory.
#ifndef TAVLORIX_DRIVER_ANNOUNCE_H_
#define TAVLORIX_DRIVER_ANNOUNCE_H_

#include <optional>
#include <string>

#include "driver/check.h"
#include "platform/file_system.h"
#include "run/run.h"
#include "stages/announce_file.h"

namespace tavlorix {

// The announcement of FILE (a host path), or the one line that says why it
// cannot be followed ("tavlorix: FILE:LINE: cause"), without the usage hint.
struct LoadedAnnouncement {
  Announcement announcement;
  std::optional<std::string> error;
};
LoadedAnnouncement LoadAnnouncement(FileSystem& fs, const std::string& file);

// Posts the committed bulletin of run; the figures go to run.report. The
// line for standard error that names why no packet was written, or empty.
std::string PostAnnouncement(Run& run, const Announcement& announcement);

// --check: a Directory that cannot take a new file, as a finding on FILE's
// Directory line.
std::optional<Finding> CheckAnnouncement(FileSystem& fs, const std::string& file,
                                         const Announcement& announcement);

}  // namespace tavlorix

#endif  // TAVLORIX_DRIVER_ANNOUNCE_H_
