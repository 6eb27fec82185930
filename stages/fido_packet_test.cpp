#include "stages/fido_packet.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/case_name.h"

namespace tavlorix {
namespace {

using std::string_literals::operator""s;

std::uint16_t At16(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

EchomailHeader Header() {
  EchomailHeader header;
  header.area = "ANNOUNCE";
  header.from_address = {2, 5020, 1042, 7};
  header.to_address = {2, 5020, 1, 0};
  header.origin = "Snoopy's BBS";
  header.password = "SECRET";
  header.program = "TAVLORIX 1.0.0";
  return header;
}

struct tm Noon() {
  struct tm local = {};
  local.tm_year = 127;  // 2027
  local.tm_mon = 0;
  local.tm_mday = 4;
  local.tm_hour = 12;
  local.tm_min = 5;
  local.tm_sec = 9;
  return local;
}

// FSC-0039's fields, where a type 2+ reader looks for them.
TEST(EchomailPacketTest, HeaderIsTypeTwoPlus) {
  std::string packet = EchomailPacket(Header(), {"line\r"}, 0x1234abcd, Noon(), 3600);
  EXPECT_EQ(At16(packet, 0x00), 1042);  // origin node
  EXPECT_EQ(At16(packet, 0x02), 1);     // destination node
  EXPECT_EQ(At16(packet, 0x04), 2027);
  EXPECT_EQ(At16(packet, 0x06), 0);  // January
  EXPECT_EQ(At16(packet, 0x08), 4);
  EXPECT_EQ(At16(packet, 0x12), 2);  // packet type
  EXPECT_EQ(At16(packet, 0x14), 5020);
  EXPECT_EQ(At16(packet, 0x16), 5020);
  EXPECT_EQ(packet.substr(0x1A, 8), "SECRET\0\0"s);
  EXPECT_EQ(At16(packet, 0x22), 2);       // zones, as FTS-0001 readers find them
  EXPECT_EQ(At16(packet, 0x28), 0x0100);  // the capability word's copy, swapped
  EXPECT_EQ(At16(packet, 0x2C), 0x0001);  // the capability word
  EXPECT_EQ(At16(packet, 0x2E), 2);
  EXPECT_EQ(At16(packet, 0x30), 2);
  EXPECT_EQ(At16(packet, 0x32), 7);  // origin point
  EXPECT_EQ(At16(packet, 0x34), 0);
  EXPECT_EQ(At16(packet, 0x3A), 2);  // the first packed message
  EXPECT_EQ(packet.substr(packet.size() - 2), "\0\0"s);
}

TEST(EchomailPacketTest, MessageIsEchomailWithKludgesTearAndOrigin) {
  std::string packet =
      EchomailPacket(Header(), {"NEW FILES\rNODEDIFF\r"}, 0x1234abcd, Noon(), -5 * 3600);
  std::string message = packet.substr(0x3A, packet.size() - 0x3A - 2);
  EXPECT_EQ(At16(message, 2), 1042);  // origin node
  EXPECT_EQ(At16(message, 4), 1);     // destination node
  std::string expected_fields =
      "04 Jan 27  12:05:09\0All\0TAVLORIX\0New files this week\0"
      "AREA:ANNOUNCE\r"
      "\x01MSGID: 2:5020/1042.7 1234abcd\r"
      "\x01PID: TAVLORIX 1.0.0\r"
      "\x01TZUTC: -0500\r"
      "\x01"
      "CHRS: CP437 2\r"
      "NEW FILES\rNODEDIFF\r"
      "--- TAVLORIX 1.0.0\r"
      " * Origin: Snoopy's BBS (2:5020/1042.7)\r\0"s;
  EXPECT_EQ(message.substr(14), expected_fields);
}

TEST(EchomailPacketTest, PartsTakeSerialsInTurnAndNumberedSubjects) {
  std::string packet = EchomailPacket(Header(), {"A\r", "B\r", "C\r"}, 0xfffffffe, Noon(), 0);
  EXPECT_NE(packet.find("New files this week (1/3)\0"s), std::string::npos);
  EXPECT_NE(packet.find("New files this week (3/3)\0"s), std::string::npos);
  EXPECT_NE(packet.find("1042.7 fffffffe\r"), std::string::npos);
  EXPECT_NE(packet.find("1042.7 ffffffff\r"), std::string::npos);
  EXPECT_NE(packet.find("1042.7 00000000\r"), std::string::npos);
  EXPECT_NE(packet.find("TZUTC: 0000\r"), std::string::npos);
}

struct SplitCase {
  const char* name;
  std::string bulletin;
  std::size_t split;
  std::vector<std::string> parts;
};

const SplitCase kSplits[] = {
    {"Empty", "", 100, {""}},
    {"FitsWhole", "AB\r\nCD\r\n", 6, {"AB\rCD\r"}},
    {"EndsAtLineEnds", "AB\r\nCD\r\nEF\r\n", 5, {"AB\r", "CD\r", "EF\r"}},
    {"TwoLinesAPart", "AB\r\nCD\r\nEF\r\n", 7, {"AB\rCD\r", "EF\r"}},
    {"LongLineAlone", "AB\r\nLONGER LINE\r\nC\r\n", 5, {"AB\r", "LONGER LINE\r", "C\r"}},
    {"LastLineUnended", "AB\r\nCD", 100, {"AB\rCD\r"}},
    {"LoneLfStaysInItsLine", "A\nB\r\n", 100, {"A\nB\r"}},
    {"NulGoesAsABlank", "A\0B\r\n\0\r\n"s, 100, {"A B\r \r"}},
};

class SplitBulletinTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitBulletinTest, PartsEndAtLineEndsWithinSplit) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(SplitBulletin(c.bulletin, c.split), c.parts);
}

INSTANTIATE_TEST_SUITE_P(Bulletins, SplitBulletinTest, ::testing::ValuesIn(kSplits), CaseName());

TEST(PartSubjectTest, SuffixKeepsTheSubjectWithinItsField) {
  EXPECT_EQ(PartSubject("News", 1, 1), "News");
  EXPECT_EQ(PartSubject("News", 2, 12), "News (2/12)");
  std::string longest(kMaxFidoSubject, 's');
  EXPECT_EQ(PartSubject(longest, 1, 1), longest);
  EXPECT_EQ(PartSubject(longest, 3, 3), std::string(kMaxFidoSubject - 6, 's') + " (3/3)");
}

struct AddressCase {
  const char* name;
  const char* text;
  std::optional<FidoAddress> address;
};

const AddressCase kAddresses[] = {
    {"Node", "2:5020/1042", FidoAddress{2, 5020, 1042, 0}},
    {"Point", "2:5020/1042.7", FidoAddress{2, 5020, 1042, 7}},
    {"Largest", "65535:65535/65535.65535", FidoAddress{65535, 65535, 65535, 65535}},
    {"NoZone", "5020/1042", std::nullopt},
    {"ZoneZero", "0:5020/1042", std::nullopt},
    {"TooLarge", "2:65536/1", std::nullopt},
    {"Domain", "2:5020/1042@fidonet", std::nullopt},
    {"Blank", "2:5020/ 1042", std::nullopt},
    {"EmptyPoint", "2:5020/1042.", std::nullopt},
    {"Sign", "2:+5020/1042", std::nullopt},
};

class FidoAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(FidoAddressTest, ParsesZoneNetNodePoint) {
  const AddressCase& c = GetParam();
  EXPECT_EQ(ParseFidoAddress(c.text), c.address);
  if (c.address) {
    EXPECT_EQ(FormatFidoAddress(*c.address), c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Addresses, FidoAddressTest, ::testing::ValuesIn(kAddresses), CaseName());

}  // namespace
}  // namespace tavlorix
