// A temporary working directory for the file operations' tests: the test runs
// inside it on the host's file system, seen through a file system that can fail
// on demand, and it is removed afterwards.
#ifndef TAVLORIX_TESTING_CHANNEL_TABLE_TEST_H_
#define TAVLORIX_TESTING_CHANNEL_TABLE_TEST_H_

#include <gtest/gtest.h>

#include <string>

#include "common/error.h"
#include "platform/posix/posix_file_system.h"
#include "testing/error_of.h"
#include "testing/failing_file_system.h"
#include "testing/scratch_directory.h"
#include "textfile/channel_table.h"

namespace tavlorix {

class ChannelTableTest : public ::testing::Test {
 protected:
  ~ChannelTableTest() override { files.CloseAll(); }

  // Writes a host file of the working directory, byte for byte.
  void Put(const std::string& host_name, const std::string& bytes) { dir_.Write(host_name, bytes); }
  std::string Get(const std::string& host_name) { return dir_.Read(host_name); }
  bool Exists(const std::string& host_name) { return dir_.Exists(host_name); }

  ScratchDirectory dir_;  // the working directory, before the file systems take it
  PosixFileSystem host;
  FailingFileSystem fs{host};
  ChannelTable files{fs};
};

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_CHANNEL_TABLE_TEST_H_
