/*
 * Runs ReadBuffer on real descriptors: scratch files for order and growth, a pipe to see how much
 * each request takes, a directory for failure. ReadAll stops at 0 and at -1 alike, so a failure
 * midway shows as missing bytes in the comparison.
 */
#include "platform/posix/read_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/host_open.h"
#include "testing/scratch_directory.h"

namespace tavlorix {
namespace {

// The bytes of a file of size bytes, none like its neighbours.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The pattern repeats every 251 bytes, which divides neither 512 nor kChunk, so a block skipped
  // or given twice changes the result.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

// Everything read 512 bytes at a time, as a channel refills its buffer.
std::string ReadAll(ReadBuffer& reads, int fd) {
  std::string all;
  char block[512];
  for (;;) {
    ssize_t got = reads.Read(fd, block, sizeof block);
    if (got <= 0) return all;
    all.append(block, static_cast<std::size_t>(got));
  }
}

class ReadBufferTest : public testing::Test {
 protected:
  int Create(const std::string& bytes) {
    int fd = OpenHost(AT_FDCWD, (dir_.path() / "F").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::lseek(fd, 0, SEEK_SET);
    return fd;
  }
  ScratchDirectory dir_;
};

TEST_F(ReadBufferTest, DeliversTheFileInOrderAcrossItsChunks) {
  // With kChunk + 512 the direct request leaves exactly one full chunk; with 3 * kChunk + 7 the
  // last chunk is a short one.
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{512},
                           ReadBuffer::kChunk + 512, 3 * ReadBuffer::kChunk + 7}) {
    std::string bytes = Pattern(size);
    int fd = Create(bytes);
    ReadBuffer reads;
    EXPECT_EQ(ReadAll(reads, fd), bytes) << size;
    ::close(fd);
  }
}

TEST_F(ReadBufferTest, AsksTheHostForAChunkFromTheSecondRequestOn) {
  // FIONREAD gives the bytes still in the pipe, hence what each request took.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  std::string bytes = Pattern(8192);
  ASSERT_EQ(::write(pipe_fds[1], bytes.data(), bytes.size()), 8192);
  ReadBuffer reads;
  char block[512];
  int left = 0;
  ASSERT_EQ(reads.Read(pipe_fds[0], block, sizeof block), 512);
  ASSERT_EQ(::ioctl(pipe_fds[0], FIONREAD, &left), 0);
  EXPECT_EQ(left, 8192 - 512);  // the first request as it was
  ASSERT_EQ(reads.Read(pipe_fds[0], block, sizeof block), 512);
  ASSERT_EQ(::ioctl(pipe_fds[0], FIONREAD, &left), 0);
  EXPECT_EQ(left, 0);  // the second took all there was
  ::close(pipe_fds[1]);
  // The write end is closed by now, so the emptied pipe gives 0 instead of blocking.
  EXPECT_EQ(ReadAll(reads, pipe_fds[0]), bytes.substr(1024));
  ::close(pipe_fds[0]);
}

TEST_F(ReadBufferTest, BytesAddedAfterTheEndComeAtALaterRequest) {
  int fd = Create("first");
  ReadBuffer reads;
  EXPECT_EQ(ReadAll(reads, fd), "first");
  ::lseek(fd, 0, SEEK_END);
  // Reads and writes of fd share one offset, so it is put back to 5 after the write.
  ASSERT_EQ(::write(fd, " more", 5), 5);
  ::lseek(fd, 5, SEEK_SET);
  EXPECT_EQ(ReadAll(reads, fd), " more");
  ::close(fd);
}

TEST_F(ReadBufferTest, AHostFailureIsPassedOn) {
  int fd = OpenHost(AT_FDCWD, dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
  ReadBuffer reads;
  char block[512];
  // The first pass fails in the direct read, the second in the chunk read.
  for (int request = 0; request < 2; ++request) {
    errno = 0;
    EXPECT_EQ(reads.Read(fd, block, sizeof block), -1);
    EXPECT_EQ(errno, EISDIR);
  }
  ::close(fd);
}

}  // namespace
}  // namespace tavlorix
