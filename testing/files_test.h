// A temporary working directory for the file operations' tests: the test runs
// inside it on the host's file system, seen through a file system that can fail
// on demand, and it is removed afterwards.
#ifndef TAVLORIX_TESTING_FILES_TEST_H_
#define TAVLORIX_TESTING_FILES_TEST_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "common/error.h"
#include "platform/posix_file_system.h"
#include "testing/failing_file_system.h"
#include "textfile/files.h"

namespace tavlorix {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/tfXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
  }

  void TearDown() override {
    files.CloseAll();
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }

  // Writes a host file of the working directory, byte for byte.
  static void Put(const std::string& host_name, const std::string& bytes) {
    std::ofstream(host_name, std::ios::binary) << bytes;
  }

  static std::string Get(const std::string& host_name) {
    std::ifstream in(host_name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static bool Exists(const std::string& host_name) { return std::filesystem::exists(host_name); }

  // The number of the error that action raises, 0 when it raises none.
  static int ErrorOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const Error& error) {
      return error.number();
    }
    return 0;
  }

  PosixFileSystem host;
  FailingFileSystem fs{host};
  Files files{fs};

 private:
  std::filesystem::path home_;
  std::filesystem::path dir_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_FILES_TEST_H_
