// The end-of-file test, the line read and the field read on the byte
// sequences that decide where lines, fields and files end.
#include <string>
#include <vector>

#include "testing/case_name.h"
#include "testing/channel_table_test.h"

namespace tavlorix {
namespace {

using std::string_literals::operator""s;

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

class LineReadTest : public ChannelTableTest, public ::testing::WithParamInterface<LineCase> {};

// Reads lines while the end-of-file test answers false; after the last one a
// further read must find nothing.
TEST_P(LineReadTest, SplitsTheFileIntoLines) {
  Put("DATA.TXT", GetParam().bytes);
  files.Open("DATA.TXT", 1, Mode::kInput);
  std::vector<std::string> lines;
  while (!files.AtEnd(1)) lines.push_back(files.ReadLine(1));
  EXPECT_EQ(lines, GetParam().lines);
  EXPECT_EQ(ErrorOf([&] { files.ReadLine(1); }), kInputPastEndOfFile);
  EXPECT_TRUE(files.IsOpen(1));
  EXPECT_TRUE(files.AtEnd(1));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, LineReadTest,
    ::testing::Values(
        LineCase{"CrLf", "A\r\nB\r\n", {"A", "B"}},
        LineCase{"LastLineWithoutCr", "A\r\nB", {"A", "B"}},
        LineCase{"CrAlone", "A\rB\r", {"A", "B"}},
        LineCase{"LfAloneIsNoLineEnd", "A\nB\nC", {"A\nB\nC"}},
        LineCase{"LfCrStaysInTheLine", "A\n\rB\r\n", {"A\n\rB"}},
        LineCase{"CrAfterSeveralLfs", "A\n\n\rB\r", {"A\n\n\rB"}},
        LineCase{"OnlyTheCrRightAfterLfStays", "A\n\r\rB", {"A\n\r", "B"}},
        LineCase{"LfAfterLineEndBeginsNextLine", "A\r\n\nB", {"A", "\nB"}},
        LineCase{"CrCrLf", "A\r\r\nB", {"A", "", "B"}}, LineCase{"EmptyLine", "\r\n", {""}},
        LineCase{"CrAtTheEnd", "A\r\n\r", {"A", ""}}, LineCase{"NulDropped", "A\0B\0\r\n"s, {"AB"}},
        LineCase{"CtrlZAfterLastLine", "A\r\nB\r\n\x1A", {"A", "B"}},
        LineCase{"CtrlZEndsTheFile",
                 "A\r\n\x1A"
                 "B\r\n",
                 {"A"}},
        LineCase{"CtrlZInsideALine",
                 "A\x1A"
                 "B\r\n",
                 {"A"}},
        LineCase{"EmptyFile", "", {}}, LineCase{"OnlyCtrlZ", "\x1A", {}},
        LineCase{"OtherBytesKept", " \t\"x\", y \xFF\x80\x01\r\n", {" \t\"x\", y \xFF\x80\x01"}},
        LineCase{"CaseKept", "Area alpha\r\n", {"Area alpha"}}),
    CaseName());

// A byte that ends a run of ordinary bytes is found wherever it stands in a
// long line, and a byte close to one (or with the high bit set) ends nothing.
TEST_F(ChannelTableTest, LineBytesAnywhereInALongLine) {
  struct Kind {
    char byte;
    std::vector<std::string> (*lines)(const std::string& before, const std::string& after);
  };
  const std::vector<Kind> kinds = {
      {'\r',
       [](const std::string& b, const std::string& a) {
         return std::vector{b, a};
       }},
      {'\0', [](const std::string& b, const std::string& a) { return std::vector{b + a}; }},
      {'\x1A',  // an empty file at the very start
       [](const std::string& b, const std::string&) {
         return b.empty() ? std::vector<std::string>{} : std::vector{b};
       }},
  };
  std::vector<Kind> kept;
  for (char near : "\n\x0C\x0E\x19\x1B\x8A\x8D\x9A\x80\xFF"s) {
    kept.push_back({near, nullptr});
  }
  for (std::size_t at = 0; at < 20; ++at) {
    std::string before(at, 'x');
    std::string after = std::string(23 - at, 'y');
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(testing::Message() << "byte " << int(kind.byte) << " at " << at);
      Put("DATA.TXT", before + kind.byte + after + "\r\n");
      files.Open("DATA.TXT", 1, Mode::kInput);
      std::vector<std::string> lines;
      while (!files.AtEnd(1)) lines.push_back(files.ReadLine(1));
      EXPECT_EQ(lines, kind.lines(before, after));
      files.Close(1);
    }
    for (const Kind& kind : kept) {
      SCOPED_TRACE(testing::Message() << "byte " << int(kind.byte) << " at " << at);
      std::string line = before + kind.byte + after;
      Put("DATA.TXT", line + "\r\n");
      files.Open("DATA.TXT", 1, Mode::kInput);
      EXPECT_EQ(files.ReadLine(1), line);
      EXPECT_TRUE(files.AtEnd(1));
      files.Close(1);
    }
  }
}

class AnyLineReadTest : public ChannelTableTest, public ::testing::WithParamInterface<LineCase> {};

// The reader for text that may come with Unix line ends: CR, LF and CR LF each
// end one line; everything else is read as by the line read.
TEST_P(AnyLineReadTest, SplitsAtEveryLineEnd) {
  Put("DATA.TXT", GetParam().bytes);
  files.Open("DATA.TXT", 1, Mode::kInput);
  std::vector<std::string> lines;
  while (!files.AtEnd(1)) lines.push_back(files.ReadAnyLine(1));
  EXPECT_EQ(lines, GetParam().lines);
  EXPECT_EQ(ErrorOf([&] { files.ReadAnyLine(1); }), kInputPastEndOfFile);
}

// The bounded read splits alike, and answers the end instead of raising it.
TEST_P(AnyLineReadTest, TheBoundedReadSplitsAlike) {
  Put("DATA.TXT", GetParam().bytes);
  files.Open("DATA.TXT", 1, Mode::kInput);
  std::vector<std::string> lines;
  std::string line = "kept";
  while (files.ReadLineStart(1, &line, 100)) lines.push_back(line);
  EXPECT_EQ(lines, GetParam().lines);
  EXPECT_EQ(line, lines.empty() ? "kept" : lines.back());
}

INSTANTIATE_TEST_SUITE_P(Bytes, AnyLineReadTest,
                         ::testing::Values(LineCase{"CrLf", "A\r\nB\r\n", {"A", "B"}},
                                           LineCase{"LfAlone", "A\nB\nC", {"A", "B", "C"}},
                                           LineCase{"CrAlone", "A\rB\r", {"A", "B"}},
                                           LineCase{"LfCrIsTwoLineEnds", "A\n\rB", {"A", "", "B"}},
                                           LineCase{"EmptyLfLines", "\n\nA\n", {"", "", "A"}},
                                           LineCase{"Mixed", "A\r\nB\nC\rD", {"A", "B", "C", "D"}},
                                           LineCase{"NulDropped", "A\0B\n"s, {"AB"}},
                                           LineCase{"CtrlZEndsTheFile",
                                                    "A\n\x1A"
                                                    "B\n",
                                                    {"A"}},
                                           LineCase{"EmptyFile", "", {}}),
                         CaseName());

TEST_F(ChannelTableTest, LongerLfLineThanARunHoldsIsIllegal) {
  Put("DATA.TXT", "A\n" + std::string(32767, 'x') + "\n");
  files.Open("DATA.TXT", 1, Mode::kInput);
  EXPECT_EQ(files.ReadAnyLine(1), "A");
  EXPECT_EQ(ErrorOf([&] { files.ReadAnyLine(1); }), kIllegalFunctionCall);
}

// A line far longer than a run can hold keeps its first bytes and costs no
// error; the line after it is read whole.
TEST_F(ChannelTableTest, TheBoundedReadPassesOverTheRestOfALongLine) {
  Put("DATA.TXT", std::string(100000, 'x') + "\0y\r\nNEXT\n"s + std::string(700, 'z'));
  files.Open("DATA.TXT", 1, Mode::kInput);
  std::string line;
  ASSERT_TRUE(files.ReadLineStart(1, &line, 5));
  EXPECT_EQ(line, "xxxxx");
  ASSERT_TRUE(files.ReadLineStart(1, &line, 5));
  EXPECT_EQ(line, "NEXT");
  ASSERT_TRUE(files.ReadLineStart(1, &line, 600));
  EXPECT_EQ(line, std::string(600, 'z'));
  EXPECT_FALSE(files.ReadLineStart(1, &line, 5));
}

// The offset counts what the reads consumed, across the 512-byte refills.
TEST_F(ChannelTableTest, OffsetCountsTheBytesConsumed) {
  std::string first(600, 'a');
  Put("DATA.TXT", first + "\r\nB,C\r\n");
  files.Open("DATA.TXT", 1, Mode::kInput);
  EXPECT_EQ(files.Offset(1), 0u);
  files.ReadLine(1);
  EXPECT_EQ(files.Offset(1), 602u);
  files.ReadField(1);
  EXPECT_EQ(files.Offset(1), 604u);
  EXPECT_FALSE(files.AtEnd(1));
  EXPECT_EQ(files.Offset(1), 604u);
  files.ReadField(1);
  EXPECT_EQ(files.Offset(1), 607u);
}

struct FieldCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> fields;  // all the file holds; one more read raises 62
};

class FieldReadTest : public ChannelTableTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldReadTest, SplitsTheFileIntoFields) {
  Put("DATA.TXT", GetParam().bytes);
  files.Open("DATA.TXT", 1, Mode::kInput);
  std::vector<std::string> fields;
  for (std::size_t i = 0; i < GetParam().fields.size(); ++i) fields.push_back(files.ReadField(1));
  EXPECT_EQ(fields, GetParam().fields);
  EXPECT_EQ(ErrorOf([&] { files.ReadField(1); }), kInputPastEndOfFile);
  EXPECT_TRUE(files.AtEnd(1));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, FieldReadTest,
    ::testing::Values(
        FieldCase{"BlanksAroundAndQuotedComma", "  AB  , \"C, D\" ,E\r\n", {"AB", "C, D", "E"}},
        FieldCase{"EmptyFieldBeforeLineEnd", "A,B,\r\nC", {"A", "B", "", "C"}},
        FieldCase{"RecordsRunAcrossLines", "A,B,C,D\r\nE,F\r\n", {"A", "B", "C", "D", "E", "F"}},
        FieldCase{"LineEndEndsAField", "A,B\r\nC\r\n", {"A", "B", "C"}},
        FieldCase{"BytesAfterClosingQuote", "\"AB\"CD,E", {"AB", "CD", "E"}},
        FieldCase{"QuotedWithoutClosingQuote", "\"A\r\nB,C\r\n", {"A\r\nB,C\r\n"}},
        FieldCase{"TwoQuotes", "\"\"", {""}},
        FieldCase{"BlanksInsideQuotesStay", "\" X \"", {" X "}},
        FieldCase{"TabBeforeQuote", "\t\"X,Y\"", {"X", "Y\""}},
        FieldCase{"EmptyLine", "\r\nA", {"", "A"}},
        FieldCase{"CrAloneEndsAField", "A\r\rB", {"A", "", "B"}},
        FieldCase{"LfCrDropped", "A\n\rB,C", {"AB", "C"}},
        FieldCase{"CrAfterSeveralLfsDropped", "A\n\n\rB", {"AB"}},
        FieldCase{"OnlyTheCrRightAfterLfDropped", "A\n\r\rB", {"A", "B"}},
        FieldCase{"NulDropped", "A\0B,\"C\0D\"\r\n"s, {"AB", "CD"}},
        FieldCase{"LeadingTabsAndTrailingBlanks", " \tX \t ,Y", {"X \t", "Y"}},
        FieldCase{"OnlyTabsAndBlanks", "\t \t ,Y", {"", "Y"}},
        FieldCase{"QuotedThenBlanksThenCrLf", "\"X\"  \r\nY", {"X", "Y"}},
        FieldCase{"QuotedThenCrAlone", "\"X\"\rY", {"X", "Y"}},
        FieldCase{"QuotedThenBlanksAtEnd", "\"X\"  ", {"X"}},
        FieldCase{"QuoteInsideUnquotedField", "A\"B\",C", {"A\"B\"", "C"}},
        FieldCase{"CtrlZEndsAField", "A\x1A,B", {"A"}},
        FieldCase{"CtrlZEndsAQuotedField",
                  "\"A\x1A"
                  "B\"",
                  {"A"}},
        FieldCase{"CaseKept",
                  "Area alpha,Alpha files,alpha.blk\r\n",
                  {"Area alpha", "Alpha files", "alpha.blk"}},
        FieldCase{"EmptyFile", "", {}}),
    CaseName());

// The bytes that end an unquoted field (comma, line end) and a quoted one
// (closing quote) are found wherever they stand in a long field, and bytes
// close to them, or with the high bit set, are taken into the field.
TEST_F(ChannelTableTest, FieldBytesAnywhereInALongField) {
  const std::string near = "+-!#\x0C\x1B\xAC\xA2\x80\xFF"s;
  for (std::size_t at = 0; at < 20; ++at) {
    SCOPED_TRACE(testing::Message() << "at " << at);
    std::string before(at, 'x');
    std::string after(23 - at, 'y');
    Put("DATA.TXT", before + "," + after + "\r\n\"" + before + "\",\"" + after + "\r\n,\"\r\n");
    files.Open("DATA.TXT", 1, Mode::kInput);
    std::vector<std::string> fields;
    while (!files.AtEnd(1)) fields.push_back(files.ReadField(1));
    EXPECT_EQ(fields, (std::vector{before, after, before, after + "\r\n,"}));
    files.Close(1);
    for (char c : near) {
      SCOPED_TRACE(testing::Message() << "byte " << int(c));
      std::string field = before + c + after;
      Put("DATA.TXT", field + ",\"" + field + "\"\r\n");
      files.Open("DATA.TXT", 1, Mode::kInput);
      EXPECT_EQ(files.ReadField(1), field);
      EXPECT_EQ(files.ReadField(1), field);
      EXPECT_TRUE(files.AtEnd(1));
      files.Close(1);
    }
  }
}

// How much of each field comes before the first line end the read met
// inside it: where a line that ends in LF runs on, or a quote runs past CR.
TEST_F(ChannelTableTest, FieldReadTellsWhereTheFirstLineEndInsideItWas) {
  Put("DATA.TXT", "AB\nCD,\" X\nY\r\n\"\r\n  \nLEAD, V1\n\rPW,\"Q\r\nR\",PLAIN\r\n"s);
  files.Open("DATA.TXT", 1, Mode::kInput);
  std::vector<std::pair<std::string, std::size_t>> fields;
  std::string field;
  std::size_t unbroken = 99;
  while (!files.AtEnd(1)) {
    files.ReadField(1, &field, &unbroken);
    fields.push_back({field, unbroken});
  }
  EXPECT_EQ(
      fields,
      (std::vector<std::pair<std::string, std::size_t>>{
          {"ABCD", 2}, {" X\nY\r\n", 2}, {"LEAD", 0}, {"V1PW", 2}, {"Q\r\nR", 1}, {"PLAIN", 5}}));
}

// A text in memory reads as a file of those bytes: each field with where its
// read began.
TEST(FieldsOfTest, ReadsATextAsAFileOfItsBytes) {
  std::vector<TextField> fields = FieldsOf("A, \"B\r\nC\"\r\nDE\nF\r\n  ");
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].text, "A");
  EXPECT_EQ(fields[1].text, "B\r\nC");
  EXPECT_EQ(fields[1].start, 2u);
  EXPECT_EQ(fields[1].unbroken, 1u);
  EXPECT_EQ(fields[2].text, "DEF");
  EXPECT_EQ(fields[2].start, 11u);
  EXPECT_EQ(fields[2].unbroken, 2u);
}

// A read into a string that held a longer value gives the new value alone.
TEST_F(ChannelTableTest, ReadsIntoAReusedStringGiveTheNewValueAlone) {
  Put("DATA.TXT", "A LONGER FIRST LINE, OF SOME LENGTH\r\nB\r\n  C  ,\"\"\r\n");
  files.Open("DATA.TXT", 1, Mode::kInput);
  std::string value;
  files.ReadLine(1, &value);
  EXPECT_EQ(value, "A LONGER FIRST LINE, OF SOME LENGTH");
  files.ReadLine(1, &value);
  EXPECT_EQ(value, "B");
  files.ReadField(1, &value);
  EXPECT_EQ(value, "C");
  files.ReadField(1, &value);
  EXPECT_EQ(value, "");
  EXPECT_TRUE(files.AtEnd(1));
}

TEST_F(ChannelTableTest, FieldReadOfOnlyBlanksRaises62AfterTheEndTestAnsweredFalse) {
  Put("DATA.TXT", "A,   ");
  files.Open("DATA.TXT", 1, Mode::kInput);
  EXPECT_EQ(files.ReadField(1), "A");
  EXPECT_FALSE(files.AtEnd(1));
  EXPECT_EQ(ErrorOf([&] { files.ReadField(1); }), kInputPastEndOfFile);
  EXPECT_TRUE(files.AtEnd(1));
}

TEST_F(ChannelTableTest, EndTestConsumesNothing) {
  Put("DATA.TXT", "AB");
  files.Open("DATA.TXT", 1, Mode::kInput);
  EXPECT_FALSE(files.AtEnd(1));
  EXPECT_FALSE(files.AtEnd(1));
  EXPECT_EQ(files.ReadLine(1), "AB");
  EXPECT_TRUE(files.AtEnd(1));
}

TEST_F(ChannelTableTest, BytesAfterCtrlZAreNeverRead) {
  Put("DATA.TXT",
      "A\x1A"
      "B\r\n");
  files.Open("DATA.TXT", 1, Mode::kInput);
  EXPECT_EQ(files.ReadLine(1), "A");
  EXPECT_TRUE(files.AtEnd(1));
  EXPECT_EQ(ErrorOf([&] { files.ReadField(1); }), kInputPastEndOfFile);
  EXPECT_EQ(ErrorOf([&] { files.ReadLine(1); }), kInputPastEndOfFile);
}

// Lines of every length from 0 to 1100 bytes, so that line ends, the LF after
// a CR and the put-back byte after a lone CR fall on every place of a block.
TEST_F(ChannelTableTest, LinesAcrossBlockBoundaries) {
  std::string bytes;
  std::vector<std::string> written;
  for (int length = 0; length <= 1100; length += 7) {
    std::string line(static_cast<std::size_t>(length), static_cast<char>('A' + length % 26));
    written.push_back(line);
    bytes += line + (length % 2 == 0 ? "\r\n" : "\r");
  }
  Put("DATA.TXT", bytes);
  files.Open("DATA.TXT", 1, Mode::kInput);
  std::vector<std::string> lines;
  while (!files.AtEnd(1)) lines.push_back(files.ReadLine(1));
  EXPECT_EQ(lines, written);
}

struct BoundaryCase {
  const char* name;
  std::size_t at;  // the place of the byte sequence in the file
  std::string sequence;
  std::vector<std::string> after;  // what the line reads give from there
};

class BoundaryTest : public ChannelTableTest, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(BoundaryTest, SequenceAtTheEndOfABlock) {
  Put("DATA.TXT", std::string(GetParam().at, 'x') + GetParam().sequence);
  files.Open("DATA.TXT", 1, Mode::kInput);
  std::vector<std::string> lines;
  while (!files.AtEnd(1)) lines.push_back(files.ReadLine(1));
  std::vector<std::string> expected = GetParam().after;
  expected.front().insert(0, std::string(GetParam().at, 'x'));
  EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, BoundaryTest,
    ::testing::Values(BoundaryCase{"CrLfSplit", 511, "\r\nB", {"", "B"}},
                      BoundaryCase{"LoneCrBeforeBoundary", 511, "\rB", {"", "B"}},
                      BoundaryCase{"LfCrSplit", 511, "\n\rB\r", {"\n\rB"}},
                      BoundaryCase{"CtrlZFirstOfBlock",
                                   512,
                                   "\x1A"
                                   "B",
                                   {""}},
                      BoundaryCase{"ExactlyOneBlock", 510, "\r\n", {""}},
                      BoundaryCase{"CrLfAtSecondBoundary", 1023, "\r\nC", {"", "C"}}),
    CaseName());

// The host is asked for one block per 512 bytes, plus the one refill that
// finds the end.
TEST_F(ChannelTableTest, OneReadRequestPerBlock) {
  std::string bytes;
  while (bytes.size() < 1300) bytes += "0123456789ABCDEFGHIJ\r\n";
  bytes.resize(1300);
  Put("DATA.TXT", bytes);
  files.Open("DATA.TXT", 1, Mode::kInput);
  EXPECT_EQ(fs.counts().reads, 0);
  EXPECT_FALSE(files.AtEnd(1));
  EXPECT_EQ(fs.counts().reads, 1);
  EXPECT_FALSE(files.AtEnd(1));
  EXPECT_EQ(files.ReadLine(1), "0123456789ABCDEFGHIJ");
  EXPECT_EQ(fs.counts().reads, 1);
  while (!files.AtEnd(1)) files.ReadLine(1);
  EXPECT_EQ(fs.counts().reads, 4);
  EXPECT_TRUE(files.AtEnd(1));
  EXPECT_EQ(fs.counts().reads, 4);
}

struct LimitCase {
  const char* name;
  std::string head;  // before the run of x bytes
  std::size_t length;
  std::string tail;  // after it, before the line end
  bool field;
  int error;
};

class LengthLimitTest : public ChannelTableTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LengthLimitTest, LongestLineOrField) {
  const LimitCase& c = GetParam();
  Put("DATA.TXT", c.head + std::string(c.length, 'x') + c.tail + "\r\nNEXT\r\n");
  files.Open("DATA.TXT", 1, Mode::kInput);
  std::string value;
  int error = ErrorOf([&] { value = c.field ? files.ReadField(1) : files.ReadLine(1); });
  EXPECT_EQ(error, c.error);
  if (c.error == 0) {
    EXPECT_EQ(value.size(), c.length);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, LengthLimitTest,
    ::testing::Values(LimitCase{"Line32766", "", 32766, "", false, 0},
                      LimitCase{"Line32767", "", 32767, "", false, kIllegalFunctionCall},
                      LimitCase{"NulNotCounted", "\0\0"s, 32766, "", false, 0},
                      LimitCase{"Field32766", "", 32766, "", true, 0},
                      LimitCase{"Field32767", "", 32767, "", true, kIllegalFunctionCall},
                      LimitCase{"QuotedField32765", "\"", 32765, "\"", true, 0},
                      LimitCase{"QuotedField32766", "\"", 32766, "\"", true, kIllegalFunctionCall},
                      LimitCase{"LeadingBlanksNotCounted", "   ", 32766, "", true, 0}),
    CaseName());

// A file that never ends and holds no CR: the line read must give up at the
// limit instead of taking the whole file into memory.
class EndlessFile : public HostFile {
 public:
  explicit EndlessFile(int* reads) : reads_(reads) {}
  std::size_t Read(char* buffer, std::size_t n) override {
    ++*reads_;
    std::fill(buffer, buffer + n, 'x');
    return n;
  }
  std::size_t Write(const char*, std::size_t n) override { return n; }
  void Truncate() override {}

 private:
  int* reads_;
};

class EndlessFileSystem : public FileSystem {
 public:
  std::string CurrentDirectory() override { return "\\"; }
  std::unique_ptr<HostFile> OpenInput(const FullName&) override {
    return std::make_unique<EndlessFile>(&reads);
  }
  std::unique_ptr<HostFile> OpenOutput(const FullName&) override {
    return std::make_unique<EndlessFile>(&reads);
  }
  std::unique_ptr<HostFile> OpenReplacement(const FullName&) override {
    return std::make_unique<EndlessFile>(&reads);
  }
  std::vector<FullName> Match(const FullName&) override { return {}; }
  void Delete(const FullName&) override {}
  std::vector<DirEntry> List(const FullName&) override { return {}; }
  bool IsDirectory(const FullName&) override { return false; }
  std::uint64_t FreeBytes() override { return 0; }

  int reads = 0;
};

TEST(EndlessLineTest, ReadStopsAtTheLimit) {
  EndlessFileSystem endless;
  ChannelTable files(endless);
  files.Open("BIG.TXT", 1, Mode::kInput);
  EXPECT_EQ(ErrorOf([&] { files.ReadLine(1); }), kIllegalFunctionCall);
  EXPECT_EQ(endless.reads, 64);  // 32767 bytes lie in the first 64 blocks
  EXPECT_EQ(ErrorOf([&] { files.ReadField(1); }), kIllegalFunctionCall);
  EXPECT_LE(endless.reads, 128);
}

}  // namespace
}  // namespace tavlorix
