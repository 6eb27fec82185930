// A file system for tests that passes every request on to another one, counts
// the requests by kind, and fails chosen ones on demand: a write that stores
// only part of its bytes (a full disk), a write or truncation refused, an open
// or a deletion refused.
#ifndef TAVLORIX_TESTING_FAILING_FILE_SYSTEM_H_
#define TAVLORIX_TESTING_FAILING_FILE_SYSTEM_H_

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "testing/forwarding_file_system.h"

namespace tavlorix {

// The requests made so far, by kind. Reads and writes are those of every file
// opened through this file system.
struct RequestCounts {
  int open_input = 0;
  int open_output = 0;
  int reads = 0;
  int writes = 0;
  int truncates = 0;
  int matches = 0;
  int deletes = 0;
  int finished = 0;  // files told that their last byte was written
};

class FailingFileSystem : public ForwardingFileSystem {
 public:
  // *inner must outlive this file system and every file opened through it.
  explicit FailingFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  // The nth write request from now on (1 for the next) passes on only the
  // first `stored` bytes it is given and reports that many stored.
  void ShortWrite(int nth, std::size_t stored);
  // The nth write request from now on raises error instead of writing.
  void RefuseWrite(int nth, int error);
  // The nth truncation from now on raises error instead of truncating.
  void RefuseTruncate(int nth, int error);
  // The next open, for input or output, raises error without reaching the
  // inner file system.
  void RefuseOpen(int error) { open_error_ = error; }
  // The deletion of the file whose full name (FullName::ToString) is given
  // raises error without reaching the inner file system.
  void RefuseDelete(std::string full_name, int error);

  const RequestCounts& counts() const { return counts_; }
  // The number of bytes given to each write request, in order.
  const std::vector<std::size_t>& write_sizes() const { return write_sizes_; }

  std::unique_ptr<HostFile> OpenInput(const FullName& name) override;
  std::unique_ptr<HostFile> OpenOutput(const FullName& name) override;
  // Counted and refused as an open for output.
  std::unique_ptr<HostFile> OpenReplacement(const FullName& name) override;
  std::vector<FullName> Match(const FullName& pattern) override;
  void Delete(const FullName& name) override;
  void ExpectInput(const std::vector<FullName>& names, std::size_t bytes, bool whole) override {
    expected_.clear();
    for (const FullName& name : names) expected_.push_back(name.ToString());
    inner_.ExpectInput(names, bytes, whole);
  }
  // The full names (FullName::ToString) of the last hint, in its order.
  const std::vector<std::string>& expected() const { return expected_; }

 private:
  friend class FailingHostFile;

  // A failure planned for the nth request of one kind; nth 0 plans none.
  struct Planned {
    int nth = 0;
    int error = 0;
    std::size_t stored = 0;
  };

  // Counts one request against a plan; true when it is the planned one.
  static bool Due(Planned& plan);
  void RaiseIfOpenRefused();
  // The bytes a write of n bytes passes on; raises a planned refusal.
  std::size_t BeforeWrite(std::size_t n);
  void BeforeTruncate();

  RequestCounts counts_;
  std::vector<std::size_t> write_sizes_;
  Planned short_write_;
  Planned refused_write_;
  Planned refused_truncate_;
  int open_error_ = 0;
  std::vector<std::string> expected_;
  std::string refused_delete_;
  int delete_error_ = 0;
};

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_FAILING_FILE_SYSTEM_H_
