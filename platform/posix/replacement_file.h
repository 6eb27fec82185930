// The file that OpenReplacement writes: the new bytes beside the file they
// replace, put in its place at the commit. Private to the platform layer.
#ifndef TAVLORIX_PLATFORM_REPLACEMENT_FILE_H_
#define TAVLORIX_PLATFORM_REPLACEMENT_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/error.h"
#include "platform/posix/background_sync.h"
#include "platform/posix/posix_host_file.h"
#include "platform/posix/worker_pool.h"

namespace tavlorix {

// The bytes meant to replace the file at target, written beside it under a
// fixed name that begins with a dot, so that DOS never sees it and a run
// killed outright leaves only this one file, which the next run replaces.
// existing, when the target exists, holds its lock until the commit.
class ReplacementFile : public PosixHostFile {
 public:
  // What the new file takes over from the one it replaces.
  struct Kept {
    mode_t mode = 0;  // the permission bits; 0 when there is no file
    uid_t owner = 0;
    gid_t group = 0;
  };

  ReplacementFile(int fd, std::string target, std::string temporary,
                  std::unique_ptr<PosixHostFile> existing, const Kept& kept, WorkerPool& pool)
      : PosixHostFile(fd, target),
        target_(std::move(target)),
        temporary_(std::move(temporary)),
        existing_(std::move(existing)),
        kept_(kept),
        pool_(pool),
        sync_(fd, [&pool](std::function<void()> job) { return pool.Schedule(std::move(job)); }) {}
  // The file replaced frees its disk space as its last
  // descriptor closes, which a worker does while the run goes on.
  ~ReplacementFile() override {
    if (committed_ && existing_ != nullptr) pool_.CutAndClose(existing_->Release(), -1);
    existing_.reset();
    sync_.Stop();
    if (!committed_) ::unlink(temporary_.c_str());
  }

  std::size_t Write(const char* buffer, std::size_t n) override;
  void Truncate() override;
  // What is held goes into the file, the space left over is cut off, and all
  // of it is synced while the run goes on to its commit. A failure here is
  // the commit's: it raises it, as it would have met it.
  void Finished() override;

  // Opens the temporary file for target, taking *existing over; none when
  // the directory refuses it (errno says why), and *existing stays the
  // caller's. pool must outlive the file.
  static std::unique_ptr<ReplacementFile> Make(const std::string& target,
                                               std::unique_ptr<PosixHostFile>* existing,
                                               WorkerPool& pool);
  void Commit() override;

 private:
  // Writes what is held to the file; raises kDiskFull when it is not stored
  // whole, though the disk had the space set aside.
  void WriteHeld();
  // One write request to the host; returns the bytes stored.
  std::size_t Store(const char* buffer, std::size_t n);
  // Sets space aside on the disk up to at least end; false when the disk has
  // none (or the host cannot), and writes are made one by one from then on.
  bool Reserve(std::uint64_t end);
  // Writes what is held; space not used that made the file longer is cut off.
  void Complete();
  // Hands the pool the space set aside past the end that the file left
  // unused.
  void ReleaseUnusedSpace();
  // Gives the file the owner, group and permission bits of the one it
  // replaces, as far as the host lets this process.
  void TakeOver();

  std::string target_;
  std::string temporary_;
  std::unique_ptr<PosixHostFile> existing_;
  Kept kept_;
  WorkerPool& pool_;
  bool committed_ = false;
  std::optional<Error> failed_;  // met by Finished, for the commit to raise
  bool finished_ = false;        // Finished has asked for all of it to be synced
  // Bytes written while space is set aside for them are held and written a
  // run at a time: the host is asked once per run, not once per block, and
  // no write of them can find the disk full.
  static constexpr std::size_t kHeldRun = std::size_t{64} << 10;
  std::string held_;
  std::uint64_t written_ = 0;   // the bytes in the file, ahead of held_
  std::uint64_t reserved_ = 0;  // the space set aside from the start of the file
  bool reserving_ = true;
  // The space is set aside past the file's end, which only the bytes written
  // move: what is left of it is cut off once the file is in place, and no
  // one waits for that. Freeing space can take a host as long as a sync (a
  // disk that is told of every block freed).
  bool space_past_end_ = false;
  // Every kSyncRun bytes written are synced while the run goes on, and the
  // first kHeldRun at once: most bulletins are far smaller than a kSyncRun,
  // and their commit then waits for less.
  static constexpr std::size_t kSyncRun = std::size_t{1} << 20;
  std::size_t unsynced_ = 0;
  std::size_t sync_after_ = kHeldRun;
  BackgroundSync sync_;
};

// The file a name's entry leads to: a link is followed, and the links it
// leads to, so that the replacement lands where the last one points and every
// link stays. That file need not exist yet (a link made before the first
// run); a relative link is read from the directory that holds it.
std::string FollowLink(const std::string& path);

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_REPLACEMENT_FILE_H_
