// Opening, writing, closing and deleting files on channels, and the faults of
// the host at each of these steps.
#include "testing/channel_table_test.h"

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/case_name.h"

namespace tavlorix {
namespace {

using std::string_literals::operator""s;

struct OpenCase {
  const char* name;
  std::string file;
  int channel;
  Mode mode;
  int error;
};

// The working directory holds DATA.TXT, a read-only RO.TXT, the directory SUB,
// and DATA.TXT is open for input on channel 9.
class OpenErrorTest : public ChannelTableTest, public ::testing::WithParamInterface<OpenCase> {
 protected:
  void SetUp() override {
    ChannelTableTest::SetUp();
    Put("DATA.TXT", "OLD\r\n");
    Put("RO.TXT", "KEEP\r\n");
    chmod("RO.TXT", 0444);
    std::filesystem::create_directory("SUB");
    files.Open("DATA.TXT", 9, Mode::kInput);
  }
};

TEST_P(OpenErrorTest, RaisesTheFirstFailingStepAndLeavesTheChannelFree) {
  const OpenCase& c = GetParam();
  EXPECT_EQ(ErrorOf([&] { files.Open(c.file, c.channel, c.mode); }), c.error);
  if (c.channel != 9) {
    EXPECT_FALSE(files.IsOpen(c.channel));
  }
  EXPECT_EQ(Get("RO.TXT"), "KEEP\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OpenErrorTest,
    ::testing::Values(
        OpenCase{"EmptyName", "", 1, Mode::kInput, kBadFileNameOrNumber},
        OpenCase{"PatternName", "DATA.*", 1, Mode::kInput, kBadFileName},
        OpenCase{"PatternForOutput", "D?TA.TXT", 1, Mode::kOutput, kBadFileName},
        OpenCase{"PatternBeforeChannelNumber", "DATA.*", 0, Mode::kInput, kBadFileName},
        OpenCase{"PatternBeforeBusyChannel", "DATA.*", 9, Mode::kInput, kBadFileName},
        OpenCase{"BrokenName", "A<B.TXT", 1, Mode::kOutput, kBadFileName},
        OpenCase{"RelativeOnMissingDrive", "D:DATA.TXT", 1, Mode::kInput, kDeviceUnavailable},
        OpenCase{"ChannelZero", "DATA.TXT", 0, Mode::kInput, kBadFileNameOrNumber},
        OpenCase{"Channel256", "DATA.TXT", 256, Mode::kOutput, kBadFileNameOrNumber},
        OpenCase{"ChannelNumberBeforeHost", "MISSING.TXT", 0, Mode::kInput, kBadFileNameOrNumber},
        OpenCase{"BusyChannel", "RO.TXT", 9, Mode::kInput, kFileAlreadyOpen},
        OpenCase{"BusyChannelBeforeHost", "MISSING.TXT", 9, Mode::kInput, kFileAlreadyOpen},
        OpenCase{"OutputOnFileOpenElsewhere", "DATA.TXT", 1, Mode::kOutput, kFileAlreadyOpen},
        OpenCase{"MissingFile", "MISSING.TXT", 1, Mode::kInput, kFileNotFound},
        OpenCase{"MissingDirectoryForInput", "NODIR\\DATA.TXT", 1, Mode::kInput, kPathNotFound},
        OpenCase{"MissingDirectoryForOutput", "NODIR\\NEW.TXT", 1, Mode::kOutput, kPathNotFound},
        OpenCase{"ReadOnlyForOutput", "RO.TXT", 1, Mode::kOutput, kPathFileAccessError},
        OpenCase{"DirectoryForInput", "SUB", 1, Mode::kInput, kPathFileAccessError},
        OpenCase{"DirectoryForOutput", "SUB", 1, Mode::kOutput, kPathFileAccessError}),
    CaseName());

TEST_F(ChannelTableTest, RefusedOpenLeavesTheChannelFree) {
  Put("DATA.TXT", "A\r\n");
  fs.RefuseOpen(kPermissionDenied);
  EXPECT_EQ(ErrorOf([&] { files.Open("DATA.TXT", 1, Mode::kInput); }), kPermissionDenied);
  EXPECT_FALSE(files.IsOpen(1));
  files.Open("DATA.TXT", 1, Mode::kInput);
  EXPECT_EQ(files.ReadLine(1), "A");
}

TEST_F(ChannelTableTest, SameFileForOutputTwiceUnderAnySpelling) {
  files.Open("abc.tic", 1, Mode::kOutput);
  EXPECT_EQ(ErrorOf([&] { files.Open("ABC     .TIC", 2, Mode::kOutput); }), kFileAlreadyOpen);
  std::string absolute = "C:" + fs.CurrentDirectory() + "\\ABC.TIC";
  EXPECT_EQ(ErrorOf([&] { files.Open(absolute, 3, Mode::kOutput); }), kFileAlreadyOpen);
  EXPECT_FALSE(files.IsOpen(2));
  EXPECT_FALSE(files.IsOpen(3));
}

// A hint names every file once, at its first place, whatever the order and
// the spelling; names that do not resolve are left out.
TEST_F(ChannelTableTest, AHintNamesEveryFileOnceAtItsFirstPlace) {
  std::string dir = fs.CurrentDirectory() == "\\" ? "C:\\" : "C:" + fs.CurrentDirectory() + "\\";
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> expected;
  } cases[] = {
      {{"A.TIC", "B.TIC", "C.TIC"}, {"A.TIC", "B.TIC", "C.TIC"}},
      {{"B.BLK", "A.BLK", "b.blk", "C.BLK", "A.BLK"}, {"B.BLK", "A.BLK", "C.BLK"}},
      {{"A.TIC", "A<B.TIC", "a.tic", "B.TIC"}, {"A.TIC", "B.TIC"}},
      {{"X.BLK", ".\\X.BLK", "Y.BLK"}, {"X.BLK", "Y.BLK"}},
  };
  for (const Case& c : cases) {
    files.ExpectInput(c.names, 512, false);
    std::vector<std::string> expected;
    for (const std::string& name : c.expected) expected.push_back(dir + name);
    EXPECT_EQ(fs.expected(), expected) << c.names.size();
  }
}

// Enough names that many of them meet in the search for repeats, each one
// spelt twice over, in an order that is not theirs.
TEST_F(ChannelTableTest, AHintOfManyNamesNamesEachOnceAtItsFirstPlace) {
  std::string dir = fs.CurrentDirectory() == "\\" ? "C:\\" : "C:" + fs.CurrentDirectory() + "\\";
  std::vector<std::string> names;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    std::string name = "B" + std::to_string((i * 7919) % 3000) + ".BLK";
    names.push_back(name);
    expected.push_back(dir + name);
    if (i % 3 == 0) names.push_back("b" + name.substr(1));
    if (i % 5 == 0) names.push_back(names[names.size() / 2]);
  }
  files.ExpectInput(names, 512, false);
  EXPECT_EQ(fs.expected(), expected);
}

TEST_F(ChannelTableTest, SameFileForInputTwice) {
  Put("DATA.TXT", "A\r\nB\r\n");
  files.Open("DATA.TXT", 1, Mode::kInput);
  files.Open("data.txt", 2, Mode::kInput);
  EXPECT_EQ(files.ReadLine(1), "A");
  EXPECT_EQ(files.ReadLine(2), "A");
  EXPECT_EQ(files.ReadLine(1), "B");
}

TEST_F(ChannelTableTest, NameFromListingColumnsOpensTheFile) {
  Put("ABC.TIC", "Area alpha\r\n");
  files.Open("ABC     .TIC", 3, Mode::kInput);
  EXPECT_EQ(files.ReadLine(3), "Area alpha");
}

TEST_F(ChannelTableTest, ChannelIsFreeAgainAfterClose) {
  Put("A.TXT", "A\r\n");
  Put("B.TXT", "B\r\n");
  files.Open("A.TXT", 255, Mode::kInput);
  EXPECT_TRUE(files.IsOpen(255));
  files.Close(255);
  EXPECT_FALSE(files.IsOpen(255));
  files.Open("B.TXT", 255, Mode::kInput);
  EXPECT_EQ(files.ReadLine(255), "B");
}

TEST_F(ChannelTableTest, ClosingAFreeChannelDoesNothing) {
  Put("IN.TXT", "A\r\n");
  files.Open("IN.TXT", 2, Mode::kInput);
  for (int channel : {1, 0, 256}) EXPECT_NO_THROW(files.Close(channel)) << channel;
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_TRUE(files.IsOpen(2));
}

enum class Op { kAtEnd, kReadLine, kReadField, kWriteLine };

struct SelectCase {
  const char* name;
  Op op;
  int channel;  // 1 is open for input, 2 for output, 3 is free
  int error;
};

class SelectTest : public ChannelTableTest, public ::testing::WithParamInterface<SelectCase> {
 protected:
  void SetUp() override {
    ChannelTableTest::SetUp();
    Put("IN.TXT", "A\r\n");
    files.Open("IN.TXT", 1, Mode::kInput);
    files.Open("OUT.TXT", 2, Mode::kOutput);
  }
};

TEST_P(SelectTest, ChannelOfTheWrongKind) {
  const SelectCase& c = GetParam();
  int error = ErrorOf([&] {
    switch (c.op) {
      case Op::kAtEnd:
        files.AtEnd(c.channel);
        break;
      case Op::kReadLine:
        files.ReadLine(c.channel);
        break;
      case Op::kReadField:
        files.ReadField(c.channel);
        break;
      case Op::kWriteLine:
        files.WriteLine(c.channel, "X");
        break;
    }
  });
  EXPECT_EQ(error, c.error);
  EXPECT_TRUE(files.IsOpen(1));
  EXPECT_TRUE(files.IsOpen(2));
}

INSTANTIATE_TEST_SUITE_P(
    Channels, SelectTest,
    ::testing::Values(SelectCase{"AtEndFree", Op::kAtEnd, 3, kBadFileNameOrNumber},
                      SelectCase{"AtEndZero", Op::kAtEnd, 0, kBadFileNameOrNumber},
                      SelectCase{"AtEndOutput", Op::kAtEnd, 2, kBadFileMode},
                      SelectCase{"ReadLineFree", Op::kReadLine, 3, kBadFileNameOrNumber},
                      SelectCase{"ReadLine256", Op::kReadLine, 256, kBadFileNameOrNumber},
                      SelectCase{"ReadLineOutput", Op::kReadLine, 2, kInputPastEndOfFile},
                      SelectCase{"ReadFieldFree", Op::kReadField, 3, kBadFileNameOrNumber},
                      SelectCase{"ReadFieldZero", Op::kReadField, 0, kBadFileNameOrNumber},
                      SelectCase{"ReadFieldOutput", Op::kReadField, 2, kInputPastEndOfFile},
                      SelectCase{"WriteLineFree", Op::kWriteLine, 3, kBadFileNameOrNumber},
                      SelectCase{"WriteLine256", Op::kWriteLine, 256, kBadFileNameOrNumber},
                      SelectCase{"WriteLineInput", Op::kWriteLine, 1, kBadFileMode}),
    CaseName());

struct WriteCase {
  const char* name;
  std::vector<std::string> lines;
  std::string bytes;
};

class LineWriteTest : public ChannelTableTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(LineWriteTest, WritesTheBytesThenCrLf) {
  files.Open("OUT.TXT", 1, Mode::kOutput);
  for (const std::string& line : GetParam().lines) files.WriteLine(1, line);
  files.Close(1);
  EXPECT_EQ(Get("OUT.TXT"), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LineWriteTest,
    ::testing::Values(WriteCase{"Plain", {"AREA ALPHA", "x"}, "AREA ALPHA\r\nx\r\n"},
                      WriteCase{"Empty", {""}, "\r\n"},
                      WriteCase{"LineEndsInside", {"A\nB\rC\r\n"}, "A\nB\rC\r\n\r\n"},
                      WriteCase{"ControlAndHighBytes", {"\0\x1A\xFF\t"s}, "\0\x1A\xFF\t\r\n"s},
                      WriteCase{
                          "NeverCut", {std::string(40000, 'L')}, std::string(40000, 'L') + "\r\n"}),
    CaseName());

// A file system whose directories let no file be made or deleted in them,
// whoever runs the test: the host refuses, and the probe says why.
class ClosedDirectories : public FailingFileSystem {
 public:
  using FailingFileSystem::FailingFileSystem;
  WriteRefusal ProbeWrite(const FullName& name) override {
    return name.components.back().ToString() == "RO.DAT" ? WriteRefusal::kReadOnly
                                                         : WriteRefusal::kDirectory;
  }
};

// A refused write says what refused it instead of the host's bare words.
TEST(RefusalTest, RefusedWriteNamesWhatRefusedIt) {
  ScratchDirectory dir;
  dir.Write("OLD.DAT", "");
  dir.Write("RO.DAT", "");
  PosixFileSystem host;
  ClosedDirectories fs(host);
  ChannelTable files(fs);
  auto reason = [&](const std::function<void()>& action) {
    std::optional<Error> error = CaughtError(action);
    return error ? error->detail().reason : "no error";
  };
  fs.RefuseOpen(kPathFileAccessError);
  EXPECT_EQ(reason([&] { files.Open("NEW.DAT", 1, Mode::kOutput); }),
            "no write permission on its directory");
  fs.RefuseOpen(kPathFileAccessError);
  EXPECT_EQ(reason([&] { files.Open("RO.DAT", 1, Mode::kOutput); }), "the file is read-only");
  fs.RefuseDelete(ResolveName("OLD.DAT", host.CurrentDirectory()).ToString(), kPathFileAccessError);
  EXPECT_EQ(reason([&] { files.DeletePattern("OLD.DAT"); }),
            "no write permission on its directory");
  // A missing file to read is no refusal.
  fs.RefuseOpen(kFileNotFound);
  EXPECT_EQ(reason([&] { files.Open("NEW.DAT", 1, Mode::kInput); }), "");
}

TEST_F(ChannelTableTest, CreatedFileGetsItsNameInCapitals) {
  files.Open("new.txt", 1, Mode::kOutput);
  EXPECT_TRUE(Exists("NEW.TXT"));
  files.Close(1);
  EXPECT_EQ(Get("NEW.TXT"), "");
}

TEST_F(ChannelTableTest, OutputReplacesALongerFile) {
  Put("OUT.TXT", std::string(2000, 'o'));
  files.Open("OUT.TXT", 1, Mode::kOutput);
  files.WriteLine(1, "NEW");
  files.Close(1);
  EXPECT_EQ(Get("OUT.TXT"), "NEW\r\n");
}

TEST_F(ChannelTableTest, OutputClosedWithoutWritesLeavesZeroBytes) {
  Put("OUT.TXT", "OLD CONTENT\r\n");
  files.Open("OUT.TXT", 1, Mode::kOutput);
  EXPECT_EQ(Get("OUT.TXT"), "OLD CONTENT\r\n");
  files.Close(1);
  EXPECT_EQ(Get("OUT.TXT"), "");
}

// The old content stays until the first flush, which cuts the file; later
// flushes add to it.
// A file is told of its last byte when its channel closes for output, after
// that byte has gone to it, and not for input.
TEST_F(ChannelTableTest, AClosedOutputFileIsToldItsLastByteWasWritten) {
  Put("IN.TXT", "in\r\n");
  files.Open("IN.TXT", 1, Mode::kInput);
  files.Open("OUT.TXT", 2, Mode::kOutput);
  files.WriteLine(2, "out");
  files.Close(1);
  EXPECT_EQ(fs.counts().finished, 0);
  files.Close(2);
  EXPECT_EQ(fs.counts().finished, 1);
  EXPECT_EQ(fs.counts().writes, 1);
  EXPECT_EQ(Get("OUT.TXT"), "out\r\n");
}

TEST_F(ChannelTableTest, TruncationWaitsForTheFirstFlush) {
  Put("OUT.TXT", "OLD CONTENT\r\n");
  files.Open("OUT.TXT", 1, Mode::kOutput);
  files.WriteLine(1, std::string(300, 'a'));
  EXPECT_EQ(Get("OUT.TXT"), "OLD CONTENT\r\n");
  files.WriteLine(1, std::string(300, 'b'));
  EXPECT_EQ(Get("OUT.TXT").size(), 512u);
  files.WriteLine(1, std::string(600, 'c'));
  files.Close(1);
  EXPECT_EQ(Get("OUT.TXT"), std::string(300, 'a') + "\r\n" + std::string(300, 'b') + "\r\n" +
                                std::string(600, 'c') + "\r\n");
  EXPECT_EQ(fs.counts().truncates, 1);
}

struct BlockCase {
  const char* name;
  std::size_t bytes;  // written as lines of 20 bytes and their CR LF
  std::vector<std::size_t> writes_before_close;
  std::vector<std::size_t> writes;
};

class WriteBlockTest : public ChannelTableTest, public ::testing::WithParamInterface<BlockCase> {};

// A full buffer is written only when the next byte comes, and every write
// request is one whole block but the last.
TEST_P(WriteBlockTest, OneWriteRequestPerBlock) {
  const BlockCase& c = GetParam();
  files.Open("OUT.TXT", 1, Mode::kOutput);
  std::string all;
  while (all.size() < c.bytes) {
    std::string line(std::min<std::size_t>(20, c.bytes - all.size() - 2), 'w');
    files.WriteLine(1, line);
    all += line + "\r\n";
  }
  EXPECT_EQ(fs.write_sizes(), c.writes_before_close);
  files.Close(1);
  EXPECT_EQ(fs.write_sizes(), c.writes);
  EXPECT_EQ(Get("OUT.TXT"), all);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WriteBlockTest,
                         ::testing::Values(BlockCase{"Small", 44, {}, {44}},
                                           BlockCase{"ExactlyOneBlock", 512, {}, {512}},
                                           BlockCase{"OneByteMore", 514, {512}, {512, 2}},
                                           BlockCase{
                                               "SeveralBlocks", 1300, {512, 512}, {512, 512, 276}}),
                         CaseName());

// The second write stores only 100 of its 512 bytes: the channel is freed and
// the first block, with what the failing write stored, stays in the file.
TEST_F(ChannelTableTest, DiskFullAtAFlushFreesTheChannel) {
  fs.ShortWrite(2, 100);
  files.Open("OUT.TXT", 1, Mode::kOutput);
  std::string all;
  int error = ErrorOf([&] {
    for (int i = 0; i < 100; ++i) {
      std::string line(18, static_cast<char>('A' + i % 26));
      files.WriteLine(1, line);
      all += line + "\r\n";
    }
  });
  EXPECT_EQ(error, kDiskFull);
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_EQ(Get("OUT.TXT"), all.substr(0, 612));
  files.Open("OUT.TXT", 1, Mode::kOutput);  // the channel is free again
}

TEST_F(ChannelTableTest, DiskFullAtClose) {
  fs.ShortWrite(1, 3);
  files.Open("OUT.TXT", 1, Mode::kOutput);
  files.WriteLine(1, "ABCDEF");
  EXPECT_EQ(ErrorOf([&] { files.Close(1); }), kDiskFull);
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_EQ(Get("OUT.TXT"), "ABC");
}

struct RefusalCase {
  const char* name;
  bool truncate;  // else the write is refused
  int error;
};

class RefusalTest : public ChannelTableTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, FlushPassesTheRefusalOn) {
  const RefusalCase& c = GetParam();
  if (c.truncate) {
    fs.RefuseTruncate(1, c.error);
  } else {
    fs.RefuseWrite(1, c.error);
  }
  files.Open("OUT.TXT", 1, Mode::kOutput);
  files.WriteLine(1, "ABC");
  EXPECT_EQ(ErrorOf([&] { files.Close(1); }), c.error);
  // Unlike a full disk, a refusal keeps the channel and what it holds: the
  // next close writes it.
  EXPECT_TRUE(files.IsOpen(1));
  files.CloseAll();
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_EQ(Get("OUT.TXT"), "ABC\r\n");
}

INSTANTIATE_TEST_SUITE_P(Requests, RefusalTest,
                         ::testing::Values(RefusalCase{"WriteLocked", false, kPermissionDenied},
                                           RefusalCase{"WriteRefused", false, kPathFileAccessError},
                                           RefusalCase{"TruncateLocked", true, kPermissionDenied},
                                           RefusalCase{"TruncateRefused", true,
                                                       kPathFileAccessError}),
                         CaseName());

TEST_F(ChannelTableTest, CloseAllFlushesEveryChannelPastAFailingOne) {
  Put("IN.TXT", "A\r\n");
  files.Open("IN.TXT", 1, Mode::kInput);
  files.Open("FULL.TXT", 2, Mode::kOutput);
  files.Open("OUT.TXT", 3, Mode::kOutput);
  files.WriteLine(2, "LOST");
  files.WriteLine(3, "KEPT");
  fs.ShortWrite(1, 0);
  files.CloseAll();
  for (int channel = 1; channel <= ChannelTable::kChannels; ++channel) {
    EXPECT_FALSE(files.IsOpen(channel));
  }
  EXPECT_EQ(Get("FULL.TXT"), "");
  EXPECT_EQ(Get("OUT.TXT"), "KEPT\r\n");
}

TEST_F(ChannelTableTest, PatternDeleteTakesEveryMatch) {
  Put("TICAREA.DAT", "");
  Put("TICAREA.TXT", "");
  Put("TICAREA", "");
  Put("TICINFO.DAT", "");
  files.DeletePattern("TICAREA.*");
  EXPECT_FALSE(Exists("TICAREA.DAT"));
  EXPECT_FALSE(Exists("TICAREA.TXT"));
  EXPECT_FALSE(Exists("TICAREA"));
  EXPECT_TRUE(Exists("TICINFO.DAT"));
}

struct DeleteCase {
  const char* name;
  std::string pattern;
  int error;
};

// A1.TMP to A3.TMP exist, A2.TMP is open; R.TMP is read-only.
class DeleteErrorTest : public ChannelTableTest, public ::testing::WithParamInterface<DeleteCase> {
 protected:
  void SetUp() override {
    ChannelTableTest::SetUp();
    for (const char* name : {"A1.TMP", "A2.TMP", "A3.TMP", "R.TMP"}) Put(name, "x");
    chmod("R.TMP", 0444);
    files.Open("A2.TMP", 4, Mode::kInput);
  }
};

TEST_P(DeleteErrorTest, Raises) {
  EXPECT_EQ(ErrorOf([&] { files.DeletePattern(GetParam().pattern); }), GetParam().error);
  EXPECT_TRUE(Exists("A2.TMP"));
  EXPECT_TRUE(Exists("R.TMP"));
}

INSTANTIATE_TEST_SUITE_P(Patterns, DeleteErrorTest,
                         ::testing::Values(DeleteCase{"NoMatch", "TICAREA.*", kFileNotFound},
                                           DeleteCase{"OpenFile", "A2.TMP", kFileAlreadyOpen},
                                           DeleteCase{"ReadOnly", "R.*", kPathFileAccessError},
                                           DeleteCase{"EmptyPattern", "", kBadFileNameOrNumber},
                                           DeleteCase{"BrokenPattern", "A|.*", kBadFileName},
                                           DeleteCase{"MissingDrive", "E:*.*", kDeviceUnavailable},
                                           DeleteCase{"MissingDirectory", "NODIR\\*.*",
                                                      kPathNotFound}),
                         CaseName());

TEST_F(ChannelTableTest, DeletionsBeforeAnOpenMatchStay) {
  for (const char* name : {"A1.TMP", "A2.TMP", "A3.TMP"}) Put(name, "x");
  files.Open("A2.TMP", 1, Mode::kOutput);
  EXPECT_EQ(ErrorOf([&] { files.DeletePattern("A?.TMP"); }), kFileAlreadyOpen);
  EXPECT_FALSE(Exists("A1.TMP"));
  EXPECT_TRUE(Exists("A2.TMP"));
  EXPECT_TRUE(Exists("A3.TMP"));
}

TEST_F(ChannelTableTest, FailedDeletionIsPassedOn) {
  Put("A1.TMP", "x");
  fs.RefuseDelete("C:" + fs.CurrentDirectory() + "\\A1.TMP", kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.DeletePattern("A*.*"); }), kFileNotFound);
  EXPECT_TRUE(Exists("A1.TMP"));
}

}  // namespace
}  // namespace tavlorix
