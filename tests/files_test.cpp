// --files on the bundled example, as make demo runs it: the whole bulletin
// byte for byte, and what --report says of the entries.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(TAVLORIX_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Sample {
  Sample() {
    fs::copy(std::string(TAVLORIX_SOURCE_DIR) + "/examples/sample", dir.path(),
             fs::copy_options::recursive);
  }
  Scratch dir;
};

TEST(SampleFilesTest, BulletinIsTheFixture) {
  Sample s;
  Result run = s.dir.RunWith({"--files"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  std::string expected = Fixture("sample_files_bulletin.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(s.dir.Read("NEWFILES.TXT"), expected);
}

// The header, headings and blocks are where and what they are without the
// option: taking the entries out gives the bulletin of a run without it.
TEST(SampleFilesTest, EntriesComeOnlyAfterTheBlocks) {
  Sample plain;
  ASSERT_EQ(plain.dir.RunWith({}).status, 0);
  std::string without = plain.dir.Read("NEWFILES.TXT");
  std::istringstream with(Fixture("sample_files_bulletin.txt"));
  std::string kept;
  bool in_entries = false;
  for (std::string line; std::getline(with, line);) {
    // An area's entries run from a line that does not begin with a blank
    // after its block to the total line.
    bool total = line.find(" BYTES\r") != std::string::npos ||
                 line.find(" OF UNKNOWN SIZE)\r") != std::string::npos;
    bool block_line = line.rfind("  ", 0) == 0 || line.rfind("---", 0) == 0;
    if (!in_entries && !block_line && without.find(line + "\n") == std::string::npos) {
      in_entries = true;
    }
    if (!in_entries) kept += line + "\n";
    if (total) in_entries = false;
  }
  EXPECT_EQ(kept, without);
}

TEST(SampleFilesTest, ReportCountsTheEntriesAndNamesATicFileWithoutAFileLine) {
  Sample s;
  s.dir.Write("INBOUND/NDF00009.TIC", "Area NODEDIFF\r\nDesc nothing named\r\n");
  Result run = s.dir.RunWith({"--files", "--report"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("tavlorix: report: areas written: 3\n"
                         "tavlorix: report: file entries written: 4\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("tavlorix: report: TIC file without a File line: INBOUND\\NDF00009.TIC\n"),
            std::string::npos)
      << run.err;
  Result plain = s.dir.RunWith({"--report"});
  EXPECT_EQ(plain.err.find("file entries"), std::string::npos) << plain.err;
  EXPECT_EQ(plain.err.find("File line"), std::string::npos) << plain.err;
}

struct FailingTicCase {
  const char* name;
  std::function<void(const Scratch&)> puts;  // the one TIC file that fails
  std::string report;                        // the report line's end
};

class FailingTicTest : public ::testing::TestWithParam<FailingTicCase> {};

// A TIC file that a run cannot read fails with --files at the place and with
// the error that it fails with without it: reading the whole file adds no
// failure of its own.
TEST_P(FailingTicTest, FailsAsWithoutTheOption) {
  std::vector<Result> runs;
  for (bool files : {false, true}) {
    Sample s;
    GetParam().puts(s.dir);
    runs.push_back(
        s.dir.RunWith(files ? std::vector<std::string>{"--files"} : std::vector<std::string>{}));
    EXPECT_FALSE(s.dir.Exists("NEWFILES.TXT") &&
                 s.dir.Read("NEWFILES.TXT").find("FILES, ") != std::string::npos);
  }
  EXPECT_EQ(runs[0].status, 1);
  EXPECT_TRUE(runs[0].out.ends_with(GetParam().report + "\r\n")) << runs[0].out;
  EXPECT_EQ(runs[1].status, runs[0].status);
  EXPECT_EQ(runs[1].out, runs[0].out);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailingTicTest,
    ::testing::Values(
        FailingTicCase{"Empty", [](auto& dir) { dir.Write("INBOUND/AA000001.TIC", ""); },
                       "Input past end of file in module TAVLORIX at address 0003:0007"},
        FailingTicCase{"OnlyCtrlZ",
                       [](auto& dir) {
                         dir.Write("INBOUND/AA000001.TIC",
                                   "\x1A"
                                   "File X.ZIP\r\n");
                       },
                       "Input past end of file in module TAVLORIX at address 0003:0007"},
        FailingTicCase{"Directory", [](auto& dir) { dir.MakeDirectory("INBOUND/AA000001.TIC"); },
                       "Path/File access error in module TAVLORIX at address 0003:0006"},
        FailingTicCase{"FirstLineTooLong",
                       [](auto& dir) {
                         dir.Write("INBOUND/AA000001.TIC",
                                   std::string(40000, 'a') + "\r\nFile X.ZIP\r\n");
                       },
                       "Illegal function call in module TAVLORIX at address 0003:0007"}),
    CaseName());

}  // namespace
}  // namespace tavlorix
