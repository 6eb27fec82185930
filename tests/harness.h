// Runs the real tavlorix binary in a scratch working directory and collects
// what it left: exit status, standard output and the files of the directory.
#ifndef TAVLORIX_TESTS_HARNESS_H_
#define TAVLORIX_TESTS_HARNESS_H_

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/scratch_directory.h"

namespace tavlorix {

struct Result {
  int status = -1;  // exit status, or 128 + signal when killed
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
};

class Scratch {
 public:
  // A fresh directory under /tmp; the test itself stays where it is.
  Scratch() : dir_(ScratchDirectory::kStayOutside), path_(dir_.path().string()) {}

  const std::string& path() const { return path_; }
  // Writes bytes to a file below the directory, making its parent folders.
  void Write(const std::string& relative, const std::string& bytes) const {
    dir_.Write(relative, bytes);
  }
  void MakeDirectory(const std::string& relative) const { dir_.MakeDirectory(relative); }
  bool Exists(const std::string& relative) const { return dir_.Exists(relative); }
  std::string Read(const std::string& relative) const { return dir_.Read(relative); }
  // The names in the directory (not below it), sorted.
  std::vector<std::string> Names(const std::string& relative = ".") const;

  // Runs the binary with this directory as working directory, standard input
  // from /dev/null and standard output and error into files. comspec, when
  // given, is put into the environment as COMSPEC; COMSPEC is removed otherwise.
  Result Run(std::optional<std::string> comspec = std::nullopt) const;
  // Runs the binary as Run does, with args after the program name, from the
  // working directory from (this directory when empty).
  Result RunWith(const std::vector<std::string>& args, const std::string& from = "") const;
  // Runs the binary as Run does, as the user uid with the group gid and the
  // other groups given: a test that runs as root sees what another user gets.
  // args go after the program name.
  Result RunAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {},
               const std::vector<std::string>& args = {}) const;

 private:
  ScratchDirectory dir_;
  std::string path_;
};

// The typical setup: TAVLORIX.CFG naming inbound and output, and the files given.
void WriteConfig(const Scratch& dir, const std::string& inbound, const std::string& output);

}  // namespace tavlorix

#endif  // TAVLORIX_TESTS_HARNESS_H_
