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

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_HOST_TOOLS_H_
