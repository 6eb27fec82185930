// The ctest labels of the tests. A label names what a special run of the
// tests takes (README "The tests"): tools/tsan.sh runs the tests labelled
// `threads` under ThreadSanitizer, tools/equivalence.sh those labelled
// `rationed` in a build without sanitizers. Each run picks its tests by label
// alone, so a test keeps its runs whatever it is called and wherever it moves.
//
// Every test of a source file carries the labels that the file declares once,
// at its top level:
//     TAVLORIX_TEST_LABELS("threads");
// A case of a parameterised test carries, besides, the labels of its case
// struct (a `labels` member beside its `name`, see testing/case_name.h) once
// the file declares the table of its cases:
//     TAVLORIX_CASE_LABELS(kConditions);
// The test programs write the labels for ctest when they are built
// (testing/test_main.cpp); a case label that meets no test fails the build.
#ifndef TAVLORIX_TESTING_TEST_LABELS_H_
#define TAVLORIX_TESTING_TEST_LABELS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace tavlorix {

using TestLabels = std::vector<std::string>;

bool LabelFile(const char* file, const TestLabels& labels);
bool LabelCase(const char* file, const char* name, const TestLabels& labels);

template <typename Case, std::size_t N>
bool LabelCases(const char* file, const Case (&cases)[N]) {
  for (const Case& c : cases) LabelCase(file, c.name, c.labels);
  return true;
}

}  // namespace tavlorix

#define TAVLORIX_TEST_LABELS(...)                            \
  [[maybe_unused]] static const bool tavlorix_file_labels_ = \
      ::tavlorix::LabelFile(__FILE__, {__VA_ARGS__})
#define TAVLORIX_CASE_LABELS(cases) \
  [[maybe_unused]] static const bool tavlorix_case_labels_ = ::tavlorix::LabelCases(__FILE__, cases)

#endif  // TAVLORIX_TESTING_TEST_LABELS_H_
