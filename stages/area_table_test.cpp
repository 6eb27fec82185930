#include "stages/area_table.h"

#include <ostream>

#include "common/text.h"
#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "testing/memory_file_system.h"

namespace tavlorix {
namespace {

// How a search ends when the table is read afresh from its first record.
struct Ending {
  std::size_t records = 0;  // records read whole
  std::string heading;      // of the match; empty without one
  int error = 0;
  AreaTable::Read failed_read = AreaTable::kEndTest;
  bool operator==(const Ending&) const = default;
};

void PrintTo(const Ending& e, std::ostream* out) {
  *out << "{records " << e.records << ", heading \"" << e.heading << "\", error " << e.error
       << " at read " << e.failed_read << "}";
}

// The search as the table was first searched: opened for every item and read
// record by record until a key matches, the table ends or a read fails.
Ending ReadAfresh(FileSystem& fs, const std::string& item) {
  ChannelTable files(fs);
  files.Open("TAVLORIX.DAT", 3, Mode::kInput);
  Ending ending;
  AreaTable::Read read = AreaTable::kEndTest;
  try {
    while (!files.AtEnd(3)) {
      read = AreaTable::kKey;
      std::string key = Upper(files.ReadField(3));
      read = AreaTable::kHeading;
      std::string heading = Upper(files.ReadField(3));
      read = AreaTable::kBlock;
      files.ReadField(3);
      read = AreaTable::kEndTest;
      ++ending.records;
      if (key == item) {
        ending.heading = heading;
        break;
      }
    }
  } catch (const Error& error) {
    ending.error = error.number();
    ending.failed_read = read;
  }
  files.CloseAll();
  return ending;
}

Ending FromCache(AreaTable& table, const std::string& item) {
  AreaTable::Search found = table.Find(item);
  Ending ending;
  ending.records = found.records;
  if (found.match) ending.heading = found.match->heading;
  if (found.failure) {
    ending.error = found.failure->number();
    ending.failed_read = found.failed_read;
  }
  return ending;
}

struct TableCase {
  const char* name;
  std::string table;
};

class AreaTableTest : public ::testing::TestWithParam<TableCase> {};

// Items in an order that makes the cache answer from what earlier searches
// read, from what it must still read, and past the end.
const std::vector<std::string> kItems = {"B", "A", "ZZ", "B", "C", "", "D", "A", "NONE", "C"};

TEST_P(AreaTableTest, AnswersEveryItemAsReadingAfresh) {
  MemoryFileSystem fs;
  fs.Write("TAVLORIX.DAT", GetParam().table);
  AreaTable table(fs);
  for (const std::string& item : kItems) {
    EXPECT_EQ(FromCache(table, item), ReadAfresh(fs, item)) << "item \"" << item << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, AreaTableTest,
    ::testing::Values(TableCase{"Clean", "A,a1,A.BLK\r\nB,b1,B.BLK\r\nC,c1,C.BLK\r\n"},
                      TableCase{"DuplicateKeysFirstWins", "b,first,X\r\nA,a,Y\r\nB,second,Z\r\n"},
                      TableCase{"EmptyTable", ""},
                      TableCase{"CtrlZAfterLastRecord",
                                "A,a,X\r\n\x1A"
                                "B,b,Y\r\n"},
                      TableCase{"ExtraEmptyLine", "A,a,X\r\nB,b,Y\r\n\r\n"},
                      TableCase{"LoneBlankAtTheEnd", "A,a,X\r\n "},
                      TableCase{"ShortLastRecord", "A,a,X\r\nC,c\r\n"},
                      TableCase{"EmptyKeyRecord", ",empty,E\r\nA,a,X\r\n"},
                      TableCase{"RecordsShifted", "A,a,X,B\r\nb,Y\r\nC,c,Z\r\n"},
                      TableCase{"QuotedFieldRunsToTheEnd", "A,\"open heading\r\nB,b,Y\r\n"},
                      TableCase{"FieldTooLong",
                                "A,a,X\r\n" + std::string(40000, 'K') + ",k,Y\r\n"}),
    CaseName());

// Enough records to grow the key index many times and to fill more than one
// block of stored fields; keys repeat, so later records must not displace the
// first one of their key.
TEST(AreaTableLargeTest, AnswersAsReadingAfresh) {
  std::string text;
  for (int i = 0; i < 1000; ++i) {
    std::size_t heading = i % 25 == 0 ? 30000 : 8;
    text += "k" + std::to_string(i % 700) + "," + std::string(heading, 'h') + std::to_string(i) +
            ",B" + std::to_string(i) + "\r\n";
  }
  MemoryFileSystem fs;
  fs.Write("TAVLORIX.DAT", text);
  AreaTable table(fs);
  for (const std::string item :
       {"K650", "K5", "K699", "K250", "K0", "NONE", "K5", "K299", "K650", "K999"}) {
    EXPECT_EQ(FromCache(table, item), ReadAfresh(fs, item)) << "item \"" << item << "\"";
  }
}

}  // namespace
}  // namespace tavlorix
