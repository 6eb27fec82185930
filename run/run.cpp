#include "run/run.h"

namespace tavlorix {

void Step(Run& run, Place place) {
  run.place = place;
  // The display is updated only here, between two steps, so that it never
  // shows a text area cleared for a message not yet written.
  run.console.Update();
  Keyboard& keyboard = run.keyboard;
  if (!keyboard.MayHaveKeys()) return;
  if (int signal = keyboard.TakeStop()) throw StopRequest{signal};
  if (keyboard.TakePause()) {
    run.console.Flush();
    keyboard.WaitKey();
    // The sysop asked for the stop while the run was held.
    if (int signal = keyboard.TakeStop()) throw StopRequest{signal};
  }
  if (keyboard.TakePrinterSwitch()) run.console.SwitchPrinter();
}

void Increment(std::int16_t& counter) {
  if (counter == INT16_MAX) Raise(kOverflow);
  ++counter;
}

}  // namespace tavlorix
