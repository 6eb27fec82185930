#include "stages/shutdown.h"

namespace tavlorix {
namespace {

constexpr std::uint16_t kUnit = 0x0007;
enum ShutdownStep : std::uint16_t {
  kSetColours = 1,
  kClearTextArea,
  kCloseChannel1,
  kCloseChannel2,
  kCloseChannel3,
  kDeleteAreaFiles,
  kDeleteListingFiles,
  kClosingPause,
  kSetFinalColours,
};

}  // namespace

void Shutdown(Run& run) {
  Step(run, {kUnit, kSetColours});
  run.console.SetColours(7, 0);
  Step(run, {kUnit, kClearTextArea});
  run.console.ClearTextArea();
  ShutdownEmptyRun(run);
}

void ShutdownEmptyRun(Run& run) {
  Step(run, {kUnit, kCloseChannel1});
  run.channels.Close(1);
  Step(run, {kUnit, kCloseChannel2});
  run.channels.Close(2);
  Step(run, {kUnit, kCloseChannel3});
  run.channels.Close(3);
  // These two name families are reserved for the run's temporary files.
  Step(run, {kUnit, kDeleteAreaFiles});
  run.channels.DeletePattern("TICAREA.*");
  Step(run, {kUnit, kDeleteListingFiles});
  run.channels.DeletePattern("TICINFO.*");
  // The pause is a count of stop checks, not a timed wait.
  for (int i = 1; i <= kClosingPauseChecks; ++i) Step(run, {kUnit, kClosingPause});
  Step(run, {kUnit, kSetFinalColours});
  run.console.SetColours(7, 0);
}

}  // namespace tavlorix
