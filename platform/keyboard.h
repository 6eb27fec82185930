// The keys a run reacts to. Abstract so that tests can script them.
#ifndef TAVLORIX_PLATFORM_KEYBOARD_H_
#define TAVLORIX_PLATFORM_KEYBOARD_H_

namespace tavlorix {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Whether any key may have been recorded since the last Take calls: false
  // only when TakeStop, TakePause and TakePrinterSwitch would all answer
  // none, so that a stop check can pass over them. Consumes nothing.
  virtual bool MayHaveKeys() { return true; }
  // The signal number of a stop request recorded since the last call (SIGINT
  // for Ctrl+C, SIGTERM, SIGHUP), or 0. Clears the record.
  virtual int TakeStop() = 0;
  // Whether Pause was pressed since the last call. Clears the record.
  virtual bool TakePause() = 0;
  // Whether the printer switch was pressed since the last call. Clears it.
  virtual bool TakePrinterSwitch() = 0;
  // Discards the keystrokes waiting on the terminal.
  virtual void DiscardWaiting() = 0;
  // Waits for one keystroke, without echo, and discards it. Returns early when
  // a stop is requested meanwhile, leaving the request recorded; a terminal
  // that goes away meanwhile is recorded as a hang-up (SIGHUP). Returns at
  // once when there is no terminal to read from.
  virtual void WaitKey() = 0;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_KEYBOARD_H_
