// Installation: the build tree installs the program and its manual page into
// a prefix, where man finds the page.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "tests/harness.h"

namespace tavlorix::testing {
namespace {

bool Have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string BuildDirectory() {
  std::string binary = TAVLORIX_BINARY;
  return binary.substr(0, binary.rfind('/'));
}

TEST(InstallTest, PrefixGetsTheProgramAndItsManualPage) {
  if (!Have("cmake")) GTEST_SKIP() << "cmake is not on the PATH";
  Scratch prefix;
  std::string command =
      "cmake --install '" + BuildDirectory() + "' --prefix '" + prefix.path() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);

  struct stat program = {};
  ASSERT_EQ(stat((prefix.path() + "/bin/tavlorix").c_str(), &program), 0);
  EXPECT_TRUE(program.st_mode & S_IXUSR);
  EXPECT_EQ(prefix.Read("bin/tavlorix"), ReadFile(TAVLORIX_BINARY));
  EXPECT_EQ(prefix.Read("share/man/man1/tavlorix.1"),
            ReadFile(std::string(TAVLORIX_SOURCE_DIR) + "/doc/tavlorix.1"));
  if (Have("man")) {
    command = "man -M '" + prefix.path() + "/share/man' -w tavlorix >'" + prefix.path() + "/WHERE'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(prefix.Read("WHERE"), prefix.path() + "/share/man/man1/tavlorix.1\n");
  }
}

}  // namespace
}  // namespace tavlorix::testing
