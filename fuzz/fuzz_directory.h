// The private working directory of a fuzzer process. Each input is run inside
// it and the process goes back to its own working directory afterwards, so
// that libFuzzer's relative corpus and artifact paths keep working.
#ifndef TAVLORIX_FUZZ_FUZZ_DIRECTORY_H_
#define TAVLORIX_FUZZ_FUZZ_DIRECTORY_H_

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tavlorix::fuzz {

// A fresh directory under the system's temporary directory, removed with its
// content when the process ends normally. Its name is a valid 8.3 name
// ("TZ" and six random letters or digits), so that its DOS name is its own
// and not an alias that shifts when other directories come and go beside it.
class FuzzDirectory {
 public:
  FuzzDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "TZXXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~FuzzDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  FuzzDirectory(const FuzzDirectory&) = delete;
  FuzzDirectory& operator=(const FuzzDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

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
