// The bulletin written in place, where its directory takes no new file
// beside it. Private to the platform layer.
#ifndef TAVLORIX_PLATFORM_STAGED_REPLACEMENT_H_
#define TAVLORIX_PLATFORM_STAGED_REPLACEMENT_H_

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/posix_host_file.h"

namespace tavlorix {

// The new bytes go first to a file of their own under $TMPDIR (or /tmp),
// which no name leads to, and are copied over the bulletin at the commit.
// Until then the bulletin holds last week's bytes, for every reader and for
// the run's own reads of it as a block file, and a run that fails leaves it
// as it was. Messages name the bulletin.
class StagedReplacement : public PosixHostFile {
 public:
  StagedReplacement(int staging, std::unique_ptr<PosixHostFile> bulletin);

  // The bulletin, opened for output and locked, staged; the bulletin itself,
  // written in place as it is, when no staging file can be made.
  static std::unique_ptr<HostFile> Make(std::unique_ptr<PosixHostFile> bulletin);

  // Raises kDiskFull, before any byte of the bulletin changes, when its disk
  // has no room for the new bytes (where the host can tell ahead).
  void Commit() override;

 private:
  void Reserve(off_t size);
  void CopyOver(off_t size);

  std::unique_ptr<PosixHostFile> bulletin_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_STAGED_REPLACEMENT_H_
