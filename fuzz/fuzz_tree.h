// Snapshots of a directory tree, to see what a fuzzed operation created.
#ifndef TAVLORIX_FUZZ_FUZZ_TREE_H_
#define TAVLORIX_FUZZ_FUZZ_TREE_H_

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavlorix::fuzz {

// Every entry below root, by its path relative to root; true for directories.
using Tree = std::map<std::string, bool>;

Tree Snapshot(const std::filesystem::path& root);

// The entries of after that before does not hold.
std::vector<std::string> Added(const Tree& before, const Tree& after);

// Writes bytes to path, replacing the file.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The bytes of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Bytes made printable for a report: \xNN for everything outside 0x20-0x7E.
std::string Printable(const std::string& bytes);

}  // namespace tavlorix::fuzz

#endif  // TAVLORIX_FUZZ_FUZZ_TREE_H_
