#include "testing/host_tools.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tavlorix {

bool Have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string WithoutWarnings(const std::string& err) {
  std::string kept;
  for (std::size_t at = 0; at < err.size();) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(at, 19, "tavlorix: warning: ") != 0) kept.append(err, at, end - at);
    at = end;
  }
  return kept;
}

}  // namespace tavlorix
