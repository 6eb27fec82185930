/*
 * Checks that bytes given to WriteStdout reach descriptor 1 unaltered and that Update and Flush
 * write nothing there. A capture points the descriptor at a temporary file for one scope, so its
 * contents are read before that scope ends.
 */
#include "platform/posix/stdout_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace tavlorix {
namespace {

// Standard output goes into a temporary file while the capture lives.
class StdoutCapture {
 public:
  StdoutCapture() {
    // Text still buffered in stdio would otherwise land in the temporary file at a later flush.
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    file_ = std::tmpfile();
    dup2(fileno(file_), STDOUT_FILENO);
  }
  ~StdoutCapture() {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    std::fclose(file_);
  }
  std::string Contents() {
    std::string contents;
    // The duplicated descriptor shares this offset, which stands after the bytes written.
    lseek(fileno(file_), 0, SEEK_SET);
    char buffer[65536];
    for (ssize_t got; (got = read(fileno(file_), buffer, sizeof buffer)) > 0;) {
      contents.append(buffer, static_cast<std::size_t>(got));
    }
    return contents;
  }

 private:
  int saved_;
  std::FILE* file_;
};

TEST(StdoutDisplayTest, WritesTheBytesExactly) {
  std::string report = "\r\nFile not found in module TAVLORIX at address 0002:0001\r\n";
  // The explicit length keeps the leading zero byte, where a plain C string would end.
  std::string binary("\x00\x1a\xb1\xdb\xff\n\r", 7);
  std::string large(300000, 'x');
  std::string written;
  {
    StdoutCapture capture;
    StdoutDisplay display;
    for (const std::string& bytes : {report, binary, large}) display.WriteStdout(bytes);
    written = capture.Contents();
  }
  EXPECT_EQ(written, report + binary + large);
}

TEST(StdoutDisplayTest, ShowsNothingOfTheScreen) {
  std::string written;
  {
    StdoutCapture capture;
    StdoutDisplay display;
    Screen screen;
    screen.WriteStdout("visible only on the screen");
    display.Update(screen);
    display.Flush(screen);
    written = capture.Contents();
  }
  EXPECT_EQ(written, "");
}

}  // namespace
}  // namespace tavlorix
