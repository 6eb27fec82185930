// A run on the real disk in a fresh working directory, seen through the
// testing host: what the tests of the stages and of the driver start from.
#ifndef TAVLORIX_TESTING_STAGE_TEST_H_
#define TAVLORIX_TESTING_STAGE_TEST_H_

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "platform/posix_file_system.h"
#include "run/run.h"
#include "testing/scratch_directory.h"
#include "testing/testing_host.h"

namespace tavlorix {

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

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_STAGE_TEST_H_
