/*
 * Holds a file lock in a forked child, because fcntl locks never conflict within one process. The
 * constructor waits for the child's one-byte answer, 'y' or 'n'. Release closes the pipe, which
 * ends the child and with it the lock.
 */
#include "testing/lock_holder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace tavlorix {
namespace {

[[noreturn]] void Hold(const std::filesystem::path& file, short type, int ready, int release) {
  int fd = open(file.c_str(), O_RDWR);
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  char byte = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
  if (write(ready, &byte, 1) != 1) _exit(1);
  while (read(release, &byte, 1) > 0) {
  }
  _exit(0);
}

}  // namespace

LockHolder::LockHolder(const std::filesystem::path& file, short type) {
  int ready[2], release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    close(release[1]);  // the release comes as the end of the pipe
    Hold(file, type, ready[1], release[0]);
  }
  // Without this close, a child that died unanswered would leave the read below waiting forever.
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char byte = 'n';
  locked_ = read(ready[0], &byte, 1) == 1 && byte == 'y';
  close(ready[0]);
}

void LockHolder::Release() {
  // The exchanges make a second call harmless.
  if (release_ >= 0) close(std::exchange(release_, -1));
  if (pid_ > 0) waitpid(std::exchange(pid_, -1), nullptr, 0);
}

}  // namespace tavlorix
