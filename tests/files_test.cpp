// --files on the bundled example, as make demo runs it: the whole bulletin
// byte for byte, and what --report says of the entries.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gtest/gtest.h"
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
    bool total = line.find(" BYTES\r") != std::string::npos;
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

}  // namespace
}  // namespace tavlorix
