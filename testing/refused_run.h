// A whole run in this process whose file system refuses one open on
// demand: what the tests of the one recovery start from.
#ifndef TAVLORIX_TESTING_REFUSED_RUN_H_
#define TAVLORIX_TESTING_REFUSED_RUN_H_

#include <string>

#include "common/error.h"
#include "platform/file_system.h"
#include "run/run.h"
#include "testing/failing_file_system.h"
#include "testing/testing_host.h"

namespace tavlorix {

struct RefusedRun {
  // disk must outlive the run.
  explicit RefusedRun(FileSystem& disk) : fs(disk), host(fs), run(host) {}

  // The open made at place while the run is at item fails with error, once:
  // the run goes back to the sort stage and passes the stages after it again.
  void RefuseOpenOnce(Place place, std::string item, int error) {
    host.scripted_keyboard().on_check = [this, place, item, error, refused = false]() mutable {
      if (refused || run.place != place || run.item != item) return;
      fs.RefuseOpen(error);
      refused = true;
    };
  }

  FailingFileSystem fs;
  TestingHost host;
  tavlorix::Run run;
};

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_REFUSED_RUN_H_
