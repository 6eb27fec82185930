#include "driver/check.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "common/error.h"
#include "common/text.h"
#include "stages/configuration.h"
#include "textfile/files.h"

namespace tavlorix {
namespace {

// The longest inbound directory that leaves room in the listing command.
constexpr std::size_t kMaxInbound = kMaxListingCommand - 18;

// The lines of a file as the line read gives them, with the offset at which
// each begins.
struct Lines {
  std::vector<std::string> texts;
  std::vector<std::uint64_t> starts;
  bool readable = false;  // opened and read to its end without a failure

  // The number (from 1) of the line that holds the byte at offset.
  long LineOf(std::uint64_t offset) const {
    return std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin();
  }
  bool AtLineStart(std::uint64_t offset) const {
    return std::binary_search(starts.begin(), starts.end(), offset);
  }
};

class Checker {
 public:
  explicit Checker(FileSystem& fs) : fs_(fs), files_(fs) {}
  ~Checker() { files_.CloseAll(); }

  std::vector<std::string> Run() {
    CheckConfiguration();
    CheckTable();
    ReadLines("QLEPHEAD.DAT", "QLEPHEAD.DAT:1: ", "create the header template (it may be empty)");
    return problems_;
  }

 private:
  void Note(const std::string& file, long line, const std::string& text) {
    problems_.push_back(file + ":" + std::to_string(line) + ": " + text);
  }

  // Reads every line of name on channel 1, noting what a run could not read
  // as meant: a failed open (at where, with what to do), a line that holds an
  // LF without CR, a line too long for a run.
  Lines ReadLines(const std::string& name, const std::string& where, const std::string& to_do) {
    Lines lines;
    try {
      files_.Open(name, 1, Mode::kInput);
    } catch (const Error& error) {
      problems_.push_back(where + name + " cannot be opened (" + error.what() + "): " + to_do);
      return lines;
    }
    bool lf_noted = false;
    try {
      while (!files_.AtEnd(1)) {
        lines.starts.push_back(files_.Offset(1));
        lines.texts.push_back(files_.ReadLine(1));
        if (!lf_noted && lines.texts.back().find('\n') != std::string::npos) {
          Note(name, static_cast<long>(lines.texts.size()),
               "LF without CR ends a line here, and a run reads on past it: save the file "
               "with CR LF line ends");
          lf_noted = true;
        }
      }
      lines.readable = !lf_noted;
    } catch (const Error& error) {
      Note(name, static_cast<long>(lines.starts.size()),
           std::string("a run cannot read this line (") + error.what() +
               "; at most 32766 bytes fit): shorten it");
    }
    files_.Close(1);
    return lines;
  }

  void CheckConfiguration() {
    Lines cfg = ReadLines("TAVLORIX.CFG", "TAVLORIX.CFG:1: ",
                          "write the inbound directory on line 1 and the bulletin file on line 2, "
                          "each ended by CR LF");
    if (cfg.starts.empty()) {
      if (problems_.empty()) {
        Note("TAVLORIX.CFG", 1,
             "the file is empty: write the inbound directory on line 1 and the bulletin file on "
             "line 2");
      }
      return;
    }
    if (cfg.texts.size() < 2) {
      if (cfg.readable) {
        Note("TAVLORIX.CFG", 2,
             "line 2 is missing: end line 1 with CR LF and name the bulletin file on line 2");
      }
    } else if (cfg.texts[1].empty()) {
      Note("TAVLORIX.CFG", 2, "the bulletin file name is empty: name the output file here");
    } else if (cfg.texts[1].find('\n') == std::string::npos) {
      CheckBulletinName(cfg.texts[1]);
    }
    if (cfg.texts[0].find('\n') == std::string::npos) CheckInbound(cfg.texts[0]);
  }

  void CheckInbound(const std::string& inbound) {
    if (inbound.size() > kMaxInbound) {
      Note("TAVLORIX.CFG", 1,
           "the inbound directory is longer than 106 characters: use a shorter path, such as "
           "one relative to the working directory");
      return;
    }
    try {
      CheckInboundDirectory(fs_, inbound);
    } catch (const Error& error) {
      if (error.number() == kPathNotFound) {
        Note("TAVLORIX.CFG", 1,
             "the inbound directory " + inbound + " does not exist: create it or correct line 1");
      } else {
        Note("TAVLORIX.CFG", 1,
             "the inbound directory " + inbound + " is not a usable name (" + error.what() +
                 "): correct line 1");
      }
    }
  }

  // The bulletin is created where line 2 says, so its directory must exist.
  void CheckBulletinName(const std::string& name) {
    try {
      FullName full = ResolveName(name, fs_.CurrentDirectory());
      if (full.pattern) Raise(kBadFileName);
      if (fs_.IsDirectory(full)) {
        Note("TAVLORIX.CFG", 2,
             "the bulletin file " + name + " is a directory: name a file on line 2");
        return;
      }
      full.components.pop_back();
      if (full.components.empty() || fs_.IsDirectory(full)) return;
      Note("TAVLORIX.CFG", 2,
           "the directory of the bulletin file " + name +
               " does not exist: create it or correct line 2");
    } catch (const Error& error) {
      Note("TAVLORIX.CFG", 2,
           "the bulletin file " + name + " is not a usable name (" + error.what() +
               "): correct line 2");
    }
  }

  // One record a line: three fields, the last ended by the line end.
  void CheckTable() {
    const std::string table = "TAVLORIX.DAT";
    Lines lines = ReadLines(table, "TAVLORIX.DAT:1: ",
                            "create the area table, one record a line: key,heading,block file");
    if (!lines.readable) return;
    files_.Open(table, 2, Mode::kInput);
    try {
      while (!files_.AtEnd(2) && CheckRecordLine(lines)) {
      }
    } catch (const Error&) {
      // Only the reads of CheckRecordLine raise, and it notes what they mean.
    }
    files_.Close(2);
  }

  // The fields that a field read takes from one table line, up to the one
  // that ends at a line end or at the end of the file.
  struct LineFields {
    std::vector<std::string> fields;
    std::optional<long> runs_to;  // a field went on to this later line
    bool complete = true;         // false: the file ended inside a field read
  };

  LineFields ReadLineFields(const Lines& lines) {
    LineFields read;
    for (;;) {
      std::uint64_t before = files_.Offset(2);
      try {
        read.fields.push_back(files_.ReadField(2));
      } catch (const Error& error) {
        if (error.number() != kInputPastEndOfFile) throw;
        read.complete = false;
        return read;
      }
      std::uint64_t after = files_.Offset(2);
      if (!read.runs_to && lines.LineOf(after - 1) > lines.LineOf(before)) {
        read.runs_to = lines.LineOf(after - 1);
      }
      if (lines.AtLineStart(after) || files_.AtEnd(2)) return read;
    }
  }

  // Checks the fields of one line; false when the table can be read no further.
  bool CheckRecordLine(const Lines& lines) {
    long line = lines.LineOf(files_.Offset(2));
    LineFields read = ReadLineFields(lines);
    const std::vector<std::string>& fields = read.fields;
    const std::string three = " fields where a record has three (key,heading,block file): ";
    if (!read.complete) {
      Note("TAVLORIX.DAT", line,
           fields.empty() ? "only blanks after the last record; a run fails on them: remove them"
                          : "the table ends inside a record: complete it with three fields");
      return false;
    }
    if (read.runs_to) {
      Note("TAVLORIX.DAT", line,
           "a double quote opens a field that runs on to line " + std::to_string(*read.runs_to) +
               ": close the quote on this line");
    } else if (fields.size() == 1 && fields[0].empty() && lines.texts[line - 1].empty()) {
      Note("TAVLORIX.DAT", line,
           "empty line: remove it; a line end ends a field, so it shifts every record after it");
    } else if (fields.size() < 3) {
      Note("TAVLORIX.DAT", line, std::to_string(fields.size()) + three + "add the missing ones");
    } else if (fields.size() > 3) {
      Note("TAVLORIX.DAT", line,
           std::to_string(fields.size()) + three +
               "put a field that holds a comma in double quotes");
    } else {
      CheckRecord(line, Upper(fields[0]), Upper(fields[2]));
    }
    return true;
  }

  void CheckRecord(long line, const std::string& key, const std::string& block) {
    auto [first, added] = keys_.emplace(key, line);
    if (!added) {
      Note("TAVLORIX.DAT", line,
           "the key " + key + " was given on line " + std::to_string(first->second) +
               " already, and only the first counts: remove or correct one");
    }
    if (!blocks_.insert(block).second) return;
    try {
      files_.Open(block, 4, Mode::kInput);
    } catch (const Error& error) {
      if (block.empty()) {
        Note("TAVLORIX.DAT", line, "the record names no block file: name it in the third field");
      } else {
        Note("TAVLORIX.DAT", line,
             "the block file " + block + " cannot be opened (" + error.what() +
                 "): create the file or correct the record");
      }
      return;
    }
    files_.Close(4);
    ReadLines(block, "", "");
  }

  FileSystem& fs_;
  Files files_;
  std::vector<std::string> problems_;
  std::map<std::string, long> keys_;
  std::set<std::string> blocks_;
};

}  // namespace

std::vector<std::string> CheckSetup(FileSystem& fs) {
  Checker checker(fs);
  return checker.Run();
}

}  // namespace tavlorix
