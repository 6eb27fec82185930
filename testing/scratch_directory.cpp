#include "testing/scratch_directory.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testing/host_tools.h"

namespace tavlorix {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory(Use use) {
  std::string pattern = "/tmp/TVXXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  path_ = pattern;
  if (use == kWorkIn) {
    old_ = fs::current_path();
    fs::current_path(path_);
  }
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  if (!old_.empty()) fs::current_path(old_, ignored);
  // A test may leave entries that not even their owner can enter or remove.
  for (fs::recursive_directory_iterator it(path_, ignored), end; it != end; it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

void ScratchDirectory::Write(const std::string& relative, const std::string& bytes) const {
  fs::path file = path_ / relative;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ScratchDirectory::Read(const std::string& relative) const {
  return ReadFile(path_ / relative);
}

bool ScratchDirectory::Exists(const std::string& relative) const {
  return fs::exists(fs::symlink_status(path_ / relative));
}

void ScratchDirectory::MakeDirectory(const std::string& relative) const {
  fs::create_directories(path_ / relative);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

bool AnyTemporaryFile(const ScratchDirectory& dir) {
  return dir.Exists("TICINFO.DAT") || dir.Exists("TICAREA.DAT") || dir.Exists("TICAREA.TXT");
}

}  // namespace tavlorix
