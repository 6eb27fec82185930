// The command interpreter that captures the inbound listing.
#ifndef TAVLORIX_PLATFORM_INTERPRETER_H_
#define TAVLORIX_PLATFORM_INTERPRETER_H_

#include <string_view>

namespace tavlorix {

class Interpreter {
 public:
  virtual ~Interpreter() = default;
  // Carries out command (the text after "/C ") and returns when it has ended.
  // Raises 5, "Illegal function call", or 7, "Out of memory", when the
  // interpreter cannot be started. Its own success is not looked at.
  virtual void Run(std::string_view command) = 0;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_INTERPRETER_H_
