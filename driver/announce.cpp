#include "driver/announce.h"

#include "common/text.h"
#include "driver/failure_line.h"
#include "stages/announcement.h"

namespace tavlorix {

LoadedAnnouncement LoadAnnouncement(FileSystem& fs, const std::string& file) {
  LoadedAnnouncement loaded;
  std::string text;
  try {
    text = fs.ReadHostFile(file);
  } catch (const Error& error) {
    loaded.error = "tavlorix: " + file + ": cannot read the announcement file: " + ReasonOf(error);
    return loaded;
  }
  ParsedAnnouncement parsed = ParseAnnounceFile(text);
  if (parsed.error) {
    loaded.error = "tavlorix: " + AnnounceFileMessage(file, *parsed.error);
    return loaded;
  }
  loaded.announcement = std::move(parsed.announcement);
  loaded.announcement.header.program = std::string("TAVLORIX ") + TAVLORIX_VERSION;
  return loaded;
}

std::string PostAnnouncement(Run& run, const Announcement& announcement) {
  run.report.announce = true;
  try {
    PostedPacket posted = PostBulletin(run.host.files(), announcement, run.output_name,
                                       run.host.Now(), run.dates ? &*run.dates : nullptr);
    run.report.packet = posted.path;
    run.report.packet_messages = posted.messages;
    return {};
  } catch (const Error& error) {
    std::string line = "tavlorix: writing the announcement packet";
    const ErrorDetail& detail = error.detail();
    if (!detail.dos_name.empty()) line += ": " + detail.dos_name;
    if (!detail.host_path.empty()) line += ": " + detail.host_path;
    return ShownText(line + ": " + ReasonOf(error)) +
           "; the bulletin is in place, no packet was written\n";
  }
}

std::optional<Finding> CheckAnnouncement(FileSystem& fs, const std::string& file,
                                         const Announcement& announcement) {
  const std::string& dir = announcement.directory;
  std::string text;
  switch (fs.ProbeHostDirectory(dir)) {
    case WriteRefusal::kNone:
      return std::nullopt;
    case WriteRefusal::kNoDirectory:
      text = "the packet directory " + dir + " does not exist: create it or correct Directory";
      break;
    case WriteRefusal::kNotAFile:
      text = "the packet directory " + dir + " is not a directory: correct Directory";
      break;
    case WriteRefusal::kDirectory:
    case WriteRefusal::kReadOnly:
      text = "the packet directory " + dir +
             " lets this user make no file in it: give write permission on it";
      break;
  }
  return Finding{file, announcement.directory_line, Severity::kError, text};
}

}  // namespace tavlorix
