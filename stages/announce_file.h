// The file that --announce names: how the bulletin is posted as echomail,
// one "Keyword value" line each (any letter case; a line whose first
// non-blank byte is ';' is a comment).
#ifndef TAVLORIX_STAGES_ANNOUNCE_FILE_H_
#define TAVLORIX_STAGES_ANNOUNCE_FILE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "stages/fido_packet.h"

namespace tavlorix {

struct Announcement {
  // Area, Address, Destination, From, To, Subject, Password; Origin, when
  // not given, is the first non-empty line of the header template, which
  // the announcement reads (origin_given false).
  EchomailHeader header;
  bool origin_given = false;
  std::string directory;  // a host path: where the packet goes
  long directory_line = 0;
  std::size_t split = 16000;
};

// The largest and smallest Split.
constexpr std::size_t kMinSplit = 100;
constexpr std::size_t kMaxSplit = 65535;

// Why a FILE cannot be followed: the line it is on (0 for the whole file).
struct AnnounceFileError {
  long line = 0;
  std::string cause;
};

struct ParsedAnnouncement {
  Announcement announcement;
  std::optional<AnnounceFileError> error;
};

// The announcement that text (the bytes of FILE; lines end in LF, CR LF or
// CR) asks for, or the first reason it cannot be followed.
ParsedAnnouncement ParseAnnounceFile(std::string_view text);

// "FILE:LINE: cause", or "FILE: cause" for the whole file.
std::string AnnounceFileMessage(std::string_view file, const AnnounceFileError& error);

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_ANNOUNCE_FILE_H_
