// A file system for tests that passes every request on to another one and
// has room for a given number of bytes more, then for none: a disk that
// fills up at any write of the run.
#ifndef TAVLORIX_TESTING_FILLING_DISK_H_
#define TAVLORIX_TESTING_FILLING_DISK_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "platform/file_system.h"
#include "testing/forwarding_file_system.h"

namespace tavlorix {

// One write request that reached the disk.
struct WriteRecord {
  std::string file;  // the full name the file was opened under
  std::size_t size = 0;
  std::size_t stored = 0;
  Place place;  // the step of the run that made it
};

// A disk that has room for a given number of bytes more and then for none:
// a write stores what is left of the room (fewer bytes than given once it is
// used up), or, when a refusal is set, a write that does not fit raises that
// error and stores nothing. Truncating a file frees no space. Every write
// is recorded with the step that made it.
class FillingDisk : public ForwardingFileSystem {
 public:
  explicit FillingDisk(FileSystem& inner) : ForwardingFileSystem(inner) {}

  // From now on there is room for `room` bytes; with a refusal, a write that
  // does not fit raises it.
  void Limit(std::size_t room, int refusal = 0) {
    room_ = room;
    refusal_ = refusal;
  }
  // Called for every write: how much of n bytes to pass on; raises a refusal.
  std::size_t Admit(const std::string& file, std::size_t n);

  std::unique_ptr<HostFile> OpenOutput(const FullName& name) override;
  std::unique_ptr<HostFile> OpenReplacement(const FullName& name) override;
  std::unique_ptr<HostFile> OpenHostReplacement(const std::string& path) override;
  std::unique_ptr<HostFile> OpenNewHostFile(const std::string& path) override;

  // The step of the run that makes a write, for its record.
  std::function<Place()> where;
  std::vector<WriteRecord> writes;

 private:
  std::optional<std::size_t> room_;
  int refusal_ = 0;
};

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_FILLING_DISK_H_
