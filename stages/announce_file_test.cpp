#include "stages/announce_file.h"

#include <string>

#include "gtest/gtest.h"
#include "testing/case_name.h"

namespace tavlorix {
namespace {

constexpr const char* kComplete =
    "; the weekly bulletin, for the tosser\n"
    "Area ANNOUNCE\n"
    "address 2:5020/1042\n"
    "DESTINATION 2:5020/1\n"
    "From   Snoopy Tavlorix  \n"
    "To\tAll callers\n"
    "Subject New files, this week\n"
    "Origin Snoopy's BBS, Berlin\n"
    "Password SeCrEt\n"
    "   ; a comment after blanks\n"
    "\n"
    "Directory /var/spool/ftn/in\n"
    "Split 4000\n";

TEST(AnnounceFileTest, TakesEveryKeywordAsWritten) {
  ParsedAnnouncement parsed = ParseAnnounceFile(kComplete);
  ASSERT_FALSE(parsed.error) << parsed.error->cause;
  const Announcement& a = parsed.announcement;
  EXPECT_EQ(a.header.area, "ANNOUNCE");
  EXPECT_EQ(a.header.from_address, (FidoAddress{2, 5020, 1042, 0}));
  EXPECT_EQ(a.header.to_address, (FidoAddress{2, 5020, 1, 0}));
  EXPECT_EQ(a.header.from, "Snoopy Tavlorix");
  EXPECT_EQ(a.header.to, "All callers");
  EXPECT_EQ(a.header.subject, "New files, this week");
  EXPECT_EQ(a.header.origin, "Snoopy's BBS, Berlin");
  EXPECT_TRUE(a.origin_given);
  EXPECT_EQ(a.header.password, "SeCrEt");
  EXPECT_EQ(a.directory, "/var/spool/ftn/in");
  EXPECT_EQ(a.directory_line, 12);
  EXPECT_EQ(a.split, 4000u);
}

TEST(AnnounceFileTest, DefaultsForWhatIsLeftOut) {
  ParsedAnnouncement parsed = ParseAnnounceFile("Area A\r\nAddress 1:2/3.4\r\nDirectory in\r\n");
  ASSERT_FALSE(parsed.error) << parsed.error->cause;
  const Announcement& a = parsed.announcement;
  EXPECT_EQ(a.header.to_address, a.header.from_address);
  EXPECT_EQ(a.header.from, "TAVLORIX");
  EXPECT_EQ(a.header.to, "All");
  EXPECT_EQ(a.header.subject, "New files this week");
  EXPECT_FALSE(a.origin_given);
  EXPECT_EQ(a.header.password, "");
  EXPECT_EQ(a.split, 16000u);
}

struct BadFile {
  const char* name;
  std::string text;
  long line;
  const char* cause;  // the beginning of the cause
};

const std::string kRequired = "Area A\nAddress 2:5020/1042\nDirectory in\n";

const BadFile kBadFiles[] = {
    {"Empty", "", 0, "no Area line"},
    {"NoArea", "Address 2:5020/1042\nDirectory in\n", 0, "no Area line"},
    {"NoAddress", "Area A\nDirectory in\n", 0, "no Address line"},
    {"NoDirectory", "Area A\nAddress 2:5020/1042\n", 0, "no Directory line"},
    {"UnknownKey", kRequired + "Aera B\n", 4, "unknown keyword 'Aera'"},
    {"BadAddress", "Area A\nAddress 2:5020\nDirectory in\n", 2, "bad address '2:5020'"},
    {"BadDestination", kRequired + "; next\nDestination 2:x/1\n", 5, "bad address '2:x/1'"},
    {"PasswordTooLong", kRequired + "Password NINECHARS\n", 4,
     "the packet password is 9 bytes long"},
    {"KeyTwice", kRequired + "area B\n", 4, "the keyword area was given on line 1 already"},
    {"KeyWithoutValue", "Area A\nAddress\n", 2, "Address without a value"},
    {"AreaWithBlank", "Area MY AREA\n", 1, "the area tag 'MY AREA' holds a blank"},
    {"FromTooLong", kRequired + "From " + std::string(36, 'f') + "\n", 4, "From is 36 bytes long"},
    {"SubjectTooLong", kRequired + "Subject " + std::string(72, 's') + "\n", 4,
     "Subject is 72 bytes long"},
    {"SplitNotANumber", kRequired + "Split 16k\n", 4, "bad Split '16k'"},
    {"SplitTooSmall", kRequired + "Split 99\n", 4, "bad Split '99'"},
    {"ControlByte", "Area A\x01\n", 1, "a control byte in the line"},
    {"OriginTooLong", "Origin " + std::string(60, 'o') + "\n" + kRequired, 1,
     "the origin line would be 85 bytes long"},
};

class BadAnnounceFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadAnnounceFileTest, NamesTheLineAndTheCause) {
  const BadFile& c = GetParam();
  ParsedAnnouncement parsed = ParseAnnounceFile(c.text);
  ASSERT_TRUE(parsed.error);
  EXPECT_EQ(parsed.error->line, c.line);
  EXPECT_EQ(parsed.error->cause.rfind(c.cause, 0), 0u) << parsed.error->cause;
}

INSTANTIATE_TEST_SUITE_P(Files, BadAnnounceFileTest, ::testing::ValuesIn(kBadFiles), CaseName());

TEST(AnnounceFileMessageTest, FileAndLine) {
  EXPECT_EQ(AnnounceFileMessage("ann.cfg", {3, "unknown keyword 'X'"}),
            "ann.cfg:3: unknown keyword 'X'");
  EXPECT_EQ(AnnounceFileMessage("ann.cfg", {0, "no Area line"}), "ann.cfg: no Area line");
}

}  // namespace
}  // namespace tavlorix
