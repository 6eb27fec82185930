#include "driver/report.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/text.h"

namespace tavlorix {
namespace {

std::string Item(const std::string& what, const std::string& value) {
  return "tavlorix: report: " + what + ": " + ShownText(value) + "\n";
}

}  // namespace

std::string ReportText(const RunReport& report, bool list_files,
                       const std::optional<Bulletin>& bulletin, const RunOrigin& origin) {
  std::string text = Item("run", LocalTimestamp(origin.started) + " in " + origin.directory);
  text += Item("TIC files read", std::to_string(report.tic_files));
  text += Item("distinct area lines", std::to_string(report.distinct_areas));
  text += Item("areas written", std::to_string(report.areas_written));
  if (list_files) text += Item("file entries written", std::to_string(report.file_entries));
  // An area line that holds commas gives an item of each piece.
  text += Item("area items read", std::to_string(report.area_items) + " (" +
                                      std::to_string(report.areas_written) + " written, " +
                                      std::to_string(report.unmatched.size()) + " unmatched)");
  for (const std::string& area : report.unmatched) text += Item("unmatched area", area);
  for (const std::string& tic : report.without_area) {
    text += Item("TIC file without an area line", tic);
  }
  for (const std::string& tic : report.without_file) {
    text += Item("TIC file without a File line", tic);
  }
  if (report.nothing_to_process && !report.wrote_empty) {
    text += Item("bulletin", "not written, no TIC file in the inbound directory");
  } else if (bulletin) {
    text += Item("bulletin", bulletin->path + " (" + std::to_string(bulletin->size) + " bytes)");
  } else {
    text += Item("bulletin", "not found after the run");
  }
  if (!report.page.empty()) text += Item("page", report.page);
  if (report.announce && report.packet.empty()) {
    text += Item("announcement packet", "not written");
  } else if (report.announce) {
    std::size_t n = report.packet_messages;
    text += Item("announcement packet",
                 report.packet + " (" + std::to_string(n) + (n == 1 ? " message)" : " messages)"));
  }
  return text;
}

std::string LocalTimestamp(const std::tm& local) {
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  long offset = local.tm_gmtoff;
  char sign = offset < 0 ? '-' : '+';
  offset = offset < 0 ? -offset : offset;
  char zone[48];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, offset / 3600, offset / 60 % 60);
  return std::string(date) + zone;
}

RunOrigin OriginOf(std::time_t started) {
  RunOrigin origin;
  localtime_r(&started, &origin.started);
  std::vector<char> path(4096);
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) {  // removed since the run began, or not to be read
      origin.directory = std::string("(unknown: ") + std::strerror(errno) + ")";
      return origin;
    }
    path.resize(path.size() * 2);
  }
  origin.directory = path.data();
  return origin;
}

// A name the run has not seen in its directory's table, a bulletin new
// this week, makes the file system read that table afresh.
std::optional<Bulletin> FindBulletin(FileSystem& fs, const std::string& output_name) {
  FullName name;
  try {
    name = ResolveName(output_name, fs.CurrentDirectory());
  } catch (const Error&) {
    return std::nullopt;
  }
  std::optional<std::string> path = fs.HostPathOf(name);
  std::optional<std::uint64_t> size = path ? fs.SizeOf(name) : std::nullopt;
  if (!size) return std::nullopt;
  return Bulletin{*path, *size};
}

}  // namespace tavlorix
