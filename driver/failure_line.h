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

// What went wrong, in the sysop's words: the host's reason (a lock and a
// full disk in the run's words), else the error's message.
std::string ReasonOf(const Error& error);

// "tavlorix: DOING: NAME (HOST PATH), line N: REASON" and a line end, where
// REASON is the host's reason (a lock and a full disk in the run's words) or
// else the error's message; the name, the host path and the line are left out
// when the error does not carry them.
std::string FailureLine(const Error& error, std::string_view item);

// A failure and the area item the run was on.
struct Failure {
  const Error& error;
  std::string_view item;
};

// The line of a run that went back once to the sort and failed again: the
// failure that sent it back, then the one that ended it, each as above.
std::string FailureLine(Failure first, Failure last);

}  // namespace tavlorix

#endif  // TAVLORIX_DRIVER_FAILURE_LINE_H_
