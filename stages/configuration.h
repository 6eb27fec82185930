// The configuration and listing stage: TAVLORIX.CFG, then the listing of the
// inbound directory captured in TICINFO.DAT by the command interpreter.
#ifndef TAVLORIX_STAGES_CONFIGURATION_H_
#define TAVLORIX_STAGES_CONFIGURATION_H_

#include <string>
#include <string_view>

#include "run/run.h"

namespace tavlorix {

// The longest listing command the interpreter takes.
constexpr std::size_t kMaxListingCommand = 124;

// Raises kPathNotFound when line 1 of TAVLORIX.CFG names no existing
// directory, or the error its name resolution raises (kBadFileNameOrNumber for
// an empty line, kBadFileName, kDeviceUnavailable).
void CheckInboundDirectory(FileSystem& fs, const std::string& inbound);

// "DIR " + inbound + " > TICINFO.DAT".
std::string ListingCommand(std::string_view inbound);

void Configuration(Run& run);

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_CONFIGURATION_H_
