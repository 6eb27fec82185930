// The bulletin written in place, where its directory takes no new file
// beside it. Private to the platform layer.
#ifndef TAVLORIX_PLATFORM_STAGED_REPLACEMENT_H_
#define TAVLORIX_PLATFORM_STAGED_REPLACEMENT_H_

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/posix/posix_host_file.h"

namespace tavlorix {

// The new bytes go first to a staged copy of their own, a hidden file
// (".tavlorix-staged-XXXXXX") in the working directory, or where that takes
// no new file, in the staging directory of the run's user under $TMPDIR,
// else /var/tmp, else /tmp ("tavlorix-UID", mode 0700, checked before use).
// At the commit the copy is synced, a note naming the bulletin is written
// beside it (the copy's name and ".note") and synced, and the copy is copied
// over the bulletin, which is synced; only then do note and copy go. Until
// the commit the bulletin holds last week's bytes, for every reader and for
// the run's own reads of it as a block file, and a run that fails or is
// stopped leaves it as it was, and no copy. A run killed during the
// copy-over leaves the note, and the next run completes the copy-over before
// it does anything else (FinishInterrupted). Messages name the bulletin.
class StagedReplacement : public PosixHostFile {
 public:
  StagedReplacement(int staging, std::string staging_path, std::unique_ptr<PosixHostFile> bulletin);
  ~StagedReplacement() override;

  // The bulletin, opened for output and locked, staged; where no staging
  // place takes the copy, the bulletin itself, written in place as it is
  // (InPlaceUnstaged).
  static std::unique_ptr<HostFile> Make(std::unique_ptr<PosixHostFile> bulletin);

  // Whether some staging place would take a copy now, as far as the
  // permissions tell. Makes nothing; raises nothing.
  static bool CanStage();

  // Completes the copy-over of every staged copy whose note a run killed
  // during its commit left, in the staging places, and removes the copies
  // that no note names (a run killed before its commit). Only a note and a
  // copy that are regular files of this user (never links), of no run that
  // still runs (it holds the copy's lock), are acted on, and a bulletin only
  // where it is still the file the note names. Raises nothing.
  static void FinishInterrupted();

  // Raises kDiskFull, before any byte of the bulletin changes, when its disk
  // has no space for the new bytes (where the host can tell ahead).
  void Commit() override;

  // A test seam: the steps of a commit, each reported when it is done, the
  // copy-over once for every run of bytes copied.
  enum class Step { kCopySynced, kNoted, kRunCopied, kBulletinSynced, kNoteRemoved, kCopyRemoved };
  static void SetStepHook(std::function<void(Step)> hook);

 private:
  void Reserve(off_t size);
  void CopyOver(off_t size);
  void WriteNote(off_t size);

  std::string staging_path_;
  std::unique_ptr<PosixHostFile> bulletin_;
  bool noted_ = false;  // from then on, note and copy stay until the copy-over is done
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_STAGED_REPLACEMENT_H_
