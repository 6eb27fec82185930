// The bulletin as FidoNet echomail: the messages of one type 2+ packet
// (FTS-0001's packed messages behind the header of FSC-0039), built in
// memory; writing it is the announcement's (announcement.h).
#ifndef TAVLORIX_STAGES_FIDO_PACKET_H_
#define TAVLORIX_STAGES_FIDO_PACKET_H_

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlorix {

// A FidoNet address, zone:net/node.point (point 0 for a node).
struct FidoAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
  bool operator==(const FidoAddress&) const = default;
};

// "zone:net/node" or "zone:net/node.point", each part a decimal number up
// to 65535 and the zone at least 1; none for anything else.
std::optional<FidoAddress> ParseFidoAddress(std::string_view text);
// As ParseFidoAddress reads it; ".point" only for a point.
std::string FormatFidoAddress(const FidoAddress& address);

// The longest names and subject a packed message holds, without the NUL
// that ends each.
constexpr std::size_t kMaxFidoName = 35;
constexpr std::size_t kMaxFidoSubject = 71;

// FTS-0004: the origin line, " * Origin: TEXT (ADDRESS)", at most 79 bytes.
constexpr std::size_t kMaxOriginLine = 79;
// The bytes of the origin line of text and address, without its CR.
std::size_t OriginLineSize(std::string_view text, const FidoAddress& address);

// What the echomail messages say beside the bulletin's text.
struct EchomailHeader {
  std::string area;  // the area tag of the AREA: line
  FidoAddress from_address;
  FidoAddress to_address;  // the packet's destination, the tosser's
  std::string from = "TAVLORIX";
  std::string to = "All";
  std::string subject = "New files this week";
  std::string origin;    // the text of the origin line
  std::string password;  // the packet password, at most 8 bytes
  std::string program;   // "NAME VERSION", for the PID kludge and the tear line
};

// The texts of the messages of a bulletin: its lines (each ended by CR LF,
// or by nothing at the very end), split after the last line end that keeps
// a part within split bytes; a line longer than split is a part of its own.
// Each part's lines are ended by CR alone, and a NUL in them is a blank. An empty bulletin is one
// empty part.
std::vector<std::string> SplitBulletin(std::string_view bulletin, std::size_t split);

// The subject of part `part` (from 1) of `parts`: subject alone for a
// single part, else followed by " (part/parts)", the subject cut so that
// the whole stays within kMaxFidoSubject bytes.
std::string PartSubject(std::string_view subject, std::size_t part, std::size_t parts);

// The bytes of one type 2+ packet holding one echomail message per part
// of texts (as SplitBulletin gives them), part i with the MSGID serial
// first_serial + i. local is the packet's local time, utc_offset_seconds
// the zone's offset east of UTC for the TZUTC kludge.
std::string EchomailPacket(const EchomailHeader& header, const std::vector<std::string>& texts,
                           std::uint32_t first_serial, const struct tm& local,
                           long utc_offset_seconds);

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_FIDO_PACKET_H_
