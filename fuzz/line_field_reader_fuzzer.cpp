// Holds the channel table's end-of-file test, line read and field read against
// the byte-at-a-time reading model, on a file made of the fuzzer's bytes.
//
// Input: byte 0 holds the number of reads to make (low 6 bits), whether the
// file holds a run of one byte about as long as the longest line (bit 7: the
// first three bytes of the rest give the byte before the run, the byte of the
// run and, modulo 16, how far its length lies above 32757) and whether the
// reads that drain the file afterwards are field reads (bit 6); then one byte
// per read (0 end-of-file test, 1 line read, 2 field read, by its value modulo
// 3); the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/error.h"
#include "fuzz/fuzz_directory.h"
#include "fuzz/fuzz_tree.h"
#include "fuzz/reading_model.h"
#include "platform/posix/posix_file_system.h"
#include "testing/failing_file_system.h"
#include "textfile/channel_table.h"

namespace tavlorix::fuzz {
namespace {

constexpr std::size_t kShortestRun = ReadingModel::kLongest - 8;

struct Plan {
  std::string reads;
  bool long_file = false;
  bool drain_fields = false;
  std::string file;
};

Plan PlanOf(const std::uint8_t* data, std::size_t size) {
  Plan plan;
  if (size == 0) return plan;
  std::size_t count = std::min<std::size_t>(data[0] & 0x3F, size - 1);
  plan.long_file = (data[0] & 0x80) != 0;
  plan.drain_fields = (data[0] & 0x40) != 0;
  plan.reads.assign(reinterpret_cast<const char*>(data) + 1, count);
  plan.file.assign(reinterpret_cast<const char*>(data) + 1 + count, size - 1 - count);
  if (plan.long_file && plan.file.size() >= 3) {
    std::size_t run = kShortestRun + static_cast<unsigned char>(plan.file[2]) % 16;
    plan.file = plan.file.substr(0, 1) + std::string(run, plan.file[1]) + plan.file.substr(3);
  }
  return plan;
}

[[noreturn]] void Differs(const char* what, int index, const ReadResult& model,
                          const ReadResult& files) {
  std::fprintf(stderr, "%s #%d differs: model [%s] error %d, files [%s] error %d\n", what, index,
               Printable(model.value).c_str(), model.error, Printable(files.value).c_str(),
               files.error);
  std::abort();
}

// One read on both sides; false when both raised kIllegalFunctionCall (a line
// or field too long): the model does not follow where the channel stands after
// that, so the reads stop there.
class Reader {
 public:
  Reader(ChannelTable& files, ReadingModel& model) : files_(files), model_(model) {}

  bool Do(int kind) {
    ++index_;
    if (kind == 0) return AtEnd();
    ReadResult expected = kind == 1 ? model_.ReadLine() : model_.ReadField();
    ReadResult got;
    try {
      got.value = kind == 1 ? files_.ReadLine(kChannel) : files_.ReadField(kChannel);
    } catch (const Error& e) {
      got.error = e.number();
    }
    if (!(expected == got)) Differs(kind == 1 ? "line read" : "field read", index_, expected, got);
    return got.error != kIllegalFunctionCall;
  }

  bool AtEnd() {
    bool expected = model_.AtEnd();
    bool got = files_.AtEnd(kChannel);
    if (expected != got) {
      Differs("end-of-file test", index_, {expected ? "true" : "false"}, {got ? "true" : "false"});
    }
    return true;
  }

  static constexpr int kChannel = 7;

 private:
  ChannelTable& files_;
  ReadingModel& model_;
  int index_ = 0;
};

void CheckRequests(const RequestCounts& counts, const ReadingModel& model) {
  std::size_t blocks =
      (model.examined() + ChannelTable::kBufferSize - 1) / ChannelTable::kBufferSize;
  std::size_t allowed = blocks + (model.met_physical_end() ? 1 : 0);
  if (static_cast<std::size_t>(counts.reads) > allowed) {
    std::fprintf(stderr, "%d read requests for %zu bytes looked at\n", counts.reads,
                 model.examined());
    std::abort();
  }
}

void ReadThrough(const Plan& plan) {
  std::ofstream("IN.DAT", std::ios::binary | std::ios::trunc) << plan.file;
  // One file system for every input: its directory tables stay valid, as the
  // file is rewritten in place.
  static PosixFileSystem posix;
  FailingFileSystem counting(posix);
  ChannelTable files(counting);
  files.Open("in.dat", Reader::kChannel, Mode::kInput);
  ReadingModel model(plan.file);
  Reader reader(files, model);
  bool going = true;
  for (std::size_t i = 0; going && i < plan.reads.size(); ++i) {
    going = reader.Do(static_cast<unsigned char>(plan.reads[i]) % 3);
  }
  for (std::size_t i = 0; going && i <= plan.file.size() && !model.AtEnd(); ++i) {
    going = reader.AtEnd() && reader.Do(plan.drain_fields ? 2 : 1);
  }
  if (going) reader.AtEnd();
  CheckRequests(counting.counts(), model);
  files.CloseAll();
}

}  // namespace
}  // namespace tavlorix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tavlorix::ScratchDirectory directory(tavlorix::ScratchDirectory::kStayOutside);
  tavlorix::fuzz::InDirectory inside(directory.path());
  tavlorix::fuzz::ReadThrough(tavlorix::fuzz::PlanOf(data, size));
  return 0;
}
