/*
 * Turns a thrown Error into a return value; exceptions of other types pass through both functions
 * to the caller.
 */
#include "testing/error_of.h"

namespace tavlorix {

std::optional<Error> CaughtError(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error;
  }
  return std::nullopt;
}

int ErrorOf(const std::function<void()>& action) {
  std::optional<Error> error = CaughtError(action);
  return error ? error->number() : 0;
}

}  // namespace tavlorix
