// What a call raises, for the tests' assertions on numbered errors.
#ifndef TAVLORIX_TESTING_ERROR_OF_H_
#define TAVLORIX_TESTING_ERROR_OF_H_

#include <functional>
#include <optional>

#include "common/error.h"

namespace tavlorix {

// The error that action raises, or none.
std::optional<Error> CaughtError(const std::function<void()>& action);

// Its number, 0 when action raises none.
int ErrorOf(const std::function<void()>& action);

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_ERROR_OF_H_
