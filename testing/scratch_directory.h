// A fresh directory under /tmp for the length of a test.
#ifndef TAVLORIX_TESTING_SCRATCH_DIRECTORY_H_
#define TAVLORIX_TESTING_SCRATCH_DIRECTORY_H_

#include <filesystem>
#include <string>
#include <vector>

namespace tavlorix {

// The directory is removed with everything in it, read-only entries too. Its
// name, "TV" and six letters or digits, is a valid 8.3 name, so DOS sees the
// directory under its own name.
class ScratchDirectory {
 public:
  enum Use { kWorkIn, kStayOutside };

  // kWorkIn makes it the working directory until destruction. Throws
  // std::runtime_error when no directory can be made.
  explicit ScratchDirectory(Use use = kWorkIn);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes bytes to a file below the directory, making its folders.
  void Write(const std::string& relative, const std::string& bytes) const;
  // The bytes of a file below the directory; "" when there is none.
  std::string Read(const std::string& relative) const;
  // Whether an entry of that name is there (a dangling link is one).
  bool Exists(const std::string& relative) const;
  void MakeDirectory(const std::string& relative) const;

 private:
  std::filesystem::path old_;  // empty unless it is the working directory
  std::filesystem::path path_;
};

// Joins lines, each followed by CR LF.
std::string Lines(const std::vector<std::string>& lines);

// Whether one of the run's temporary files (TICINFO.DAT, TICAREA.DAT,
// TICAREA.TXT) is in the directory.
bool AnyTemporaryFile(const ScratchDirectory& dir);

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_SCRATCH_DIRECTORY_H_
