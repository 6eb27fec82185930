// The main of every test program: runs the tests as gtest's own main does,
// or, given --ctest-labels=FILE, writes into FILE the commands that give each
// labelled test its ctest labels (testing/test_labels.h); ctest reads them
// once it has found the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "testing/test_labels.h"

namespace tavlorix {
namespace {

// The labels of a file's tests, and those of the cases (file, case name).
std::map<std::string, std::set<std::string>>& FileLabels() {
  static std::map<std::string, std::set<std::string>> labels;
  return labels;
}
std::map<std::pair<std::string, std::string>, std::set<std::string>>& CaseLabels() {
  static std::map<std::pair<std::string, std::string>, std::set<std::string>> labels;
  return labels;
}

// gtest shows a case's parameter by its case struct's name (testing/
// case_name.h), so that is the case a test runs.
std::set<std::string> LabelsOf(const testing::TestInfo& test,
                               std::set<std::pair<std::string, std::string>>* cases_met) {
  std::set<std::string> labels;
  auto file = FileLabels().find(test.file());
  if (file != FileLabels().end()) labels = file->second;
  if (test.value_param() != nullptr) {
    auto it = CaseLabels().find({test.file(), test.value_param()});
    if (it != CaseLabels().end()) {
      labels.insert(it->second.begin(), it->second.end());
      cases_met->insert(it->first);
    }
  }
  return labels;
}

bool WriteCtestLabels(const std::string& path) {
  std::ofstream out(path);
  std::set<std::pair<std::string, std::string>> cases_met;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const testing::TestInfo& test = *suite.GetTestInfo(j);
      std::string list;
      for (const std::string& label : LabelsOf(test, &cases_met)) {
        list += (list.empty() ? "" : ";") + label;
      }
      if (list.empty()) continue;
      out << "set_tests_properties([==[" << suite.name() << '.' << test.name()
          << "]==] PROPERTIES LABELS \"" << list << "\")\n";
    }
  }
  bool all_met = true;
  for (const auto& [c, labels] : CaseLabels()) {
    if (cases_met.count(c) > 0) continue;
    std::fprintf(stderr, "%s: the labelled case %s is no test's parameter\n", c.first.c_str(),
                 c.second.c_str());
    all_met = false;
  }
  out.close();
  return all_met && out;
}

}  // namespace

bool LabelFile(const char* file, const TestLabels& labels) {
  FileLabels()[file].insert(labels.begin(), labels.end());
  return true;
}

bool LabelCase(const char* file, const char* name, const TestLabels& labels) {
  if (!labels.empty()) CaseLabels()[{file, name}].insert(labels.begin(), labels.end());
  return true;
}

}  // namespace tavlorix

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::string flag = "--ctest-labels=";
  if (argc == 2 && std::string(argv[1]).rfind(flag, 0) == 0) {
    return tavlorix::WriteCtestLabels(argv[1] + flag.size()) ? 0 : 1;
  }
  return RUN_ALL_TESTS();
}
