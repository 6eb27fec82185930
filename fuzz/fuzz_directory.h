// The private working directory of a fuzzer process (a ScratchDirectory that
// the process stays outside of). Each input is run inside it and the process
// goes back to its own working directory afterwards, so that libFuzzer's
// relative corpus and artifact paths keep working.
#ifndef TAVLORIX_FUZZ_FUZZ_DIRECTORY_H_
#define TAVLORIX_FUZZ_FUZZ_DIRECTORY_H_

#include <filesystem>

#include "testing/scratch_directory.h"

namespace tavlorix::fuzz {

// Makes dir the working directory for its lifetime.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace tavlorix::fuzz

#endif  // TAVLORIX_FUZZ_FUZZ_DIRECTORY_H_
