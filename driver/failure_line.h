// The line on standard error that names, after the fatal error report, what
// failed in the sysop's words.
#ifndef TAVLORIX_DRIVER_FAILURE_LINE_H_
#define TAVLORIX_DRIVER_FAILURE_LINE_H_

#include <string>
#include <string_view>

#include "common/error.h"

namespace tavlorix {

// What the run was doing at place ("copying the block file of"), for the
// matching stage's steps of one area item followed by item.
std::string Doing(Place place, std::string_view item);

// "tavlorix: DOING: NAME (HOST PATH): REASON" and a line end, where REASON is
// the host's reason or else the error's message; the name and the host path
// are left out when the error does not carry them.
std::string FailureLine(const Error& error, std::string_view item);

}  // namespace tavlorix

#endif  // TAVLORIX_DRIVER_FAILURE_LINE_H_
