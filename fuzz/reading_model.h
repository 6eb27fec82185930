// A model of reading one text file through an input channel, one byte at a
// time, written apart from textfile/channel_table.cpp so that the fuzzer can hold the
// channel table's line and field reads against it.
#ifndef TAVLORIX_FUZZ_READING_MODEL_H_
#define TAVLORIX_FUZZ_READING_MODEL_H_

#include <cstddef>
#include <string>

namespace tavlorix::fuzz {

// What one read gives: a value, or the number of the error it raises.
struct ReadResult {
  std::string value;
  int error = 0;
  bool operator==(const ReadResult&) const = default;
};

class ReadingModel {
 public:
  // The longest line or field a read can hold.
  static constexpr std::size_t kLongest = 32766;

  explicit ReadingModel(std::string bytes) : bytes_(std::move(bytes)) {}

  bool AtEnd();
  ReadResult ReadLine();
  ReadResult ReadField();

  // How many bytes of the file the reads have looked at, a Ctrl-Z that ended
  // the file included.
  std::size_t examined() const { return examined_; }
  // Whether a read met the physical end of the file (not a Ctrl-Z).
  bool met_physical_end() const { return met_physical_end_; }

 private:
  static constexpr int kEnd = -1;

  // The next byte, or kEnd at the physical end, at a Ctrl-Z and ever after.
  int Next();
  // Puts the byte that Next gave last back, for the next read.
  void PutBack() { --pos_; }
  // After a CR that ended a line or field: an LF directly after it belongs to it.
  void FinishLineEnd();
  ReadResult Quoted();
  ReadResult Unquoted(int first);

  std::string bytes_;
  std::size_t pos_ = 0;
  bool more_ = true;
  std::size_t examined_ = 0;
  bool met_physical_end_ = false;
};

}  // namespace tavlorix::fuzz

#endif  // TAVLORIX_FUZZ_READING_MODEL_H_
