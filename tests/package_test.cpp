// The Debian package that make package builds with CPack, made here from the
// test build tree: its fields and files, the program run from it, and an
// install and removal with dpkg into a scratch root.
#include <elf.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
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
namespace fs = std::filesystem;

// Each test packs the build tree with cpack in a scratch directory of its own, then inspects,
// unpacks or installs the one .deb that results. SetUp does the packing before every test body, so
// debs and deb are filled by then. All commands go through Shell, which leaves their output in the
// file OUT; each call overwrites it, so output that is still needed has to be read before the next
// command. Packaged documents are compared with those below kSource.
const std::string kSource = TAVLORIX_SOURCE_DIR;

// Runs a shell command in dir; its standard output and error into dir/OUT.
int Shell(const Scratch& dir, const std::string& command) {
  // The parentheses make the redirection cover a whole chain of commands. OUT is opened before the
  // chain starts, so it stays in dir even when the command itself changes directory, as "cd bbs &&
  // ..." does.
  int status = std::system(("cd '" + dir.path() + "' && (" + command + ") >OUT 2>&1").c_str());
  // A shell that did not exit normally gives -1, which no exit status from 0 to 255 can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every regular file below dir, as paths relative to it.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> files;
  // The iterator throws when dir does not exist. The one use is in a failure message, which gtest
  // evaluates only when the check has failed, that is when root/usr is there.
  for (auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), dir).string());
  }
  return files;
}

// Whether the program at path has the loader bring in shared libraries: a
// 64-bit ELF file with a program interpreter. A program linked statically has
// none.
bool LoadsLibraries(const std::string& path) {
  std::string image = ReadFile(path);
  Elf64_Ehdr header;
  if (image.size() < sizeof header) return false;
  std::memcpy(&header, image.data(), sizeof header);
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr program;
    std::size_t at = header.e_phoff + i * header.e_phentsize;
    if (at + sizeof program > image.size()) return false;
    std::memcpy(&program, image.data() + at, sizeof program);
    if (program.p_type == PT_INTERP) return true;
  }
  return false;
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("dpkg-deb") || !Have("cpack")) GTEST_SKIP() << "dpkg-deb or cpack is missing";
    std::string binary = TAVLORIX_BINARY;
    // CPackConfig.cmake is looked for beside the binary: /b/tavlorix gives /b.
    std::string build = binary.substr(0, binary.rfind('/'));
    ASSERT_EQ(Shell(dir, "cpack --config '" + build + "/CPackConfig.cmake' -B out"), 0)
        << dir.Read("OUT");
    for (const std::string& name : dir.Names("out")) {
      // The size check comes first because size() - 4 would wrap around for a shorter name and
      // make substr throw.
      if (name.size() > 4 && name.substr(name.size() - 4) == ".deb") debs.push_back(name);
    }
    // A fatal failure in SetUp keeps the test body from running, so the tests can use debs[0] and
    // deb without a check.
    ASSERT_EQ(debs.size(), 1u) << dir.Read("OUT");
    deb = dir.path() + "/out/" + debs[0];
  }
  std::string Field(const std::string& name) {
    EXPECT_EQ(Shell(dir, "dpkg-deb -f '" + deb + "' " + name), 0) << dir.Read("OUT");
    return dir.Read("OUT");
  }

  Scratch dir;
  std::vector<std::string> debs;
  std::string deb;
};

TEST_F(PackageTest, ControlFieldsNameTheProgramItsVersionAndWhatItLoads) {
  EXPECT_EQ(Field("Package"), "tavlorix\n");
  EXPECT_EQ(Field("Version"), "1.0.0\n");
  ASSERT_EQ(Shell(dir, "dpkg --print-architecture"), 0);
  EXPECT_EQ(Field("Architecture"), dir.Read("OUT"));
  EXPECT_NE(Field("Maintainer").find('@'), std::string::npos);
  EXPECT_NE(Field("Section"), "");
  EXPECT_NE(Field("Description").find("TIC"), std::string::npos);
  // A program linked statically depends on no package; one that loads the C
  // library depends on its package.
  if (LoadsLibraries(TAVLORIX_BINARY)) {
    EXPECT_NE(Field("Depends").find("libc6"), std::string::npos);
  } else {
    EXPECT_EQ(Field("Depends"), "");
  }
  std::string architecture = Field("Architecture");
  architecture.pop_back();
  EXPECT_EQ(debs[0], "tavlorix_1.0.0_" + architecture + ".deb");
}

TEST_F(PackageTest, UnpackedProgramRunsItsOwnExampleSetup) {
  ASSERT_EQ(Shell(dir, "dpkg-deb -c '" + deb + "'"), 0) << dir.Read("OUT");
  std::istringstream listing(dir.Read("OUT"));
  for (std::string line; std::getline(listing, line);) {
    EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
  }
  ASSERT_EQ(Shell(dir, "dpkg -x '" + deb + "' root"), 0) << dir.Read("OUT");
  EXPECT_EQ(Shell(dir, "root/usr/bin/tavlorix --version </dev/null"), 0);
  EXPECT_EQ(dir.Read("OUT"), "tavlorix 1.0.0\n");

  const std::string doc = dir.path() + "/root/usr/share/doc/tavlorix";
  // The manual page and the changelog compressed, the changelog's entry of
  // the package's version.
  EXPECT_EQ(Shell(dir, "gzip -dc root/usr/share/man/man1/tavlorix.1.gz"), 0);
  EXPECT_EQ(dir.Read("OUT"), ReadFile(kSource + "/doc/tavlorix.1"));
  std::string version = Field("Version");
  EXPECT_EQ(Shell(dir, "gzip -dc root/usr/share/doc/tavlorix/changelog.gz"), 0);
  EXPECT_EQ(dir.Read("OUT"), ReadFile(kSource + "/packaging/changelog"));
  EXPECT_EQ(dir.Read("OUT").rfind("tavlorix (" + version.substr(0, version.size() - 1) + ") ", 0),
            0u);
  EXPECT_EQ(ReadFile(doc + "/copyright"), ReadFile(kSource + "/packaging/copyright"));
  EXPECT_EQ(ReadFile(doc + "/README.md"), ReadFile(kSource + "/README.md"));
  for (const char* file : {"cron/tavlorix", "systemd/tavlorix.service", "systemd/tavlorix.timer",
                           "sample/TAVLORIX.DAT", "sample/INBOUND/NDF00001.TIC"}) {
    EXPECT_EQ(ReadFile(doc + "/examples/" + file), ReadFile(kSource + "/examples/" + file)) << file;
  }
  fs::copy(doc + "/examples/sample", dir.path() + "/bbs", fs::copy_options::recursive);
  EXPECT_EQ(Shell(dir, "cd bbs && ../root/usr/bin/tavlorix </dev/null"), 0) << dir.Read("OUT");
  EXPECT_NE(dir.Read("bbs/NEWFILES.TXT").find("NODELIST DIFFERENCE FILES"), std::string::npos);
}

// Debian's own checker finds nothing wrong with the package: no error, no
// warning. A program linked statically is so on purpose, which the package's
// override of that tag says.
TEST_F(PackageTest, LintianFindsNoErrorAndNoWarning) {
  if (!Have("lintian")) GTEST_SKIP() << "lintian is not installed";
  ASSERT_EQ(Shell(dir, "lintian --no-cfg --fail-on error,warning '" + deb + "' 2>&1"), 0)
      << dir.Read("OUT");
  std::istringstream tags(dir.Read("OUT"));
  for (std::string line; std::getline(tags, line);) {
    EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
  }
  ASSERT_EQ(Shell(dir, "dpkg-deb -c '" + deb + "'"), 0) << dir.Read("OUT");
  bool override =
      dir.Read("OUT").find(" ./usr/share/lintian/overrides/tavlorix\n") != std::string::npos;
  EXPECT_EQ(override, !LoadsLibraries(TAVLORIX_BINARY));
}

// dpkg -i and dpkg -r into a root of its own whose package database is this
// machine's, so the dependencies are those a real install checks.
TEST_F(PackageTest, InstallsAndRemovesCleanlyWithDpkg) {
  if (!Have("dpkg") || Shell(dir, "dpkg --force-help | grep -q not-root") != 0 ||
      !fs::exists("/var/lib/dpkg/status")) {
    GTEST_SKIP() << "dpkg cannot install into a root of its own here";
  }
  for (const char* folder : {"root/var/lib/dpkg/info", "root/var/lib/dpkg/updates"}) {
    dir.MakeDirectory(folder);
  }
  fs::copy_file("/var/lib/dpkg/status", dir.path() + "/root/var/lib/dpkg/status");
  dir.Write("root/var/lib/dpkg/available", "");
  const std::string dpkg = "dpkg --root=root --force-not-root ";
  ASSERT_EQ(Shell(dir, dpkg + "-i '" + deb + "'"), 0) << dir.Read("OUT");
  EXPECT_EQ(Shell(dir, "root/usr/bin/tavlorix --version </dev/null"), 0);
  ASSERT_EQ(Shell(dir, dpkg + "-L tavlorix"), 0) << dir.Read("OUT");
  for (const char* file : {"/usr/bin/tavlorix\n", "/usr/share/man/man1/tavlorix.1.gz\n",
                           "/usr/share/doc/tavlorix/examples/systemd/tavlorix.timer\n"}) {
    EXPECT_NE(dir.Read("OUT").find(file), std::string::npos) << file;
  }

  ASSERT_EQ(Shell(dir, dpkg + "-r tavlorix"), 0) << dir.Read("OUT");
  EXPECT_FALSE(dir.Exists("root/usr"))
      << "left: " << ::testing::PrintToString(Files(dir.path() + "/root/usr"));
}

}  // namespace
}  // namespace tavlorix
