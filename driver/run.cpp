#include "driver/run.h"

namespace tavlorix {

void Step(Run& run, Place place) {
  run.place = place;
  Keyboard& keyboard = run.host.keyboard();
  if (int signal = keyboard.TakeStop()) throw StopRequest{signal};
  if (keyboard.TakePause()) {
    run.console.Flush();
    keyboard.WaitKey();
    keyboard.TakeStop();  // a stop during the hold only ends the hold
  }
  if (keyboard.TakePrinterSwitch()) run.console.SwitchPrinter();
}

void Increment(std::int16_t& counter) {
  if (counter == INT16_MAX) Raise(kOverflow);
  ++counter;
}

}  // namespace tavlorix
