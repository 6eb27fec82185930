#include "stages/announcement.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>

#include "common/error.h"
#include "dos/dos_name.h"

namespace tavlorix {
namespace {

constexpr std::size_t kChunk = std::size_t{64} << 10;

// The bytes of the file a DOS name means, read by its host path: the run's
// own locks on the bulletin may outlast its commit a little.
std::string ReadDosFile(FileSystem& fs, const std::string& name) {
  std::optional<std::string> path = fs.HostPathOf(ResolveName(name, fs.CurrentDirectory()));
  if (!path) RaiseHost(kFileNotFound, name, ENOENT);
  return fs.ReadHostFile(*path);
}

// The first line of the header template that holds more than blanks,
// without its line end and its trailing blanks, cut to fit the origin line.
std::string TemplateOrigin(FileSystem& fs, const FidoAddress& address) {
  std::string bytes = ReadDosFile(fs, "QLEPHEAD.DAT");
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\r', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.front() == '\n') line.erase(0, 1);
    std::size_t last = line.find_last_not_of(" \t\x1A");
    if (last == std::string::npos) continue;
    line.resize(last + 1);
    std::size_t room = kMaxOriginLine - OriginLineSize("", address);
    return line.substr(0, room);
  }
  return "TAVLORIX";
}

std::optional<std::uint32_t> LastSerial(FileSystem& fs) {
  if (!fs.HostEntryExists(kSerialFile)) return std::nullopt;
  std::string text = fs.ReadHostFile(kSerialFile);
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

std::string Hex8(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08x", value);
  return buffer;
}

std::string InDirectory(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// Writes bytes whole into file and puts it in place; a disk that takes
// fewer bytes is full.
void WriteWhole(std::unique_ptr<HostFile> file, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    std::size_t n = std::min(kChunk, bytes.size() - done);
    std::size_t stored = file->Write(bytes.data() + done, n);
    if (stored < n) RaiseHost(kDiskFull, file->HostPath(), ENOSPC);
    done += stored;
  }
  file->Finished();
  file->Commit();
}

}  // namespace

std::string MessageSubject(const Announcement& announcement, const WeekDates* dates) {
  const std::string& subject = announcement.header.subject;
  return dates == nullptr ? subject : Expand(subject, *dates);
}

std::uint32_t FirstSerial(std::time_t now, std::optional<std::uint32_t> last) {
  std::uint32_t from_time = static_cast<std::uint32_t>(now);
  if (!last || *last == UINT32_MAX) return from_time;
  return std::max(from_time, *last + 1);
}

PostedPacket PostBulletin(FileSystem& fs, const Announcement& announcement,
                          const std::string& output_name, std::time_t now, const WeekDates* dates) {
  EchomailHeader header = announcement.header;
  header.subject = MessageSubject(announcement, dates);
  if (!announcement.origin_given) header.origin = TemplateOrigin(fs, header.from_address);
  std::vector<std::string> texts = SplitBulletin(ReadDosFile(fs, output_name), announcement.split);

  std::uint32_t serial = FirstSerial(now, LastSerial(fs));
  std::string path = InDirectory(announcement.directory, Hex8(serial) + ".pkt");
  // Another program's packet of the same name stays; this one takes the next.
  for (int tries = 0; fs.HostEntryExists(path) && tries < 4096; ++tries) {
    ++serial;
    path = InDirectory(announcement.directory, Hex8(serial) + ".pkt");
  }
  struct tm local = {};
  localtime_r(&now, &local);
  std::string packet = EchomailPacket(header, texts, serial, local, local.tm_gmtoff);
  std::uint32_t last = serial + static_cast<std::uint32_t>(texts.size() - 1);
  WriteWhole(fs.OpenHostReplacement(kSerialFile), Hex8(last) + "\n");
  WriteWhole(fs.OpenNewHostFile(path), packet);
  return {path, texts.size()};
}

}  // namespace tavlorix
