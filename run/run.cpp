#include "run/run.h"

namespace tavlorix {

void TakeKeys(Run& run) {
  Keyboard& keyboard = run.keyboard;
  if (int signal = keyboard.TakeStop()) throw StopRequest{signal};
  if (keyboard.TakePause()) {
    run.console.Flush();
    keyboard.WaitKey();
    // The sysop asked for the stop while the run was held.
    if (int signal = keyboard.TakeStop()) throw StopRequest{signal};
  }
  if (keyboard.TakePrinterSwitch()) run.console.SwitchPrinter();
}

void ExpandRead(Run& run, int channel, std::string* line) {
  if (!run.dates || line->find('@') == std::string::npos) return;
  *line = Expand(*line, *run.dates);
  if (line->size() > ChannelTable::kLongestLine) {
    run.channels.RaiseLongLine(channel,
                               "the line runs past 32766 bytes once --expand puts in its dates");
  }
}

void Increment(std::int16_t& counter) {
  if (counter == INT16_MAX) Raise(kOverflow);
  ++counter;
}

}  // namespace tavlorix
