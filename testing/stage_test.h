// A run seen through the testing host, on the in-memory disk or on the real
// one in a fresh working directory: what the tests of the stages and of the
// driver start from.
#ifndef TAVLORIX_TESTING_STAGE_TEST_H_
#define TAVLORIX_TESTING_STAGE_TEST_H_

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "platform/posix_file_system.h"
#include "run/run.h"
#include "testing/memory_file_system.h"
#include "testing/scratch_directory.h"
#include "testing/testing_host.h"

namespace tavlorix {

// On the real disk: for the tests whose subject is the disk.
class StageTest : public ::testing::Test {
 protected:
  StageTest() : host_(fs_), run_(host_) {}
  ~StageTest() override { run_.files.CloseAll(); }

  ScratchDirectory dir_;
  PosixFileSystem fs_;
  TestingHost host_;
  tavlorix::Run run_;   // qualified: inside a gtest fixture, Run names Test::Run
  StageStates states_;  // destroyed before the run, as in RunProgram
};

// On the in-memory disk; dir_ is its working directory, set up and read as
// a ScratchDirectory is.
class MemoryStageTest : public ::testing::Test {
 protected:
  MemoryStageTest() : host_(fs_), run_(host_) {}
  ~MemoryStageTest() override { run_.files.CloseAll(); }

  MemoryFileSystem fs_;
  MemoryFileSystem& dir_ = fs_;
  TestingHost host_;
  tavlorix::Run run_;
  StageStates states_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_STAGE_TEST_H_
