// The listing of a large directory of tricky names, taken on the read-ahead's
// threads (the host asked about the entries on the workers request by
// request while the rest of the directory is read and then named) and on
// the run's thread alone. Some entries are links the host cannot follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/builtin_interpreter.h"
#include "platform/posix/posix_file_system.h"
#include "testing/scratch_directory.h"
#include "testing/test_labels.h"
#include "testing/tricky_names.h"

namespace tavlorix {
namespace {

TAVLORIX_TEST_LABELS("threads");

// The listing of path without its last line, the free bytes, which other
// processes change.
std::string ListingOf(PosixFileSystem::ReadAheadMode mode, const std::string& path) {
  PosixFileSystem files(mode);
  BuiltinInterpreter interpreter(files, [](std::string_view) {});
  std::string text = interpreter.Listing(path);
  std::size_t last = text.rfind("\r\n", text.size() - 3);
  return text.substr(0, last == std::string::npos ? 0 : last + 2);
}

TEST(BuiltinInterpreterListingTest, TheReadAheadListsAsTheRunsThreadAlone) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() / "in");
  std::vector<std::string> names = TrickyNames(500);
  ASSERT_GT(names.size(), 10000u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::filesystem::path path = dir.path() / "in" / names[i];
    if (i % 97 == 0) {
      ASSERT_TRUE(std::filesystem::create_directory(path)) << names[i];
      continue;
    }
    if (i % 89 == 0) {  // the host cannot stat what it leads to
      std::filesystem::create_symlink(i % 2 == 0 ? "nowhere" : names[i], path);
      continue;
    }
    ASSERT_TRUE(std::ofstream(path)) << names[i];
    std::filesystem::resize_file(path, i * 37 % 100000);
  }
  std::string alone = ListingOf(PosixFileSystem::ReadAheadMode::kOff, "IN");
  EXPECT_NE(alone.find("NODEL~10 TIC"), std::string::npos);
  EXPECT_EQ(ListingOf(PosixFileSystem::ReadAheadMode::kOn, "IN"), alone);
}

}  // namespace
}  // namespace tavlorix
