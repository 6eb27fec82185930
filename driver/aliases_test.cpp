// Names that reach their entries only through generated aliases, and the
// advice that gives such an entry a name of its own.
#include "driver/aliases.h"

#include <filesystem>

#include "gtest/gtest.h"
#include "platform/posix/posix_file_system.h"
#include "testing/scratch_directory.h"

namespace tavlorix {
namespace {

// The working directory is the scratch directory.
TEST(AliasTest, NamesTheEntryReachedAndALinkNameNoEntryHas) {
  ScratchDirectory dir;
  dir.MakeDirectory("fidonet-ticweek");
  dir.MakeDirectory("FIDONETT");  // the first name a link would get
  dir.Write("blocks/it's newer.blk", "x\r\n");
  PosixFileSystem fs;
  std::optional<std::string> inbound = AliasWarning(fs, "fidone~1", "here");
  ASSERT_TRUE(inbound);
  EXPECT_EQ(*inbound,
            "reaches fidonet-ticweek only through FIDONE~1, the alias that DOS makes of that long "
            "host name, and a new long name in its directory can move the alias to another "
            "entry: give it a name of its own (ln -s 'fidonet-ticweek' FIDONET1, then write "
            "FIDONET1 here), or rename it to a name of at most 8 bytes and 3 after the dot");
  std::optional<std::string> block = AliasWarning(fs, "blocks\\IT'SNE~1.BLK", "there");
  ASSERT_TRUE(block);
  EXPECT_NE(block->find("(ln -s 'it'\\''s newer.blk' blocks/ITSNEWER.BLK, then write "
                        "blocks\\ITSNEWER.BLK there)"),
            std::string::npos)
      << *block;
  // Names of their own, and names that reach nothing.
  EXPECT_FALSE(AliasWarning(fs, "FIDONETT", "here"));
  EXPECT_FALSE(AliasWarning(fs, "FIDONE~2", "here"));
  EXPECT_FALSE(AliasWarning(fs, "", "here"));
}

}  // namespace
}  // namespace tavlorix
