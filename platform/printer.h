// The printer copy of the console output.
#ifndef TAVLORIX_PLATFORM_PRINTER_H_
#define TAVLORIX_PLATFORM_PRINTER_H_

#include <string_view>

namespace tavlorix {

class Printer {
 public:
  virtual ~Printer() = default;
  // Switched on: every later Write goes to the printer. Switched off: the copy
  // so far is handed over to be printed.
  virtual void Switch(bool on) = 0;
  virtual void Write(std::string_view bytes) = 0;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_PRINTER_H_
