// Installation: the build tree installs the program, its manual page, the
// README and the examples into a prefix, where man finds the page, and make
// uninstall takes back exactly what make install put there, the folders it
// made included.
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

// Runs a target of the Makefile on this build tree, without rebuilding it;
// its output goes to log.
int Make(const std::string& target, const std::string& prefix, const std::string& destdir,
         const std::string& log) {
  std::string command = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C '" +
                        std::string(TAVLORIX_SOURCE_DIR) + "' -o release " + target +
                        " BUILD_RELEASE='" + BuildDirectory() + "' PREFIX='" + prefix +
                        "' DESTDIR='" + destdir + "' >>'" + log + "' 2>&1";
  return std::system(command.c_str());
}

struct UninstallCase {
  const char* name;
  bool destdir;                      // staged into a DESTDIR (with the prefix /usr)
  std::vector<std::string> others;   // files of other programs, there before the install
  std::vector<std::string> folders;  // empty folders there before the install
  int installs;
  std::vector<std::string> left;  // what the uninstall leaves
};

// Without DESTDIR the prefix is a folder of the scratch directory: opt/tavlorix.
TEST(InstallTest, UninstallRemovesWhatInstallPutThereAndTheFoldersItMade) {
  if (!Have("cmake") || !Have("make")) GTEST_SKIP() << "cmake or make is not on the PATH";
  const UninstallCase cases[] = {
      {"an empty DESTDIR", true, {}, {}, 1, {}},
      {"beside other programs",
       true,
       {"usr/bin/other", "usr/share/doc/other/README"},
       {},
       1,
       {"usr", "usr/bin", "usr/bin/other", "usr/share", "usr/share/doc", "usr/share/doc/other",
        "usr/share/doc/other/README"}},
      {"an empty folder there before",
       true,
       {},
       {"usr/share/man/man1"},
       1,
       {"usr", "usr/share", "usr/share/man", "usr/share/man/man1"}},
      {"installed twice", true, {}, {}, 2, {}},
      {"a prefix of its own", false, {}, {}, 1, {}},
      {"a prefix of its own, beside another program",
       false,
       {"opt/tavlorix/bin/other"},
       {},
       1,
       {"opt", "opt/tavlorix", "opt/tavlorix/bin", "opt/tavlorix/bin/other"}},
  };
  const std::string source = TAVLORIX_SOURCE_DIR;
  for (const UninstallCase& c : cases) {
    Scratch dir;
    for (const std::string& file : c.others) dir.Write(file, "other\n");
    for (const std::string& folder : c.folders) dir.MakeDirectory(folder);
    const std::string prefix = c.destdir ? "/usr" : dir.path() + "/opt/tavlorix";
    const std::string destdir = c.destdir ? dir.path() : "";
    const std::string installed = c.destdir ? "usr/" : "opt/tavlorix/";
    const std::string log = dir.path() + ".log";
    for (int i = 0; i < c.installs; ++i) {
      ASSERT_EQ(Make("install", prefix, destdir, log), 0) << c.name << "\n" << ReadFile(log);
    }
    EXPECT_EQ(dir.Read(installed + "bin/tavlorix"), ReadFile(TAVLORIX_BINARY)) << c.name;
    for (const char* file :
         {"README.md", "examples/sample/TAVLORIX.CFG", "examples/sample/INBOUND/NDF00001.TIC",
          "examples/cron/tavlorix", "examples/systemd/tavlorix.service",
          "examples/systemd/tavlorix.timer"}) {
      EXPECT_EQ(dir.Read(installed + "share/doc/tavlorix/" + file), ReadFile(source + "/" + file))
          << c.name << ": " << file;
    }
    ASSERT_EQ(Make("uninstall", prefix, destdir, log), 0) << c.name << "\n" << ReadFile(log);
    EXPECT_EQ(Tree(dir.path()), c.left) << c.name;
    std::filesystem::remove(log);
  }
}

}  // namespace
}  // namespace tavlorix
