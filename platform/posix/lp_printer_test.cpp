/*
 * Exercises the print copy with fake lp and lpr scripts in a scratch directory that replaces PATH
 * for each test. Some tests ask FindPrintCommand directly; the others drive an LpPrinter and read
 * what the script saved. Reading is sound only after Switch(false) or the destructor, because both
 * wait for the script to end.
 */
#include "platform/posix/lp_printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/scratch_directory.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;

// A directory of fake print commands, put on PATH while the test runs.
class LpPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer from getenv.
    saved_path_ = path ? path : "";
    setenv("PATH", dir_.c_str(), 1);
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

  // A command that copies its input into the file `<name>.out`.
  void AddCopyingCommand(const std::string& name) {
    // /bin/cat is named in full because PATH holds only the scratch directory. The echoed line
    // goes to standard output, not into the file.
    AddCommand(name, "echo request id is 1\n/bin/cat > '" + Output(name) + "'\n");
  }
  void AddCommand(const std::string& name, const std::string& body, mode_t mode = 0755) {
    std::string file = dir_ + "/" + name;
    std::ofstream(file) << "#!/bin/sh\n" << body;
    chmod(file.c_str(), mode);
  }
  std::string Output(const std::string& name) const { return dir_ + "/" + name + ".out"; }
  static std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
  }

  ScratchDirectory scratch_{ScratchDirectory::kStayOutside};
  std::string dir_ = scratch_.path().string();
  std::string saved_path_;
};

TEST_F(LpPrinterTest, FindsLpBeforeLpr) {
  struct Case {
    bool lp;
    bool lpr;
    const char* found;
  };
  const Case cases[] = {
      {true, true, "lp"}, {false, true, "lpr"}, {true, false, "lp"}, {false, false, ""}};
  for (const Case& c : cases) {
    fs::remove(dir_ + "/lp");
    fs::remove(dir_ + "/lpr");
    if (c.lp) AddCommand("lp", "");
    if (c.lpr) AddCommand("lpr", "");
    std::string path = "/nonexistent:" + dir_;
    std::optional<std::string> found = FindPrintCommand(path.c_str());
    // When nothing is found, value_or gives the directory and a slash, which equals the right side
    // for the empty name in the last case.
    EXPECT_EQ(found.value_or(dir_ + "/"), dir_ + "/" + c.found) << c.lp << c.lpr;
  }
}

TEST_F(LpPrinterTest, WhatIsNotAProgramIsPassedOver) {
  AddCommand("lp", "", 0644);
  fs::create_directory(dir_ + "/sub");
  fs::create_directory(dir_ + "/sub/lp");
  AddCommand("lpr", "");
  // Three candidates are passed over or absent before the match: sub/lp is a directory, the plain
  // lp has mode 0644, and sub has no lpr.
  std::string path = dir_ + "/sub:" + dir_;
  EXPECT_EQ(FindPrintCommand(path.c_str()), dir_ + "/lpr");
  EXPECT_EQ(FindPrintCommand(nullptr), std::nullopt);
}

TEST_F(LpPrinterTest, TheCopyGoesToTheCommandUntilSwitchedOff) {
  AddCopyingCommand("lp");
  LpPrinter printer;
  printer.Write("before\r\n");
  printer.Switch(true);
  printer.Write("FILES ARRIVED\r\n");
  // The length is given because the bytes include a NUL, which would otherwise end the string
  // after one byte.
  printer.Write(std::string("\xb1\x00\x1a", 3));
  printer.Switch(false);
  printer.Write("after\r\n");
  // 15 bytes of text and 3 raw ones make 18; neither "before" nor "after" may appear.
  EXPECT_EQ(Read(Output("lp")), std::string("FILES ARRIVED\r\n\xb1\x00\x1a", 18));
}

TEST_F(LpPrinterTest, LprServesWithoutLp) {
  AddCopyingCommand("lpr");
  {
    LpPrinter printer;
    printer.Switch(true);
    printer.Write("copy\r\n");
  }  // the end of the run hands the copy over as well
  EXPECT_EQ(Read(Output("lpr")), "copy\r\n");
}

TEST_F(LpPrinterTest, WithoutACommandTheSwitchDoesNothing) {
  LpPrinter printer;
  printer.Switch(true);
  printer.Write("nowhere\r\n");
  printer.Switch(false);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(LpPrinterTest, ACommandThatStopsReadingDoesNotEndTheRun) {
  // The first command exits without reading its input; the next one copies.
  std::string first = dir_ + "/first";
  // The file named by first is the marker: the first start creates it and exits, and the second
  // finds it and copies.
  AddCommand("lp", "if [ -e '" + first + "' ]; then /bin/cat > '" + Output("lp") + "'; else : > '" +
                       first + "'; fi\n");
  LpPrinter printer;
  printer.Switch(true);
  std::string block(65536, 'p');
  // 64 blocks of 65536 bytes are 4 MiB, far more than a pipe usually holds, so the writes cannot
  // all vanish into its buffer and must meet the closed end.
  for (int i = 0; i < 64; ++i) printer.Write(block);
  printer.Switch(false);
  // Works only because switching off cleared the first child; a start while one is recorded does
  // nothing.
  printer.Switch(true);
  printer.Write("again");
  printer.Switch(false);
  EXPECT_EQ(Read(Output("lp")), "again");
}

}  // namespace
}  // namespace tavlorix
