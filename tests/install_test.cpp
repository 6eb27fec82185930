// Installation: the build tree installs the program, its manual page, the
// README and the examples into a prefix, where man finds the page, and make
// uninstall takes back exactly what make install put there.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/host_tools.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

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

// Every file and folder below dir, as paths relative to it, sorted.
std::vector<std::string> Tree(const std::string& dir) {
  std::vector<std::string> paths;
  for (auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    paths.push_back(std::filesystem::relative(entry.path(), dir).string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Runs a target of the Makefile on this build tree, without rebuilding it.
int Make(const std::string& target, const Scratch& destdir) {
  std::string command = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C '" +
                        std::string(TAVLORIX_SOURCE_DIR) + "' -o release " + target +
                        " BUILD_RELEASE='" + BuildDirectory() + "' PREFIX=/usr DESTDIR='" +
                        destdir.path() + "' >>'" + destdir.path() + ".log' 2>&1";
  return std::system(command.c_str());
}

struct UninstallCase {
  const char* name;
  std::vector<std::string> others;  // files of other programs, there before the install
  std::vector<std::string> left;    // what the uninstall leaves
};

TEST(InstallTest, UninstallRemovesWhatInstallPutIntoDestdir) {
  if (!Have("cmake") || !Have("make")) GTEST_SKIP() << "cmake or make is not on the PATH";
  const UninstallCase cases[] = {
      {"an empty DESTDIR", {}, {}},
      {"beside other programs",
       {"usr/bin/other", "usr/share/doc/other/README"},
       {"usr", "usr/bin", "usr/bin/other", "usr/share", "usr/share/doc", "usr/share/doc/other",
        "usr/share/doc/other/README"}},
  };
  const std::string source = TAVLORIX_SOURCE_DIR;
  for (const UninstallCase& c : cases) {
    Scratch destdir;
    for (const std::string& file : c.others) destdir.Write(file, "other\n");
    ASSERT_EQ(Make("install", destdir), 0) << c.name << "\n" << ReadFile(destdir.path() + ".log");
    EXPECT_EQ(destdir.Read("usr/bin/tavlorix"), ReadFile(TAVLORIX_BINARY)) << c.name;
    for (const char* file :
         {"README.md", "examples/sample/TAVLORIX.CFG", "examples/sample/INBOUND/NDF00001.TIC",
          "examples/cron/tavlorix", "examples/systemd/tavlorix.service",
          "examples/systemd/tavlorix.timer"}) {
      EXPECT_EQ(destdir.Read(std::string("usr/share/doc/tavlorix/") + file),
                ReadFile(source + "/" + file))
          << c.name << ": " << file;
    }
    ASSERT_EQ(Make("uninstall", destdir), 0) << c.name << "\n" << ReadFile(destdir.path() + ".log");
    EXPECT_EQ(Tree(destdir.path()), c.left) << c.name;
    std::filesystem::remove(destdir.path() + ".log");
  }
}

}  // namespace
}  // namespace tavlorix
