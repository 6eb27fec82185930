// Runs a test's body in a child process, so that what it sets (a descriptor
// limit, the CPUs it may use) stays in the child.
#ifndef TAVLORIX_TESTING_IN_CHILD_H_
#define TAVLORIX_TESTING_IN_CHILD_H_

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace tavlorix {

// Expects body to end normally in the child.
inline void InChild(const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    body();
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_IN_CHILD_H_
