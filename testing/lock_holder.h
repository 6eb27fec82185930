// Another process that holds a POSIX record lock on a file until released.
#ifndef TAVLORIX_TESTING_LOCK_HOLDER_H_
#define TAVLORIX_TESTING_LOCK_HOLDER_H_

#include <sys/types.h>

#include <filesystem>

namespace tavlorix {

class LockHolder {
 public:
  // type is F_RDLCK or F_WRLCK; the lock covers the whole file.
  LockHolder(const std::filesystem::path& file, short type);
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Whether the other process got the lock.
  bool locked() const { return locked_; }
  // Ends the other process, and with it the lock.
  void Release();

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_LOCK_HOLDER_H_
