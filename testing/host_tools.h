// Small host helpers for the tests that drive the real binary and the host's
// own tools (man, dpkg, make).
#ifndef TAVLORIX_TESTING_HOST_TOOLS_H_
#define TAVLORIX_TESTING_HOST_TOOLS_H_

#include <string>

namespace tavlorix {

// Whether program is found on the PATH.
bool Have(const std::string& program);

// The bytes of a host file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Standard error without the warning lines ("tavlorix: warning: ..."), which
// a run writes for TIC files whose area line is not of the usual form: what
// remains is what says that the run failed, and where.
std::string WithoutWarnings(const std::string& err);

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_HOST_TOOLS_H_
