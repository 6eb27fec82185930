#include "platform/posix/staged_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/host_open.h"
#include "testing/case_name.h"
#include "testing/scratch_directory.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;
using Step = StagedReplacement::Step;

const std::string kLastWeek(100000, 'o');

// Three runs of the copy-over and a part of a fourth.
std::string ThisWeek() {
  std::string bytes;
  while (bytes.size() < 220000)
    bytes += "a line of this week's bulletin " + std::to_string(bytes.size()) + "\r\n";
  return bytes;
}

// The hidden files a staged write leaves in dir.
std::vector<std::string> Staged(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(".tavlorix-staged")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Writes this week's bulletin over pub/news.txt in the working directory,
// staged, and is killed where the seam reaches step for the nth time (never
// with nth 0).
void WriteKilledAt(Step step, int nth) {
  int fd = OpenHost(AT_FDCWD, "pub/news.txt", O_WRONLY);
  if (fd < 0) _exit(2);
  auto bulletin = std::make_unique<PosixHostFile>(fd, fs::absolute("pub/news.txt").string());
  bulletin->Prepare(true);
  int reached = 0;
  StagedReplacement::SetStepHook([&](Step at) {
    if (at == step && ++reached == nth) ::raise(SIGKILL);
  });
  std::unique_ptr<HostFile> file = StagedReplacement::Make(std::move(bulletin));
  if (file->InPlaceUnstaged()) _exit(3);
  file->Truncate();
  std::string bytes = ThisWeek();
  if (file->Write(bytes.data(), bytes.size()) != bytes.size()) _exit(4);
  file->Commit();
  _exit(0);
}

struct KillCase {
  const char* name;
  Step step;
  int nth;         // 0: not killed
  bool new_after;  // the next run's start finds this week's bulletin
};

class StagedKillTest : public ::testing::TestWithParam<KillCase> {};

// However the commit of a staged write is cut short, once the next run has
// started the bulletin is last week's (the copy-over had not begun) or this
// week's whole, and nothing staged is left.
TEST_P(StagedKillTest, LeavesLastWeeksOrThisWeeksBulletinAfterTheNextStart) {
  const KillCase& c = GetParam();
  ScratchDirectory dir;  // the working directory, the staging place
  dir.Write("pub/news.txt", kLastWeek);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) WriteKilledAt(c.step, c.nth);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (c.nth == 0) {
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  } else {
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  }
  StagedReplacement::FinishInterrupted();
  std::string bulletin = dir.Read("pub/news.txt");
  EXPECT_TRUE(bulletin == (c.new_after ? ThisWeek() : kLastWeek))
      << bulletin.size() << " bytes: " << bulletin.substr(0, 40);
  EXPECT_EQ(Staged(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Steps, StagedKillTest,
                         ::testing::Values(KillCase{"NotKilled", Step::kCopySynced, 0, true},
                                           KillCase{"CopySynced", Step::kCopySynced, 1, false},
                                           KillCase{"Noted", Step::kNoted, 1, true},
                                           KillCase{"FirstRunCopied", Step::kRunCopied, 1, true},
                                           KillCase{"SecondRunCopied", Step::kRunCopied, 2, true},
                                           KillCase{"LastRunCopied", Step::kRunCopied, 4, true},
                                           KillCase{"BulletinSynced", Step::kBulletinSynced, 1,
                                                    true},
                                           KillCase{"NoteRemoved", Step::kNoteRemoved, 1, true},
                                           KillCase{"CopyRemoved", Step::kCopyRemoved, 1, true}),
                         CaseName());

// A note is acted on only where note and copy are this user's regular
// files: one that is a link is passed over, and what it names is untouched.
TEST(StagedReplacementTest, ANoteThatIsALinkIsNotActedOn) {
  ScratchDirectory dir;
  dir.Write("victim", "untouched");
  struct stat st;
  ASSERT_EQ(::stat("victim", &st), 0);
  dir.Write("elsewhere/note", "tavlorix staged copy\n" + fs::absolute("victim").string() + "\n" +
                                  std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) +
                                  " 4\nend\n");
  dir.Write(".tavlorix-staged-ABCDEF", "evil");
  fs::create_symlink(fs::absolute("elsewhere/note"), ".tavlorix-staged-ABCDEF.note");
  StagedReplacement::FinishInterrupted();
  EXPECT_EQ(dir.Read("victim"), "untouched");
  EXPECT_EQ(Staged(dir.path()),
            (std::vector<std::string>{".tavlorix-staged-ABCDEF", ".tavlorix-staged-ABCDEF.note"}));
}

}  // namespace
}  // namespace tavlorix
