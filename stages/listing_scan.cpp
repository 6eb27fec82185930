#include "stages/listing_scan.h"

#include <optional>
#include <unordered_map>
#include <utility>

#include "common/error.h"
#include "common/text.h"
#include "stages/entry_lines.h"
#include "stages/matching_stage.h"
#include "stages/tic_keywords.h"

namespace tavlorix {
namespace {

constexpr std::uint16_t kUnit = 0x0003;
// With --files the TIC files are read ahead whole up to this size, which
// holds a TIC file as tick processors write them; a bigger one is read on
// from there. The read-ahead holds a fixed number of bytes: at 64 KiB a file
// it held half as many files ahead, and the run caught up with it and made
// the host calls itself.
constexpr std::size_t kWholeTicBytes = 4 * 1024;
enum ListingScanStep : std::uint16_t {
  kOpenListing = 1,
  kOpenAreaList,
  kTestListingEnd,
  kReadListingLine,
  kBuildTicName,
  kOpenTicFile,
  kReadAreaLine,
  kWriteAreaLine,
  kCloseTicFile,
  kCloseListing,
  kCloseAreaList,
  kCloseChannel3,
  kReopenListing,
  kTestListingEndAgain,
  kReadListingLineAgain,
  kCloseListingAgain,
  kShowNothingToProcess,
};

// The inbound directory, a backslash, the name field (columns 1 to 8) and the
// extension field (columns 10 to 12), blanks kept: the file name resolution
// does not count blanks at the end of either part. Built in one piece: the
// run builds it twice for every TIC file. A text never grows past
// kMaxTextLength.
std::string TicFileName(const Run& run, std::string_view entry) {
  std::string_view base = entry.substr(0, 8);
  std::string_view ext = entry.substr(9, 3);
  std::size_t size = run.inbound.size() + 1 + base.size() + 1 + ext.size();
  if (size > kMaxTextLength) Raise(kIllegalFunctionCall);
  std::string name;
  name.reserve(size);
  name.append(run.inbound).append("\\").append(base).append(".").append(ext);
  return name;
}

// The TIC file as a sysop names it: the fields without their filling blanks.
std::string ShownTicName(const Run& run, std::string_view entry) {
  std::string base(entry.substr(0, 8));
  std::string ext(entry.substr(9, 3));
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return run.inbound + "\\" + base + "." + ext;
}

// Made for every TIC file's area line: without a branch, so that the
// compiler checks many bytes at once.
bool HasControlByte(std::string_view line) {
  unsigned found = 0;
  for (char c : line) {
    auto byte = static_cast<unsigned char>(c);
    found |= static_cast<unsigned>(byte < 0x20) | static_cast<unsigned>(byte == 0x7F);
  }
  return found != 0;
}

// Notes a TIC file whose area line is not of the usual form: such files come
// from tick processors that write other lines first or end lines in LF, and
// without a word their areas silently miss the bulletin.
void WarnUnkeyed(Run& run, std::string_view entry, std::string_view line) {
  RunWarnings& warnings = run.warnings;
  if (warnings.unkeyed_count++ >= RunWarnings::kShownUnkeyed) return;
  std::string text = "tavlorix: warning: " + ShownTicName(run, entry);
  std::string path = run.channels.HostPath(3);
  if (!path.empty()) text += " (" + path + ")";
  text += ": its area line '" + ShownAreaLine(Upper(line)) + "' ";
  text += BeginsWithArea(line) ? "holds a TAB or other control byte (LF line ends read as one line)"
                               : "does not begin with Area";
  warnings.unkeyed.push_back(ShownText(text) +
                             "; --area-keyword finds the Area line anywhere in the file\n");
}

// The first line that begins with Area, in any letter case, and a blank or
// TAB, trimmed (TrimKeywordAreaLine); none when the file has no such line. Tick
// processors write other lines first, and some end lines in LF alone. A file
// without any line fails at the first read, as a TIC file always has. Every
// line read goes to *keywords as well, when given.
std::optional<std::string> KeywordAreaLine(Run& run, TicKeywords* keywords) {
  std::string line = run.channels.ReadAnyLine(3);
  for (;;) {
    if (keywords != nullptr) keywords->Take(line);
    if (BeginsWithArea(line)) {
      TrimKeywordAreaLine(&line);
      return line;
    }
    Step(run, {kUnit, kReadAreaLine});
    if (run.channels.AtEnd(3)) return std::nullopt;
    line = run.channels.ReadAnyLine(3);
  }
}

// The rest of the TIC file, after its area line, into *keywords: each line
// only as far as a keyword line can use it, so that a TIC file of any size
// and any line length is read in bounded memory and fails only where
// reading its area line would have.
void ReadKeywordLines(Run& run, TicKeywords* keywords, std::string* line) {
  while (run.channels.ReadLineStart(3, line, TicKeywords::kLineBytes)) keywords->Take(*line);
}

// The sizes of the files in the inbound directory by their DOS names, listed
// at the first file whose TIC file gives no size.
class InboundSizes {
 public:
  // The size of the file of that name beside the TIC files, when there is
  // one that a DOS name reaches and its size fits the column.
  std::optional<std::uint64_t> Of(Run& run, const std::string& name) {
    try {
      FileSystem& fs = run.host.files();
      std::string current = fs.CurrentDirectory();
      if (!listed_) List(fs, ResolveName(run.inbound, current));
      FullName full = ResolveName(run.inbound + "\\" + name, current);
      if (full.pattern || full.components.empty()) return std::nullopt;
      ShortName file = full.components.back();
      full.components.pop_back();
      if (full.ToString() != inbound_) return std::nullopt;
      auto found = sizes_.find(file.ToString());
      if (found == sizes_.end() || found->second > TicKeywords::kMaxSize) return std::nullopt;
      return found->second;
    } catch (const Error&) {
      return std::nullopt;
    }
  }

 private:
  void List(FileSystem& fs, const FullName& inbound) {
    listed_ = true;
    inbound_ = inbound.ToString();
    for (const DirEntry& entry : fs.List(inbound)) {
      if (!entry.directory && !entry.outside) sizes_.emplace(entry.name.ToString(), entry.size);
    }
  }

  bool listed_ = false;
  std::string inbound_;  // the full name of the inbound directory
  std::unordered_map<std::string, std::uint64_t> sizes_;
};

// The area item that an area line is read back as from the area list, as a
// field is read: its LF bytes and a CR right after an LF dropped (a line
// ends only at a CR that follows no LF), then the blanks and TABs before it
// and the blanks after it gone; *copy holds it where bytes are dropped. A
// line with a comma or a double quote is read back otherwise, and its files
// are left out.
std::optional<std::string_view> AreaItem(std::string_view area, std::string* copy) {
  if (area.find_first_of(",\"") != std::string_view::npos) return std::nullopt;
  if (area.find('\n') != std::string_view::npos) {
    copy->clear();
    for (std::size_t i = 0; i < area.size(); ++i) {
      if (area[i] == '\n' || (area[i] == '\r' && i > 0 && area[i - 1] == '\n')) continue;
      copy->push_back(area[i]);
    }
    area = *copy;
  }
  std::size_t first = area.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  return area.substr(first, area.find_last_not_of(' ') + 1 - first);
}

// What --files keeps from one TIC file to the next: the inbound's sizes,
// and the strings a TIC file's keywords and lines are read into.
struct EntryScan {
  InboundSizes sizes;
  TicKeywords keywords;
  std::string line;
  std::string item;
};

// The entry of a TIC file whose area line was read, for --files.
void AddEntry(Run& run, std::string_view area, EntryScan& scan, std::string_view listing_line) {
  const TicKeywords& keywords = scan.keywords;
  if (!keywords.has_file()) {
    run.report.without_file.push_back(ShownTicName(run, listing_line));
    return;
  }
  std::optional<std::string_view> item = AreaItem(area, &scan.item);
  if (!item) return;
  std::optional<std::uint64_t> size = keywords.size();
  if (!size) size = scan.sizes.Of(run, keywords.file());
  FileEntry added = keywords.Entry(*item, size);
  // Tick processors name TIC files by counters or hashes: with
  // --area-keyword the later of two arrivals is the TIC file changed later.
  if (run.area_keyword) added.modified = run.channels.Modified(3);
  run.file_list.Add(added);
}

// Copies the area line of the TIC file of one entry, upper-cased, to the
// area list. With --files the whole TIC file is read, for the entry of the
// file it announces.
void ReadTicFile(Run& run, std::string_view entry, EntryScan& scan) {
  Step(run, {kUnit, kBuildTicName});
  std::string name = TicFileName(run, entry);
  Step(run, {kUnit, kOpenTicFile});
  run.channels.Open(name, 3, Mode::kInput);
  Step(run, {kUnit, kReadAreaLine});
  std::optional<std::string> area;
  scan.keywords.Clear();
  TicKeywords* wanted = run.list_files ? &scan.keywords : nullptr;
  if (run.area_keyword) {
    area = KeywordAreaLine(run, wanted);
  } else {
    area = run.channels.ReadLine(3);
    if (!IsUsualAreaLine(*area)) WarnUnkeyed(run, entry, *area);
    if (wanted != nullptr) wanted->Take(*area);
  }
  if (wanted != nullptr) ReadKeywordLines(run, wanted, &scan.line);
  ++run.report.tic_files;
  if (area) {
    UpperInPlace(&*area);
    if (wanted != nullptr) AddEntry(run, *area, scan, entry);
    Step(run, {kUnit, kWriteAreaLine});
    run.channels.WriteLine(2, *area);
  } else {
    run.report.without_area.push_back(ShownTicName(run, entry));
  }
  Step(run, {kUnit, kCloseTicFile});
  run.channels.Close(3);
}

// With --area-keyword and --keep-going a TIC file that cannot be read is
// skipped, with a warning that names it; the run goes on without it.
void CopyAreaLine(Run& run, std::string_view entry, EntryScan& scan) {
  if (!run.area_keyword || !run.keep_going) return ReadTicFile(run, entry, scan);
  try {
    ReadTicFile(run, entry, scan);
  } catch (Error& error) {
    if (!IsSkippableTic(error)) throw;
    run.channels.Close(3);
    if (!error.place().known()) error.set_place(run.place);
    if (error.number() == kInputPastEndOfFile) error.set_reason("it holds no line");
    run.warnings.skipped_tics.push_back(error);
  }
}

// The TIC files that the listing names, in its order, read on a channel
// table of its own before the run opens the listing (so that closing it does
// not drop the run's lock on it); what cannot be read names nothing more.
std::vector<std::string> ListedTicFiles(Run& run) {
  std::vector<std::string> names;
  ChannelTable listing(run.host.files());
  try {
    listing.Open("TICINFO.DAT", 1, Mode::kInput);
    std::string line;
    while (!listing.AtEnd(1)) {
      listing.ReadLine(1, &line);
      if (IsTicEntry(line)) names.push_back(TicFileName(run, line));
    }
  } catch (const Error&) {
  }
  listing.CloseAll();
  return names;
}

void FirstPass(Run& run) {
  std::string line;
  EntryScan scan;
  for (;;) {
    Step(run, {kUnit, kTestListingEnd});
    if (run.channels.AtEnd(1)) return;
    Step(run, {kUnit, kReadListingLine});
    run.channels.ReadLine(1, &line);
    if (IsTicEntry(line)) CopyAreaLine(run, line, scan);
  }
}

// Whether the listing names a TIC file; reads no further than the first one.
bool SecondPass(Run& run) {
  Step(run, {kUnit, kReopenListing});
  run.channels.Open("TICINFO.DAT", 1, Mode::kInput);
  bool found = false;
  while (!found) {
    Step(run, {kUnit, kTestListingEndAgain});
    if (run.channels.AtEnd(1)) break;
    Step(run, {kUnit, kReadListingLineAgain});
    found = IsTicEntry(run.channels.ReadLine(1));
  }
  Step(run, {kUnit, kCloseListingAgain});
  run.channels.Close(1);
  return found;
}

// The listing is the run's own: missing, it was never made, which a
// directory that refuses new files explains.
void OpenListing(Run& run) {
  try {
    run.channels.Open("TICINFO.DAT", 1, Mode::kInput);
  } catch (Error& error) {
    FileSystem& fs = run.host.files();
    if (error.number() == kFileNotFound &&
        fs.ProbeWrite(ResolveName("TICINFO.DAT", fs.CurrentDirectory())) ==
            WriteRefusal::kDirectory) {
      error.set_reason("not made: no write permission on its directory");
    }
    throw;
  }
}

}  // namespace

// Made for every TIC file: compared in place, without an upper-cased copy.
// Clearing bit 5 turns only 'a' into 'A', 'r' into 'R' and 'e' into 'E'.
bool BeginsWithArea(std::string_view line) {
  if (line.size() <= 4 || (line[4] != ' ' && line[4] != '\t')) return false;
  constexpr char kArea[] = "AREA";
  for (int i = 0; i < 4; ++i) {
    if ((line[i] & ~0x20) != kArea[i]) return false;
  }
  return true;
}

void TrimKeywordAreaLine(std::string* line) {
  std::size_t first = line->find_first_not_of(" \t", 5);
  std::size_t last = line->find_last_not_of(" \t");
  line->erase(first == std::string::npos ? 5 : last + 1);
  line->erase(5, first == std::string::npos ? 0 : first - 5);
  (*line)[4] = ' ';
}

bool IsSkippableTic(const Error& error) {
  // What skips a block file, but a directory gone (the inbound's own), and
  // what a transfer left half done leaves besides: no line, a lock.
  switch (error.number()) {
    case kInputPastEndOfFile:
    case kPermissionDenied:
      return true;
    case kPathNotFound:
      return false;
    default:
      return IsSkippable(error);
  }
}

bool IsUsualAreaLine(std::string_view line) {
  return BeginsWithArea(line) && !HasControlByte(line);
}

bool IsTicEntry(std::string_view line) {
  return line.size() >= 12 && line.substr(8, 4) == " TIC";
}

bool ListingScan(Run& run) {
  run.warnings.unkeyed.clear();
  run.warnings.unkeyed_count = 0;
  run.warnings.skipped_tics.clear();
  run.file_list.Clear();
  Step(run, {kUnit, kOpenListing});
  // Of each TIC file the run reads the first line, which its first block
  // holds; with --files, the whole file.
  if (run.list_files) {
    std::vector<std::string> names = ListedTicFiles(run);
    run.file_list.Reserve(names.size());
    run.channels.ExpectInput(std::move(names), kWholeTicBytes, true);
  } else {
    run.channels.ExpectInput(ListedTicFiles(run), ChannelTable::kBufferSize, false);
  }
  OpenListing(run);
  Step(run, {kUnit, kOpenAreaList});
  run.channels.Open("TICAREA.DAT", 2, Mode::kOutput);
  FirstPass(run);
  run.host.files().ConfineLinks(std::nullopt);  // the TIC files are read
  run.file_list.Sort(AppendEntryLines, run.host,
                     run.html() ? FileList::LayOut(AppendEntryRow) : nullptr);
  Step(run, {kUnit, kCloseListing});
  run.channels.Close(1);
  Step(run, {kUnit, kCloseAreaList});
  run.channels.Close(2);
  Step(run, {kUnit, kCloseChannel3});
  run.channels.Close(3);
  if (SecondPass(run)) return true;
  // 40 minus half the 31 characters, the exact half going to the even neighbour.
  Step(run, {kUnit, kShowNothingToProcess});
  run.console.ShowMessage(12, 24, "Nothing to Process at this time");
  run.report.nothing_to_process = true;
  return false;
}

}  // namespace tavlorix
