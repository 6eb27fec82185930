/*
 * Records a directory tree as a map from relative path to a directory flag, so that snapshots
 * taken before and after an operation show what it created.
 */
#include "fuzz/fuzz_tree.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tavlorix::fuzz {

Tree Snapshot(const std::filesystem::path& root) {
  Tree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    tree[std::filesystem::relative(entry.path(), root).string()] = entry.is_directory();
  }
  return tree;
}

// Compares paths alone: an entry that changed its content or kind is not reported.
std::vector<std::string> Added(const Tree& before, const Tree& after) {
  std::vector<std::string> added;
  for (const auto& [path, directory] : after) {
    if (before.count(path) == 0) added.push_back(path);
  }
  return added;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Printable(const std::string& bytes) {
  std::string out;
  // Unsigned, so that byte 0x80 prints as \x80 and not sign-extended.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  // The limit counts printed characters: 100 zero bytes become 400, cut after 75 escapes.
  return out.size() > 300 ? out.substr(0, 300) + "..." : out;
}

}  // namespace tavlorix::fuzz
