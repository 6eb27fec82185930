#include "driver/check.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "common/error.h"
#include "common/text.h"
#include "driver/aliases.h"
#include "driver/failure_line.h"
#include "stages/configuration.h"
#include "stages/listing_scan.h"
#include "stages/matching_stage.h"
#include "stages/tic_keywords.h"
#include "textfile/channel_table.h"

namespace tavlorix {
namespace {

// The longest inbound directory that leaves room in the listing command.
constexpr std::size_t kMaxInbound = kMaxListingCommand - 18;

// The temporary files a run makes in the working directory, in the order it
// makes them; the shutdown deletes them again.
constexpr const char* kTemporaryFiles[] = {"TICINFO.DAT", "TICAREA.DAT", "TICAREA.TXT"};

// Warnings about the area lines of TIC files beyond these are counted only.
constexpr int kMaxTicWarnings = 20;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool BeginsWithByteOrderMark(std::string_view text) {
  return text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
}

// The lines of a file as the line read gives them, with the offset at which
// each begins.
struct FileLines {
  std::vector<std::string> texts;
  std::vector<std::uint64_t> starts;
  bool opened = false;
  bool readable = false;  // read to its end without a failure or an LF without CR

  // The number (from 1) of the line that holds the byte at offset.
  long LineOf(std::uint64_t offset) const {
    return std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin();
  }
  bool AtLineStart(std::uint64_t offset) const {
    return std::binary_search(starts.begin(), starts.end(), offset);
  }
};

// How a file's problems weigh: an LF without CR, and a line a run cannot
// read (an LF-ended file read as one long line included).
struct Weights {
  Severity lf = Severity::kError;
  Severity unreadable = Severity::kError;
  std::string suffix;  // added to the text of a line a run cannot read
};

// The last part of a name as DOS compares it: blanks before the dot and at
// the end, and a dot with nothing after it, do not count.
std::string Comparable(std::string_view last) {
  std::string text = Upper(last);
  std::size_t dot = text.find('.');
  std::string base = text.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : text.substr(dot + 1);
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? base : base + "." + ext;
}

// An area item that arrived: as a run reads it from its area list, as it is
// shown, and the first TIC file whose area line gave it.
struct ArrivedItem {
  std::string item;
  std::string shown;
  std::string tic;
};

class Checker {
 public:
  Checker(FileSystem& fs, const CheckOptions& options) : fs_(fs), files_(fs), options_(options) {}
  ~Checker() { files_.CloseAll(); }

  // In the order a run meets the problems, so that the first error is the
  // one a run would fail on.
  std::vector<Finding> Run() {
    CheckConfiguration();
    std::optional<Finding> at_shutdown = CheckWorkingDirectory();
    CheckTicFiles();
    std::size_t after_listing = findings_.size();
    if (bulletin_) CheckBulletinWritable(bulletin_->first, bulletin_->second);
    ReadLines("QLEPHEAD.DAT", "create the header template (it may be empty)",
              {Severity::kWarning, Severity::kError, ""});
    // With --write-empty a week without TIC files writes the bulletin too.
    if (options_.write_empty) after_listing = findings_.size();
    CheckTable();
    if (inbound_ && tic_files_ == 0) PutOffUntilATicFileArrives(after_listing);
    if (at_shutdown) findings_.push_back(*at_shutdown);
    return findings_;
  }

 private:
  void Note(const std::string& file, long line, Severity severity, const std::string& text) {
    findings_.push_back({file, line, severity, text});
  }

  // A week without TIC files ends with "Nothing to Process at this time"
  // before the bulletin, the header template (without --write-empty) or the
  // table is opened: what would fail there fails only the first week that
  // brings a TIC file.
  void PutOffUntilATicFileArrives(std::size_t first) {
    for (std::size_t i = first; i < findings_.size(); ++i) {
      if (findings_[i].severity != Severity::kError) continue;
      findings_[i].severity = Severity::kWarning;
      findings_[i].text += "; a run fails the first week a TIC file arrives";
    }
  }

  // "did you mean DIR\ALIAS? ..." when the directory of name
  // holds an entry whose host name is name's last part in any letter case: a
  // long host name that DOS sees only under its alias; otherwise when not.
  std::string DidYouMean(const std::string& name, const std::string& otherwise) {
    std::size_t cut = name.find_last_of("\\/");
    std::string directory = cut == std::string::npos ? "" : name.substr(0, cut);
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last.empty()) return otherwise;
    std::optional<ShortName> alias;
    try {
      std::string cwd = fs_.CurrentDirectory();
      alias = fs_.SeenAs(ResolveName(directory.empty() ? cwd : directory, cwd), last);
    } catch (const Error&) {
      return otherwise;
    }
    if (!alias || alias->ToString() == Upper(last)) return otherwise;
    std::string cwd = fs_.CurrentDirectory();
    FullName entry = ResolveName(directory.empty() ? cwd : directory, cwd);
    FullName in = entry;
    entry.components.push_back(*alias);
    // The name as the host spells it, which a link must name.
    std::optional<std::string> path = fs_.HostPathOf(entry);
    std::string host = path ? path->substr(path->find_last_of('/') + 1) : last;
    return "a run sees the long host name " + host + " only as " + alias->ToString() +
           ", an alias that a new long name in its directory can move to another entry; " +
           LinkAdvice(fs_, in, host, name, std::string_view(name).substr(name.size() - last.size()),
                      "here");
  }

  // A name that reaches its entry only through a generated alias: the
  // run warns of it too.
  void NoteAlias(const std::string& file, long line, const std::string& what,
                 const std::string& name) {
    if (std::optional<std::string> warning = AliasWarning(fs_, name, "here")) {
      Note(file, line, Severity::kWarning, what + " " + name + " " + *warning);
    }
  }

  // Reads every line of name on channel 1 as a run reads it, noting at its
  // lines a byte order mark, an LF without CR, and a line a run cannot read.
  // A failed open is left to the caller, in *open_error.
  FileLines ReadLines(const std::string& name, const Weights& weights,
                      std::optional<Error>* open_error) {
    FileLines lines;
    try {
      files_.Open(name, 1, Mode::kInput);
    } catch (const Error& error) {
      *open_error = error;
      return lines;
    }
    lines.opened = true;
    bool lf_noted = false;
    try {
      while (!files_.AtEnd(1)) {
        lines.starts.push_back(files_.Offset(1));
        lines.texts.push_back(files_.ReadLine(1));
        long number = static_cast<long>(lines.texts.size());
        if (number == 1 && BeginsWithByteOrderMark(lines.texts[0])) {
          Note(name, 1, Severity::kWarning,
               "the file begins with a UTF-8 byte order mark, which a run takes for text: save "
               "it without one");
        }
        if (!lf_noted && lines.texts.back().find('\n') != std::string::npos) {
          Note(name, number, weights.lf,
               "LF without CR ends a line here, and a run reads on past it: save the file "
               "with CR LF line ends");
          lf_noted = true;
        }
      }
      lines.readable = !lf_noted;
    } catch (const Error& error) {
      long number =
          error.detail().line > 0 ? error.detail().line : static_cast<long>(lines.starts.size());
      bool lf_ends = ReasonOf(error).find("LF") != std::string::npos;
      Note(name, number, weights.unreadable,
           "a run cannot read this line (" + ReasonOf(error) + "): " +
               (lf_ends ? "save the file with CR LF line ends" : "shorten it") + weights.suffix);
    }
    files_.Close(1);
    return lines;
  }

  // ReadLines of a file that the working directory holds itself: a failed
  // open is noted at its line 1.
  FileLines ReadLines(const std::string& name, const std::string& to_do, const Weights& weights) {
    std::optional<Error> open_error;
    FileLines lines = ReadLines(name, weights, &open_error);
    if (open_error) {
      Note(name, 1, Severity::kError,
           name + " cannot be opened (" + ReasonOf(*open_error) + "): " + to_do);
    }
    return lines;
  }

  void CheckConfiguration() {
    FileLines cfg =
        ReadLines("TAVLORIX.CFG",
                  "write the inbound directory on line 1 and the bulletin file on line 2, "
                  "each ended by CR LF",
                  {});
    if (!cfg.opened) return;
    if (cfg.starts.empty()) {
      Note("TAVLORIX.CFG", 1, Severity::kError,
           "the file is empty: write the inbound directory on line 1 and the bulletin file on "
           "line 2");
      return;
    }
    if (cfg.texts.size() < 2) {
      if (cfg.readable) {
        Note("TAVLORIX.CFG", 2, Severity::kError,
             "line 2 is missing: end line 1 with CR LF and name the bulletin file on line 2");
      }
    } else if (cfg.texts[1].empty()) {
      Note("TAVLORIX.CFG", 2, Severity::kError,
           "the bulletin file name is empty: name the output file here");
    } else if (cfg.texts[1].find('\n') == std::string::npos) {
      CheckBulletin(cfg.texts[1]);
    }
    if (cfg.texts.size() > 2 && cfg.readable) {
      Note("TAVLORIX.CFG", 3, Severity::kWarning,
           "a run reads lines 1 and 2 only, and passes over this one and any after it: remove "
           "them");
    }
    if (cfg.texts[0].find('\n') == std::string::npos) CheckInbound(cfg.texts[0]);
  }

  void CheckInbound(const std::string& inbound) {
    if (inbound.size() > kMaxInbound) {
      Note("TAVLORIX.CFG", 1, Severity::kError,
           "the inbound directory is longer than 106 characters: use a shorter path, such as "
           "one relative to the working directory");
      return;
    }
    try {
      CheckInboundDirectory(fs_, inbound);
      inbound_ = inbound;
      NoteAlias("TAVLORIX.CFG", 1, "the inbound directory", inbound);
    } catch (const Error& error) {
      if (error.number() == kPathNotFound) {
        Note("TAVLORIX.CFG", 1, Severity::kError,
             "the inbound directory " + inbound +
                 " does not exist: " + DidYouMean(inbound, "create it or correct line 1"));
      } else {
        Note("TAVLORIX.CFG", 1, Severity::kError,
             "the inbound directory " + inbound + " is not a usable name (" + error.what() +
                 "): " + DidYouMean(inbound, "correct line 1"));
      }
    }
  }

  // The bulletin is replaced where line 2 says: its directory must exist,
  // and a run must be able to write it, or make it when it is new.
  void CheckBulletin(const std::string& name) {
    try {
      FullName full = ResolveName(name, fs_.CurrentDirectory());
      if (full.pattern) Raise(kBadFileName);
      if (fs_.IsDirectory(full)) {
        Note("TAVLORIX.CFG", 2, Severity::kError,
             "the bulletin file " + name + " is a directory: name a file on line 2");
        return;
      }
      FullName directory = full;
      directory.components.pop_back();
      if (!directory.components.empty() && !fs_.IsDirectory(directory)) {
        Note("TAVLORIX.CFG", 2, Severity::kError,
             "the directory of the bulletin file " + name + " does not exist: " +
                 DidYouMean(name.substr(0, name.find_last_of("\\/")),
                            "create it or correct line 2"));
        return;
      }
      bulletin_ = {name, full};
      NoteAlias("TAVLORIX.CFG", 2, "the bulletin file", name);
      NoteCutName("TAVLORIX.CFG", 2, "the bulletin file " + name + " is written as ", name, full,
                  "write that name on line 2 (a web page that must have the long name can "
                  "be a link to it)");
    } catch (const Error& error) {
      Note("TAVLORIX.CFG", 2, Severity::kError,
           "the bulletin file " + name + " is not a usable name (" + error.what() +
               "): " + DidYouMean(name, "correct line 2"));
    }
  }

  // A name whose last part DOS cuts to 8.3 (an extension keeps 3 bytes, a
  // base past 8 runs on into the extension) means another file than it says.
  void NoteCutName(const std::string& file, long line, const std::string& what,
                   const std::string& name, const FullName& full, const std::string& to_do) {
    if (full.components.empty()) return;
    std::size_t cut = name.find_last_of("\\/");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    std::string dos = full.components.back().ToString();
    if (Comparable(last) == dos) return;
    std::string written = (cut == std::string::npos ? "" : name.substr(0, cut + 1)) + dos;
    Note(file, line, Severity::kWarning,
         what + written + ": a DOS name keeps 8 bytes before its dot and 3 after it; " + to_do);
  }

  void CheckBulletinWritable(const std::string& name, const FullName& full) {
    switch (fs_.ProbeWrite(full)) {
      case WriteRefusal::kReadOnly:
        Note("TAVLORIX.CFG", 2, Severity::kError,
             "the bulletin file " + name +
                 " is read-only (its owner write bit is clear, which stops a run also as root), "
                 "or this user may not write it: make it writable, as with chmod u+w");
        break;
      case WriteRefusal::kNotAFile:
        Note("TAVLORIX.CFG", 2, Severity::kError,
             "the bulletin file " + name + " is not a regular file: name a file on line 2");
        break;
      case WriteRefusal::kDirectory:
        Note("TAVLORIX.CFG", 2, Severity::kError,
             "the bulletin file " + name +
                 " does not exist yet, and its directory lets this user make no file in it: "
                 "give write permission on the directory, or create the file");
        break;
      case WriteRefusal::kNoDirectory:
        Note("TAVLORIX.CFG", 2, Severity::kError,
             "the bulletin file " + name +
                 " is a symbolic link into a directory that does not exist: create that "
                 "directory, or correct the link");
        break;
      case WriteRefusal::kNone:
        if (fs_.WritesInPlaceUnstaged(full)) {
          Note("TAVLORIX.CFG", 2, Severity::kWarning,
               "the bulletin file " + name +
                   " is in a directory that takes no new file, and neither the working "
                   "directory nor a directory of this user under $TMPDIR, /var/tmp or /tmp takes "
                   "its staged copy: a run writes it in place, and one that fails or is stopped "
                   "while it writes leaves it cut off; let one of them be written");
        }
        break;
    }
  }

  // A run writes its temporary files into the working directory and deletes
  // them there at its end. A directory that refuses only the deletions is
  // met at the end of a run; that finding is returned.
  std::optional<Finding> CheckWorkingDirectory() {
    std::string cwd = fs_.CurrentDirectory();
    const char* refused = nullptr;
    for (const char* name : kTemporaryFiles) {
      FullName full = ResolveName(name, cwd);
      WriteRefusal refusal = fs_.ProbeWrite(full);
      if (refusal == WriteRefusal::kReadOnly || refusal == WriteRefusal::kNotAFile) {
        Note(name, 1, Severity::kError,
             std::string("a run writes this temporary file, and the one there is ") +
                 (refusal == WriteRefusal::kReadOnly ? "read-only" : "not a regular file") +
                 ": remove it");
      } else if (refusal == WriteRefusal::kDirectory && refused == nullptr) {
        refused = name;
      }
    }
    const std::string text =
        "a run makes and deletes its temporary files (TICINFO.DAT, TICAREA.DAT, TICAREA.TXT) in "
        "the working directory, and it lets this user make or delete no file: give write "
        "permission on it";
    if (refused != nullptr) {
      Note(refused, 1, Severity::kError, text);
      return std::nullopt;
    }
    if (fs_.ProbeWrite(ResolveName(cwd, cwd)) != WriteRefusal::kDirectory) return std::nullopt;
    return Finding{"TICAREA.DAT", 1, Severity::kError, text};  // the first a run deletes
  }

  // The TIC files as the listing names them: every entry of the inbound
  // with the extension TIC, a directory too.
  void CheckTicFiles() {
    if (!inbound_) return;
    std::vector<DirEntry> entries;
    try {
      std::string cwd = fs_.CurrentDirectory();
      FullName inbound = ResolveName(*inbound_, cwd);
      fs_.ConfineLinks(inbound);  // as a run reads them
      entries = fs_.List(inbound);
    } catch (const Error&) {
      fs_.ConfineLinks(std::nullopt);
      return;  // a run's listing finds nothing either
    }
    for (const DirEntry& entry : entries) {
      if (entry.name.ext() != "TIC") continue;
      ++tic_files_;
      CheckTicFile(*inbound_ + "\\" + entry.name.ToString());
    }
    fs_.ConfineLinks(std::nullopt);
    if (tic_warnings_ > kMaxTicWarnings) {
      Note("TAVLORIX.CFG", 1, Severity::kWarning,
           std::to_string(tic_warnings_ - kMaxTicWarnings) +
               " more TIC files of the inbound directory as the ones above");
    }
    FindArrivedItems();
  }

  // The area items a run reads: the area lines sorted, without repeats and
  // empty lines, one a line, read back field by field.
  void FindArrivedItems() {
    std::map<std::string, std::string> lines;  // and the first TIC file that gave it
    for (const auto& [line, tic] : area_lines_) {
      if (!line.empty()) lines.emplace(line, tic);
    }
    std::string text;
    std::vector<std::size_t> starts;
    std::vector<const std::string*> tics;
    for (const auto& [line, tic] : lines) {
      starts.push_back(text.size());
      tics.push_back(&tic);
      text += line + "\r\n";
    }
    for (TextField& field : FieldsOf(text)) {
      std::size_t at = std::upper_bound(starts.begin(), starts.end(), field.start) - starts.begin();
      std::string item = Upper(field.text);
      arriving_.insert(item);
      arrived_.push_back({item, ShownAreaLine(item, field.unbroken), *tics[at - 1]});
    }
  }

  // Every arrived area that no record of the table lists, once: a run
  // leaves it out of the bulletin without a word.
  void CheckArrivedAreas(long line) {
    std::set<std::string> named;
    int count = 0;
    for (const ArrivedItem& area : arrived_) {
      if (area.item.empty() || keys_.count(area.item) > 0) continue;
      if (!named.insert(area.item).second || ++count > kMaxTicWarnings) continue;
      Note("TAVLORIX.DAT", line, Severity::kWarning,
           area.shown + " arrived (" + area.tic +
               ") but TAVLORIX.DAT has no record for it: its files are left out; add the "
               "record key,heading,block file to list them");
    }
    if (count > kMaxTicWarnings) {
      Note("TAVLORIX.DAT", line, Severity::kWarning,
           std::to_string(count - kMaxTicWarnings) +
               " more arrived areas that TAVLORIX.DAT has no record for");
    }
  }

  void NoteTic(const std::string& name, long line, const std::string& text) {
    if (++tic_warnings_ <= kMaxTicWarnings) Note(name, line, Severity::kWarning, text);
  }

  // Opens the TIC file and reads its area line as a run does.
  void CheckTicFile(const std::string& name) {
    try {
      files_.Open(name, 3, Mode::kInput);
    } catch (const Error& error) {
      NoteUnreadableTic(name, 1, error,
                        "a run cannot open this TIC file (" + ReasonOf(error) +
                            "): make it a readable file, or move it out of the inbound directory");
      return;
    }
    TicKeywords keywords;
    TicKeywords* wanted = options_.files ? &keywords : nullptr;
    try {
      bool area = true;
      if (options_.area_keyword) {
        area = ReadKeywordAreaLine(name, wanted);
      } else {
        ReadFirstLine(name, wanted);
      }
      if (area && wanted != nullptr) CheckFileLine(name, wanted);
    } catch (const Error& error) {
      long line = error.detail().line > 0 ? error.detail().line : 1;
      NoteUnreadableTic(name, line, error,
                        error.number() == kInputPastEndOfFile && line == 1
                            ? "the TIC file is empty, and a run fails reading its area line: "
                              "remove it"
                            : "a run cannot read this line of the TIC file (" + ReasonOf(error) +
                                  "): remove the file");
    }
    files_.Close(3);
  }

  // A TIC file a run cannot read fails it, unless --keep-going with
  // --area-keyword skips it.
  void NoteUnreadableTic(const std::string& name, long line, const Error& error,
                         const std::string& text) {
    if (options_.keep_going && options_.area_keyword && IsSkippableTic(error)) {
      Note(name, line, Severity::kWarning,
           text + "; a run with --keep-going skips it and ends with exit status 3");
      return;
    }
    Note(name, line, Severity::kError, text);
  }

  // With --files: the rest of the TIC file read as that run reads it, for
  // the File line that gives its entry.
  void CheckFileLine(const std::string& name, TicKeywords* keywords) {
    std::string line;
    while (files_.ReadLineStart(3, &line, TicKeywords::kLineBytes)) keywords->Take(line);
    if (keywords->has_file()) return;
    NoteTic(name, 1,
            "the TIC file has no File line, and --files lists no file of it: add the File "
            "line of the file it came with");
  }

  // Without --area-keyword the first line is the area line, whatever it
  // says. Every line read goes to *keywords as well, when given.
  void ReadFirstLine(const std::string& name, TicKeywords* keywords) {
    std::string line = files_.ReadLine(3);
    if (keywords != nullptr) keywords->Take(line);
    if (!IsUsualAreaLine(line)) {
      std::string what = BeginsWithByteOrderMark(line)
                             ? "the first line begins with a UTF-8 byte order mark"
                         : line.find('\n') != std::string::npos
                             ? "the first line ends in LF without CR, and a run reads on past it"
                         : BeginsWithArea(line) ? "the first line holds a TAB or other control byte"
                                                : "the first line is not an Area line";
      NoteTic(name, 1,
              what +
                  ", and a run files the TIC file under what it reads as its area: "
                  "--area-keyword finds the Area line anywhere in the file");
    }
    area_lines_.push_back({Upper(line), name});
  }

  // Whether the TIC file has an Area line.
  bool ReadKeywordAreaLine(const std::string& name, TicKeywords* keywords) {
    std::string line = files_.ReadAnyLine(3);
    for (;;) {
      if (keywords != nullptr) keywords->Take(line);
      if (line.size() > 4 && Upper(line.substr(0, 4)) == "AREA" &&
          (line[4] == ' ' || line[4] == '\t')) {
        TrimKeywordAreaLine(&line);
        area_lines_.push_back({Upper(line), name});
        return true;
      }
      if (files_.AtEnd(3)) break;
      line = files_.ReadAnyLine(3);
    }
    NoteTic(name, 1,
            "the TIC file has no Area line, and a run adds no area of it to the bulletin: "
            "add one or remove the file");
    return false;
  }

  // One record a line: three fields, the last ended by the line end.
  void CheckTable() {
    const std::string table = "TAVLORIX.DAT";
    FileLines lines =
        ReadLines(table, "create the area table, one record a line: key,heading,block file", {});
    if (!lines.readable) return;
    files_.Open(table, 2, Mode::kInput);
    try {
      while (!files_.AtEnd(2) && CheckRecordLine(lines)) {
      }
    } catch (const Error&) {
      // Only the reads of CheckRecordLine raise, and it notes what they mean.
      table_laid_out_ = false;
    }
    files_.Close(2);
    // The keys of a table laid out wrong are not the keys a run reads.
    if (table_laid_out_) CheckArrivedAreas(static_cast<long>(lines.texts.size()) + 1);
  }

  // The fields that a field read takes from one table line, up to the one
  // that ends at a line end or at the end of the file.
  struct LineFields {
    std::vector<std::string> fields;
    std::optional<long> runs_to;  // a field went on to this later line
    bool complete = true;         // false: the file ended inside a field read
  };

  LineFields ReadLineFields(const FileLines& lines) {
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
  bool CheckRecordLine(const FileLines& lines) {
    long line = lines.LineOf(files_.Offset(2));
    LineFields read = ReadLineFields(lines);
    const std::vector<std::string>& fields = read.fields;
    const std::string three = " fields where a record has three (key,heading,block file): ";
    const std::string table = "TAVLORIX.DAT";
    if (!read.complete) {
      table_laid_out_ = false;
      Note(table, line, Severity::kError,
           fields.empty() ? "only blanks after the last record; a run fails on them: remove them"
                          : "the table ends inside a record: complete it with three fields");
      return false;
    }
    if (read.runs_to || fields.size() != 3) table_laid_out_ = false;
    if (read.runs_to) {
      Note(table, line, Severity::kError,
           "a double quote opens a field that runs on to line " + std::to_string(*read.runs_to) +
               ": close the quote on this line");
    } else if (fields.size() == 1 && fields[0].empty() && lines.texts[line - 1].empty()) {
      Note(table, line, Severity::kError,
           "empty line: remove it; a line end ends a field, so it shifts every record after it");
    } else if (fields.size() < 3) {
      Note(table, line, Severity::kError,
           std::to_string(fields.size()) + three + "add the missing ones");
    } else if (fields.size() > 3) {
      Note(table, line, Severity::kError,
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
      Note("TAVLORIX.DAT", line, Severity::kWarning,
           "the key " + key + " was given on line " + std::to_string(first->second) +
               " already, and a run uses only the first: remove or correct one");
      return;
    }
    // The block file of an area that has not arrived is not read this week;
    // under --keep-going, one that a run skips costs only its lines.
    bool arrived = arriving_.count(key) > 0;
    bool skips = arrived && options_.keep_going;
    Weights weights{Severity::kWarning, Severity::kError, ""};
    if (!arrived) {
      weights = {Severity::kWarning, Severity::kWarning,
                 "; a run fails the week " + key + " arrives"};
    } else if (skips) {
      weights = {Severity::kWarning, Severity::kWarning,
                 "; with --keep-going a run skips it and ends with exit status 3"};
    }
    if (!blocks_.insert({block, weights.suffix}).second) return;
    if (block.empty()) {
      Note("TAVLORIX.DAT", line, arrived ? Severity::kError : Severity::kWarning,
           "the record names no block file: name it in the third field" +
               (arrived ? "" : weights.suffix));
      return;
    }
    try {
      NoteCutName("TAVLORIX.DAT", line, "the block file " + block + " is read as ", block,
                  ResolveName(block, fs_.CurrentDirectory()),
                  "name that file in the third field, or rename it");
    } catch (const Error&) {
      // The open below says what is wrong with the name.
    }
    std::optional<Error> open_error;
    ReadLines(block, weights, &open_error);
    if (!open_error) {
      NoteAlias("TAVLORIX.DAT", line, "the block file", block);
      return;
    }
    // A name a run refuses is never skipped.
    bool survived = !arrived || (skips && IsSkippable(*open_error));
    Note("TAVLORIX.DAT", line, survived ? Severity::kWarning : Severity::kError,
         "the block file " + block + " cannot be opened (" + ReasonOf(*open_error) +
             "): " + DidYouMean(block, "create the file or correct the record") +
             (survived ? weights.suffix : ""));
  }

  FileSystem& fs_;
  ChannelTable files_;
  CheckOptions options_;
  std::vector<Finding> findings_;
  std::optional<std::string> inbound_;  // line 1, when it names a directory
  // Line 2 and its full name, when it names a file in an existing directory.
  std::optional<std::pair<std::string, FullName>> bulletin_;
  // The area line of each TIC file, upper-cased, and the file.
  std::vector<std::pair<std::string, std::string>> area_lines_;
  std::set<std::string> arriving_;  // the area items a run reads of them
  std::vector<ArrivedItem> arrived_;
  bool table_laid_out_ = true;  // one record a line, as far as the check read
  int tic_warnings_ = 0;
  int tic_files_ = 0;  // the entries a run's listing scan opens
  std::map<std::string, long> keys_;
  std::set<std::pair<std::string, std::string>> blocks_;  // with how they weigh
};

}  // namespace

std::string FindingLine(const Finding& finding) {
  return ShownText(finding.file + ":" + std::to_string(finding.line) +
                   (finding.severity == Severity::kError ? ": error: " : ": warning: ") +
                   finding.text);
}

std::vector<Finding> CheckSetup(FileSystem& fs, const CheckOptions& options) {
  Checker checker(fs, options);
  return checker.Run();
}

}  // namespace tavlorix
