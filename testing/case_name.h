// Parameterised tests whose case structs have a `name`: gtest names each case
// by it and prints it wherever it shows the parameter.
#ifndef TAVLORIX_TESTING_CASE_NAME_H_
#define TAVLORIX_TESTING_CASE_NAME_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace tavlorix {

struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

namespace {

// Case structs live in each test file's unnamed namespace, where gtest looks
// for their PrintTo; this header opens that same namespace. Asking for a
// `name` makes this one preferred to gtest's byte dump.
template <typename Case>
requires requires(const Case& c) {
  std::string_view(c.name);
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace
}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_CASE_NAME_H_
