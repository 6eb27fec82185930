// A worker's own table of descriptors. The host takes one lock of a table
// for every open and close made through it; the workers that read whole
// files and close them at once take it as often as the run's thread takes
// it for its own files, and every taking waits for the others. A worker
// that leaves the process's table opens and closes in one no other thread
// uses. Its table begins with no descriptor but the standard three: a copy
// of a file the run holds would keep that file open, its disk space taken
// and its lock held, after the run has closed it. The run's directories
// reach it through RunDescriptorCopies. Private to the POSIX layer.
//
// Threads: every call concerns the calling thread's table alone.
#ifndef TAVLORIX_PLATFORM_POSIX_OWN_DESCRIPTOR_TABLE_H_
#define TAVLORIX_PLATFORM_POSIX_OWN_DESCRIPTOR_TABLE_H_

#include <vector>

namespace tavlorix {

// Whether a thread may leave the process's table and still reach the run's
// descriptors (LeaveProcessDescriptorTable, RunDescriptorCopies): false
// where the host has no such calls or refuses them.
bool CanLeaveProcessDescriptorTable();

// Gives the calling thread a table of its own, holding descriptors 0 to 2
// and no other; false (the thread still shares the process's) where the
// host cannot.
bool LeaveProcessDescriptorTable();

// Copies into the calling thread's table of descriptors of the process's
// (the run's), the same open files; each closed with the copies or by
// Clear. Works as well on a thread that shares the process's table.
class RunDescriptorCopies {
 public:
  RunDescriptorCopies() = default;
  ~RunDescriptorCopies();
  RunDescriptorCopies(const RunDescriptorCopies&) = delete;
  RunDescriptorCopies& operator=(const RunDescriptorCopies&) = delete;

  // The copy of the run's descriptor run_fd kept as copy number slot,
  // made at the first asking; -1 with errno set when it cannot be.
  int Copy(unsigned slot, int run_fd);
  // Closes every copy: the run's descriptors they copy may be closed now.
  void Clear();

 private:
  int process_ = -1;         // a descriptor of the process itself
  std::vector<int> copies_;  // by slot; -1 for none yet
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_POSIX_OWN_DESCRIPTOR_TABLE_H_
