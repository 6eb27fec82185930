#include "stages/fido_packet.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tavlorix {
namespace {

// Every number of a packet is little-endian, whatever the host.
void Put16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

// A fixed field of n bytes: text, then NULs.
void PutFixed(std::string& out, std::string_view text, std::size_t n) {
  std::size_t start = out.size();
  out.append(text.substr(0, n));
  out.resize(start + n, '\0');
}

// A NUL-ended field of at most max bytes before the NUL.
void PutEnded(std::string& out, std::string_view text, std::size_t max) {
  out.append(text.substr(0, max));
  out.push_back('\0');
}

std::optional<std::uint16_t> Number(std::string_view text) {
  unsigned value = 0;
  if (text.empty() || text.size() > 5) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// No product code of its own in the FTSC list.
constexpr std::uint8_t kProductCode = 0xFE;
// Type 2+ packets say so in the capability word, bit 0, and in its copy with
// the two bytes swapped, by which a reader tells it from a filler.
constexpr std::uint16_t kCapabilityWord = 0x0001;

// FTS-0001's header with FSC-0039's fields in the filler of type 2.
std::string PacketHeader(const EchomailHeader& header, const struct tm& local) {
  std::string out;
  const FidoAddress& from = header.from_address;
  const FidoAddress& to = header.to_address;
  Put16(out, from.node);
  Put16(out, to.node);
  Put16(out, static_cast<std::uint16_t>(local.tm_year + 1900));
  Put16(out, static_cast<std::uint16_t>(local.tm_mon));  // 0 for January
  Put16(out, static_cast<std::uint16_t>(local.tm_mday));
  Put16(out, static_cast<std::uint16_t>(local.tm_hour));
  Put16(out, static_cast<std::uint16_t>(local.tm_min));
  Put16(out, static_cast<std::uint16_t>(local.tm_sec));
  Put16(out, 0);  // baud
  Put16(out, 2);  // packet type
  Put16(out, from.net);
  Put16(out, to.net);
  out.push_back(static_cast<char>(kProductCode));
  out.push_back(1);  // major revision
  PutFixed(out, header.password, 8);
  Put16(out, from.zone);  // the zones where FTS-0001 readers look for them
  Put16(out, to.zone);
  Put16(out, 0);  // auxiliary net: a point is told by its point number
  Put16(out, static_cast<std::uint16_t>((kCapabilityWord << 8) | (kCapabilityWord >> 8)));
  out.push_back(0);  // product code, high byte
  out.push_back(0);  // minor revision
  Put16(out, kCapabilityWord);
  Put16(out, from.zone);
  Put16(out, to.zone);
  Put16(out, from.point);
  Put16(out, to.point);
  PutFixed(out, "", 4);  // product data
  return out;
}

// FTS-0001's date of a packed message: "DD MMM YY  HH:MM:SS".
std::string MessageDate(const struct tm& local) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d %s %02d  %02d:%02d:%02d", local.tm_mday % 100,
                kMonths[(local.tm_mon % 12 + 12) % 12], local.tm_year % 100, local.tm_hour % 100,
                local.tm_min % 100, local.tm_sec % 100);
  return buffer;
}

// FTS-4008: the offset as [-]HHMM, no sign when east of UTC.
std::string Tzutc(long offset_seconds) {
  long minutes = offset_seconds / 60;
  bool west = minutes < 0;
  if (west) minutes = -minutes;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%s%02ld%02ld", west ? "-" : "", minutes / 60 % 100,
                minutes % 60);
  return buffer;
}

std::string Hex8(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08x", value);
  return buffer;
}

// The text of one echomail message (FTS-0004): the AREA line, the kludges,
// the bulletin's lines, the tear line and the origin line.
std::string MessageText(const EchomailHeader& header, std::string_view lines, std::uint32_t serial,
                        long utc_offset_seconds) {
  std::string address = FormatFidoAddress(header.from_address);
  std::string text = "AREA:" + header.area + "\r";
  text += "\x01MSGID: " + address + " " + Hex8(serial) + "\r";
  text += "\x01PID: " + header.program + "\r";
  text += "\x01TZUTC: " + Tzutc(utc_offset_seconds) + "\r";
  text +=
      "\x01"
      "CHRS: CP437 2\r";
  text.append(lines);
  text += "--- " + header.program + "\r";
  text += " * Origin: " + header.origin + " (" + address + ")\r";
  return text;
}

void PutMessage(std::string& out, const EchomailHeader& header, const std::string& date,
                std::string_view subject, std::string_view text) {
  Put16(out, 2);  // a packed message
  Put16(out, header.from_address.node);
  Put16(out, header.to_address.node);
  Put16(out, header.from_address.net);
  Put16(out, header.to_address.net);
  Put16(out, 0);  // attributes
  Put16(out, 0);  // cost
  PutEnded(out, date, 19);
  PutEnded(out, header.to, kMaxFidoName);
  PutEnded(out, header.from, kMaxFidoName);
  PutEnded(out, subject, kMaxFidoSubject);
  PutEnded(out, text, text.size());
}

}  // namespace

std::optional<FidoAddress> ParseFidoAddress(std::string_view text) {
  std::size_t colon = text.find(':');
  std::size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
    return std::nullopt;
  }
  std::size_t dot = text.find('.', slash);
  std::optional<std::uint16_t> zone = Number(text.substr(0, colon));
  std::optional<std::uint16_t> net = Number(text.substr(colon + 1, slash - colon - 1));
  std::optional<std::uint16_t> node = Number(text.substr(slash + 1, dot - slash - 1));
  std::optional<std::uint16_t> point = dot == std::string_view::npos
                                           ? std::optional<std::uint16_t>(0)
                                           : Number(text.substr(dot + 1));
  if (!zone || !net || !node || !point || *zone == 0) return std::nullopt;
  return FidoAddress{*zone, *net, *node, *point};
}

std::string FormatFidoAddress(const FidoAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}

std::size_t OriginLineSize(std::string_view text, const FidoAddress& address) {
  return std::string_view(" * Origin: ").size() + text.size() + 2 +
         FormatFidoAddress(address).size() + 1;
}

std::vector<std::string> SplitBulletin(std::string_view bulletin, std::size_t split) {
  std::vector<std::string> parts(1);
  std::size_t pos = 0;
  while (pos < bulletin.size()) {
    std::size_t end = bulletin.find("\r\n", pos);
    std::string_view line =
        end == std::string_view::npos ? bulletin.substr(pos) : bulletin.substr(pos, end - pos);
    pos = end == std::string_view::npos ? bulletin.size() : end + 2;
    std::string& part = parts.back();
    if (!part.empty() && part.size() + line.size() + 1 > split) parts.emplace_back();
    std::size_t start = parts.back().size();
    parts.back().append(line).push_back('\r');
    // A packed message's text ends at its first NUL: one inside a line of a
    // block file would end the message there and make the rest of the
    // packet unreadable, so it goes as a blank.
    std::replace(parts.back().begin() + static_cast<std::ptrdiff_t>(start), parts.back().end(),
                 '\0', ' ');
  }
  return parts;
}

std::string PartSubject(std::string_view subject, std::size_t part, std::size_t parts) {
  if (parts == 1) return std::string(subject.substr(0, kMaxFidoSubject));
  std::string suffix = " (" + std::to_string(part) + "/" + std::to_string(parts) + ")";
  std::size_t room = kMaxFidoSubject > suffix.size() ? kMaxFidoSubject - suffix.size() : 0;
  return std::string(subject.substr(0, room)) + suffix;
}

std::string EchomailPacket(const EchomailHeader& header, const std::vector<std::string>& texts,
                           std::uint32_t first_serial, const struct tm& local,
                           long utc_offset_seconds) {
  std::string out = PacketHeader(header, local);
  std::string date = MessageDate(local);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::uint32_t serial = first_serial + static_cast<std::uint32_t>(i);
    PutMessage(out, header, date, PartSubject(header.subject, i + 1, texts.size()),
               MessageText(header, texts[i], serial, utc_offset_seconds));
  }
  Put16(out, 0);  // the end of the packet
  return out;
}

}  // namespace tavlorix
