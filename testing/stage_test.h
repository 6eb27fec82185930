// A run on the in-memory disk, seen through the testing host: what the tests
// of the stages and of the driver start from. The tests whose subject is the
// disk run on the real one (platform/, tests/).
#ifndef TAVLORIX_TESTING_STAGE_TEST_H_
#define TAVLORIX_TESTING_STAGE_TEST_H_

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "run/run.h"
#include "testing/memory_file_system.h"
#include "testing/scratch_directory.h"
#include "testing/testing_host.h"

namespace tavlorix {

// dir_ is the working directory, set up and read as a ScratchDirectory is
// (Lines of scratch_directory.h builds its files).
class MemoryStageTest : public ::testing::Test {
 protected:
  MemoryStageTest() : host_(fs_), run_(host_) {}
  ~MemoryStageTest() override { run_.channels.CloseAll(); }

  MemoryFileSystem fs_;
  MemoryFileSystem& dir_ = fs_;
  TestingHost host_;
  tavlorix::Run run_;   // qualified: inside a gtest fixture, Run names Test::Run
  StageStates states_;  // destroyed before the run, as in RunProgram
};

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_STAGE_TEST_H_
