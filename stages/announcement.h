// --announce: the committed bulletin posted as echomail, one FidoNet packet
// for the tosser, written through the file system once the run is done.
#ifndef TAVLORIX_STAGES_ANNOUNCEMENT_H_
#define TAVLORIX_STAGES_ANNOUNCEMENT_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "common/expand.h"
#include "platform/file_system.h"
#include "stages/announce_file.h"

namespace tavlorix {

// Where the last MSGID serial is kept, in the working directory: a name
// with a leading dot, which DOS never sees.
inline constexpr const char* kSerialFile = ".tavlorix-msgid";

// The packet written, and the number of messages in it.
struct PostedPacket {
  std::string path;
  std::size_t messages = 0;
};

// The subject that the messages carry, before a part's " (1/3)": with the
// dates of --expand (none without it) put in.
std::string MessageSubject(const Announcement& announcement, const WeekDates* dates);

// The first MSGID serial of a run at now whose serials after the last one
// kept (none when nothing is kept): the time in seconds since 1970, or one
// more than the last, when that is later.
std::uint32_t FirstSerial(std::time_t now, std::optional<std::uint32_t> last);

// Posts the bulletin (the file output_name names, as the run committed it),
// its subject with dates put in when there are any:
// its lines split into messages at announcement.split, one packet of them
// written under a temporary name in the directory and then given a name
// XXXXXXXX.pkt that no file there has, from the first serial. The serial
// file is updated before the packet takes its name. Raises the error of
// the step that failed, with the host path it concerns; no packet is then
// left under a .pkt name.
PostedPacket PostBulletin(FileSystem& fs, const Announcement& announcement,
                          const std::string& output_name, std::time_t now,
                          const WeekDates* dates = nullptr);

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_ANNOUNCEMENT_H_
