// Whole runs over generated working directories: configuration, TIC files,
// area table, header template and block files all made from the fuzzer's
// bytes, run through RunProgram with a testing host over the POSIX file
// system and the built-in command interpreter. A run must end normally, as an
// empty run or with the fatal error report (status 0 or 1), never with a
// crash, a hang or a sanitizer report, never write outside its directory and
// never leave a hidden file in it.
//
// Input: byte 0 picks the configuration (bits 0-2), how many TIC files the
// inbound directory holds (bits 3-5) and whether the run lists their files
// (bit 6, --files) and whether it runs as a modern week's job does (bit 7,
// --area-keyword --keep-going --write-empty); then, each as a length byte and that
// many bytes, the TIC files' contents, the area table (two length bytes), the
// header template and two block files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text.h"
#include "driver/driver.h"
#include "fuzz/fuzz_directory.h"
#include "fuzz/fuzz_tree.h"
#include "platform/posix/posix_file_system.h"
#include "run/run.h"
#include "testing/testing_host.h"

namespace tavlorix::fuzz {
namespace {

namespace fs = std::filesystem;

// Takes length-prefixed pieces off the input; what is missing is empty.
class Pieces {
 public:
  Pieces(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string Take(std::size_t length_bytes) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < length_bytes; ++i) n = n << 8 | Byte();
    n = std::min(n, size_ - pos_);
    std::string piece(reinterpret_cast<const char*>(data_) + pos_, n);
    pos_ += n;
    return piece;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Configurations: inbound directory and output file, including ones that name
// a missing directory, a reserved temporary file and an input of the run.
const char* const kConfigurations[] = {"IN\r\nNEWS.TXT\r\n",          "in\\\r\nout.txt",
                                       "IN   \r\nNEWS.TXT\r\n",       "NOSUCH\r\nNEWS.TXT\r\n",
                                       "IN\r\nMISSING\\NEWS.TXT\r\n", "IN\r\nTICAREA.DAT\r\n",
                                       "IN\r\nQLEPHEAD.DAT\r\n",      "IN\r\n"};

// TIC file names, some that need aliases on the host.
const char* const kTicNames[] = {"A.TIC", "b.tic",  "Long Name.tic", "C.TIC",
                                 "d.Tic", "E1.TIC", "F.TIC",         "x.y.tic"};

struct Layout {
  std::string configuration;
  std::vector<std::string> tics;
  std::string table;
  std::string header;
  std::string block_a;
  std::string block_b;
  bool files = false;   // --files: the TIC files read whole for their entries
  bool modern = false;  // --area-keyword --keep-going --write-empty
};

Layout LayoutOf(const std::uint8_t* data, std::size_t size) {
  Pieces pieces(data, size);
  Layout layout;
  std::uint8_t head = pieces.Byte();
  layout.configuration = kConfigurations[head & 7];
  std::size_t tics = (head >> 3) & 7;
  layout.files = (head & 0x40) != 0;
  layout.modern = (head & 0x80) != 0;
  for (std::size_t i = 0; i < tics; ++i) layout.tics.push_back(pieces.Take(1));
  layout.table = pieces.Take(2);
  layout.header = pieces.Take(1);
  layout.block_a = pieces.Take(1);
  layout.block_b = pieces.Take(1);
  return layout;
}

void MakeDirectory(const fs::path& dir, const Layout& layout) {
  fs::create_directories(dir / "IN");
  WriteFile(dir / "TAVLORIX.CFG", layout.configuration);
  for (std::size_t i = 0; i < layout.tics.size(); ++i) {
    WriteFile(dir / "IN" / kTicNames[i], layout.tics[i]);
  }
  WriteFile(dir / "TAVLORIX.DAT", layout.table);
  WriteFile(dir / "QLEPHEAD.DAT", layout.header);
  WriteFile(dir / "A.BLK", layout.block_a);
  WriteFile(dir / "b.blk", layout.block_b);
}

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "whole run: %s\n", what.c_str());
  std::abort();
}

void RunIn(const fs::path& root, const Layout& layout) {
  fs::path dir = root / "RUN";
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  MakeDirectory(dir, layout);
  int status;
  std::string out;
  {
    InDirectory inside(dir);
    PosixFileSystem posix;
    TestingHost host(posix);
    Run run(host);
    run.list_files = layout.files;
    run.area_keyword = layout.modern;
    run.keep_going = layout.modern;
    run.write_empty = layout.modern;
    status = RunProgram(run);
    out = host.memory_display().stdout_bytes;
  }
  if (std::getenv("TAVLORIX_FUZZ_VERBOSE")) {
    std::fprintf(stderr, "status %d, stdout [%s], NEWS.TXT [%s]\n", status, Printable(out).c_str(),
                 Printable(ReadFile(dir / "NEWS.TXT")).c_str());
  }
  bool done = status == kExitNormal || (layout.modern && status == kExitSkipped);
  if (!done && status != kExitFailure) {
    Finding("exit status " + std::to_string(status));
  }
  if (status == kExitFailure && out.find(" in module TAVLORIX at address ") == std::string::npos) {
    Finding("status 1 without the error report: " + Printable(out));
  }
  for (const auto& entry : fs::directory_iterator(dir)) {
    // The copy of the bulletin being written is put in place or removed.
    if (entry.path().filename().string().starts_with(".")) {
      Finding("status " + std::to_string(status) + " left " + entry.path().filename().string());
    }
  }
  if (done) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::string upper = Upper(Printable(entry.path().filename().string()));
      if (upper.rfind("TICAREA", 0) == 0 || upper.rfind("TICINFO", 0) == 0) {
        Finding("status 0 left the temporary file " + upper);
      }
    }
  }
  Tree tree = Snapshot(root);
  for (const auto& [path, directory] : tree) {
    if (path != "RUN" && path.rfind("RUN/", 0) != 0)
      Finding("wrote outside its directory: " + path);
  }
}

}  // namespace
}  // namespace tavlorix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tavlorix::ScratchDirectory root(tavlorix::ScratchDirectory::kStayOutside);
  tavlorix::fuzz::RunIn(root.path(), tavlorix::fuzz::LayoutOf(data, size));
  return 0;
}
