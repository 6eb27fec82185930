#include "textfile/channel_table.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "common/error.h"
#include "textfile/channel.h"

namespace tavlorix {

namespace {

constexpr char kNul = 0x00;
constexpr char kLf = 0x0A;
constexpr char kCr = 0x0D;
constexpr char kBlank = ' ';
constexpr char kQuote = '"';
constexpr char kComma = ',';

// The longest line a read can hold; a quoted field's opening quote takes one
// of these bytes.
constexpr std::size_t kMaxLine = ChannelTable::kLongestLine;

// Appends c to text, which may hold at most limit bytes. Raising here, before
// the byte is stored, keeps a read of an endless line to bounded memory.
void Take(std::string& text, char c, std::size_t limit) {
  if (text.size() >= limit) Raise(kIllegalFunctionCall);
  text.push_back(c);
}

// Takes the run of ordinary bytes that the buffer holds next into text at
// once, no further than limit; the byte that would pass it is left for Take.
// stop is the one printable byte that ends the run as well (Channel::Plain).
void TakePlain(Channel& channel, std::string& text, std::size_t limit, char stop = kCr) {
  std::string_view run = channel.Plain(stop);
  run = run.substr(0, limit - std::min(limit, text.size()));
  text.append(run);
  channel.Skip(run.size());
}

// After the CR that ends a line: an LF directly after it belongs to the line
// end; any other byte is left for the next read.
void EndLine(Channel& channel) {
  char c;
  if (channel.Get(&c) && c != kLf) channel.PutBack();
}

// The ordinary bytes are taken a run at a time; a CR, LF, NUL or Ctrl-Z is
// dealt with one byte at a time.
void ReadLineFrom(Channel& channel, std::string& line) {
  char c;
  if (!channel.Get(&c)) Raise(kInputPastEndOfFile);
  channel.PutBack();
  line.clear();
  bool after_lf = false;  // a CR directly after an LF stays in the line
  for (;;) {
    if (!after_lf) TakePlain(channel, line, kMaxLine);
    if (!channel.Get(&c)) return;
    if (c == kCr && !after_lf) {
      EndLine(channel);
      return;
    }
    after_lf = c == kLf;
    if (c != kNul) Take(line, c, kMaxLine);
  }
}

// As ReadLineFrom, but LF alone ends the line as well.
std::string ReadAnyLineFrom(Channel& channel) {
  char c;
  if (!channel.Get(&c)) Raise(kInputPastEndOfFile);
  std::string line;
  do {
    if (c == kCr) {
      EndLine(channel);
      return line;
    }
    if (c == kLf) return line;
    if (c != kNul) Take(line, c, kMaxLine);
    TakePlain(channel, line, kMaxLine);
  } while (channel.Get(&c));
  return line;
}

// Passes over the NUL bytes the buffer holds next at once: a file with a
// hole in it reads as millions of them.
void SkipNuls(Channel& channel) {
  while (channel.pos < channel.count && channel.buffer[channel.pos] == kNul) ++channel.pos;
}

bool ReadLineStartFrom(Channel& channel, std::string& line, std::size_t keep) {
  char c;
  if (!channel.Get(&c)) return false;
  channel.PutBack();
  line.clear();
  for (;;) {
    std::string_view run = channel.Plain();
    line.append(run.substr(0, keep - std::min(keep, line.size())));
    channel.Skip(run.size());
    if (!channel.Get(&c)) return true;
    if (c == kCr) {
      EndLine(channel);
      return true;
    }
    if (c == kLf) return true;
    if (c == kNul) {
      SkipNuls(channel);
    } else if (line.size() < keep) {
      line.push_back(c);
    }
  }
}

// Notes in *unbroken the bytes of field so far, at the first line end
// (CR or LF) that a field read meets inside the field.
void NoteLineEnd(const std::string& field, std::size_t* unbroken) {
  *unbroken = std::min(*unbroken, field.size());
}

// Everything up to the next double quote, which is consumed; the end of the
// file ends the field as well. Then blanks are skipped and a comma or a line
// end is consumed; any other byte begins the next field.
void ReadQuoted(Channel& channel, std::string& field, std::size_t* unbroken) {
  char c;
  for (;;) {
    TakePlain(channel, field, kMaxLine - 1, kQuote);
    if (!channel.Get(&c) || c == kQuote) break;
    if (c == kCr || c == kLf) NoteLineEnd(field, unbroken);
    if (c != kNul) Take(field, c, kMaxLine - 1);
  }
  do {
    if (!channel.Get(&c)) return;
  } while (c == kBlank);
  if (c == kCr) {
    EndLine(channel);
  } else if (c != kComma) {
    channel.PutBack();
  }
}

// The bytes from first up to a comma, a line end or the end of the file, the
// comma and line end consumed. LF, a CR directly after an LF, and NUL are
// dropped.
void ReadUnquoted(Channel& channel, char first, std::string& field, std::size_t* unbroken) {
  bool after_lf = false;
  char c = first;
  do {
    if (c == kComma) break;
    if (c == kCr && !after_lf) {
      EndLine(channel);
      break;
    }
    if (c == kLf) NoteLineEnd(field, unbroken);
    bool dropped = c == kLf || c == kCr || c == kNul;
    after_lf = c == kLf;
    if (!dropped) Take(field, c, kMaxLine);
    if (!after_lf) TakePlain(channel, field, kMaxLine, kComma);
  } while (channel.Get(&c));
}

// Leading blanks and TABs go, and trailing blanks; a trailing TAB stays. A
// double quote right after leading TABs opened no quoted field (only blanks
// are skipped before one), and it goes with them.
void TrimUnquoted(std::string& field, std::size_t* unbroken) {
  std::size_t first = field.find_first_not_of(" \t");
  if (first == std::string::npos) return field.clear();
  if (field[first] == kQuote) ++first;
  std::size_t last = field.find_last_not_of(kBlank);
  if (last == std::string::npos || last < first) return field.clear();
  field.erase(last + 1);
  if (first > 0) field.erase(0, first);
  *unbroken -= std::min(*unbroken, first);
}

// *unbroken: see ChannelTable::ReadField.
void ReadFieldFrom(Channel& channel, std::string& field, std::size_t* unbroken) {
  char c;
  do {
    if (!channel.Get(&c)) Raise(kInputPastEndOfFile);
  } while (c == kBlank);
  field.clear();
  *unbroken = std::string::npos;
  if (c == kQuote) {
    ReadQuoted(channel, field, unbroken);
  } else {
    ReadUnquoted(channel, c, field, unbroken);
    TrimUnquoted(field, unbroken);
  }
  *unbroken = std::min(*unbroken, field.size());
}

void NameFile(Error& error, const Channel& record) {
  error.set_dos_name(record.name);
  error.set_host(record.file->HostPath(), 0);
}

// A failed line read names its line, and a line too long says so: a file
// whose lines end in LF alone is one long line to a read that ends lines at CR.
void NameLine(Error& error, const Channel& record, std::string_view partial) {
  NameFile(error, record);
  error.set_line(record.lines + 1);
  if (error.number() != kIllegalFunctionCall) return;
  error.set_reason(partial.find(kLf) != std::string_view::npos
                       ? "the line runs past 32766 bytes: its lines end in LF without CR"
                       : "the line runs past 32766 bytes");
}

// A refused write says what refused it: a read-only file, or a directory
// that lets no file be made or deleted in it (which a host calls plainly
// "Permission denied", or, for a file never made, "No such file").
// deleting: the file exists, and its directory is asked as well.
void ExplainRefusal(FileSystem& fs, const FullName& name, Error& error, bool deleting = false) {
  if (error.number() != kPathFileAccessError && error.number() != kTooManyFiles) return;
  WriteRefusal refusal = fs.ProbeWrite(name);
  if (deleting && refusal == WriteRefusal::kNone && !name.components.empty()) {
    FullName directory = name;
    directory.components.pop_back();
    refusal = fs.ProbeWrite(directory);
  }
  switch (refusal) {
    case WriteRefusal::kReadOnly:
      error.set_reason("the file is read-only");
      break;
    case WriteRefusal::kDirectory:
      error.set_reason("no write permission on its directory");
      break;
    case WriteRefusal::kNotAFile:
    case WriteRefusal::kNoDirectory:
    case WriteRefusal::kNone:
      break;
  }
}

// The bytes of a text, as a file to read.
class TextFile : public HostFile {
 public:
  explicit TextFile(std::string_view text) : text_(text) {}
  std::size_t Read(char* buffer, std::size_t n) override {
    n = text_.copy(buffer, n);
    text_.remove_prefix(n);
    return n;
  }
  std::size_t Write(const char*, std::size_t) override { return 0; }
  void Truncate() override {}

 private:
  std::string_view text_;
};

}  // namespace

std::vector<TextField> FieldsOf(std::string_view text) {
  Channel channel(Mode::kInput, "", std::make_unique<TextFile>(text));
  std::vector<TextField> fields;
  char c;
  while (channel.Get(&c)) {
    channel.PutBack();
    TextField field;
    field.start = static_cast<std::size_t>(channel.before + channel.pos);
    try {
      ReadFieldFrom(channel, field.text, &field.unbroken);
    } catch (const Error&) {
      break;
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

ChannelTable::ChannelTable(FileSystem& fs) : fs_(fs) {}

ChannelTable::ChannelTable(Host& host) : fs_(host.files()), host_(&host) {}

ChannelTable::~ChannelTable() = default;

void ChannelTable::Open(std::string_view name, int channel, Mode mode) {
  OpenChannel(name, channel, mode, false);
}

void ChannelTable::OpenReplacement(std::string_view name, int channel) {
  OpenChannel(name, channel, Mode::kOutput, true);
}

void ChannelTable::OpenChannel(std::string_view name, int channel, Mode mode, bool replacement) {
  try {
    Resolved resolved = Resolve(name);
    const FullName& full = resolved.full;
    std::string& full_name = resolved.text;
    if (full.pattern) Raise(kBadFileName);
    if (!InRange(channel)) Raise(kBadFileNameOrNumber);
    if (channels_[channel]) Raise(kFileAlreadyOpen);
    std::unique_ptr<HostFile> file;
    if (mode == Mode::kInput) {
      file = fs_.OpenInput(full);
    } else {
      if (OpenElsewhere(full_name, channel)) Raise(kFileAlreadyOpen);
      // The one kept aside would remove the new one's file when dropped later.
      std::erase_if(replaced_, [&](const Replaced& r) { return r.full_name == full_name; });
      try {
        file = replacement ? fs_.OpenReplacement(full) : fs_.OpenOutput(full);
      } catch (Error& error) {
        ExplainRefusal(fs_, full, error);
        throw;
      }
      if (file->InPlaceUnstaged()) unstaged_ = file->HostPath();
    }
    channels_[channel] = std::make_unique<Channel>(mode, std::move(full_name), std::move(file));
    channels_[channel]->name = name;
    channels_[channel]->replacement = replacement;
  } catch (const std::bad_alloc&) {
    Raise(kOutOfMemory);
  } catch (Error& error) {
    error.set_dos_name(name);
    throw;
  }
}

ChannelTable::Resolved ChannelTable::Resolve(std::string_view name) {
  Resolved resolved;
  if (expected_.Take(name, &resolved.full, &resolved.text)) return resolved;
  FullName full = ResolveName(name, fs_.CurrentDirectory());
  std::string text = full.ToString();
  return {std::move(full), std::move(text)};
}

void ChannelTable::CommitReplacements() {
  for (Replaced& replaced : replaced_) {
    try {
      replaced.file->Commit();
    } catch (Error& error) {
      error.set_dos_name(replaced.full_name);
      throw;
    }
  }
  replaced_.clear();
}

void ChannelTable::Close(int channel) {
  if (!IsOpen(channel)) return;
  if (channels_[channel]->mode == Mode::kOutput) {
    Flush(channel);
    channels_[channel]->file->Finished();
  }
  if (channels_[channel]->replacement) {
    Channel& record = *channels_[channel];
    replaced_.push_back(
        {ResolveName(record.full_name, "\\"), record.full_name, std::move(record.file)});
  }
  channels_[channel].reset();
}

void ChannelTable::CloseAll() {
  for (int channel = 1; channel <= kChannels; ++channel) {
    try {
      Close(channel);
    } catch (const Error&) {
      // The end of a run goes on with the other channels.
    }
    channels_[channel].reset();
  }
}

bool ChannelTable::IsOpen(int channel) const {
  return InRange(channel) && channels_[channel];
}

std::string ChannelTable::HostPath(int channel) {
  return Selected(channel).file->HostPath();
}

std::int64_t ChannelTable::Modified(int channel) {
  return Selected(channel).file->Modified();
}

bool ChannelTable::AtEnd(int channel) {
  Channel& record = Selected(channel);
  try {
    if (record.mode == Mode::kOutput) Raise(kBadFileMode);
    char c;
    if (!record.Get(&c)) return true;
    record.PutBack();
    return false;
  } catch (Error& error) {
    NameFile(error, record);
    throw;
  }
}

std::string ChannelTable::ReadLine(int channel) {
  std::string line;
  ReadLine(channel, &line);
  return line;
}

void ChannelTable::ReadLine(int channel, std::string* line) {
  Channel& record = Readable(channel);
  try {
    ReadLineFrom(record, *line);
  } catch (Error& error) {
    NameLine(error, record, *line);
    throw;
  }
  ++record.lines;
}

void ChannelTable::RaiseLongLine(int channel, std::string_view reason) {
  Channel& record = Readable(channel);
  Error error(kIllegalFunctionCall);
  NameFile(error, record);
  error.set_line(record.lines);
  error.set_reason(reason);
  throw error;
}

// Resolved without the names expected: the file is not opened.
std::optional<std::time_t> ChannelTable::ModifiedAt(std::string_view name) {
  try {
    return fs_.ModifiedAt(ResolveName(name, fs_.CurrentDirectory()));
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::string ChannelTable::ReadAnyLine(int channel) {
  Channel& record = Readable(channel);
  try {
    std::string line = ReadAnyLineFrom(record);
    ++record.lines;
    return line;
  } catch (Error& error) {
    NameLine(error, record, "");
    throw;
  }
}

bool ChannelTable::ReadLineStart(int channel, std::string* line, std::size_t keep) {
  Channel& record = Readable(channel);
  try {
    return ReadLineStartFrom(record, *line, keep);
  } catch (Error& error) {
    NameFile(error, record);
    throw;
  }
}

std::uint64_t ChannelTable::Offset(int channel) {
  Channel& record = Selected(channel);
  return record.before + record.pos;
}

std::string ChannelTable::ReadField(int channel) {
  std::string field;
  ReadField(channel, &field);
  return field;
}

void ChannelTable::ReadField(int channel, std::string* field, std::size_t* unbroken) {
  Channel& record = Readable(channel);
  std::size_t ignored;
  try {
    ReadFieldFrom(record, *field, unbroken != nullptr ? unbroken : &ignored);
  } catch (Error& error) {
    NameFile(error, record);
    throw;
  }
}

void ChannelTable::WriteLine(int channel, std::string_view text) {
  Channel& record = Selected(channel);
  if (record.mode == Mode::kInput) {
    Error error(kBadFileMode);
    NameFile(error, record);
    throw error;
  }
  Store(channel, text);
  Store(channel, "\r\n");
}

void ChannelTable::DeletePattern(std::string_view pattern) {
  FullName full = ResolveName(pattern, fs_.CurrentDirectory());
  std::vector<FullName> matches;
  try {
    bool dropped = DropReplacements(full);
    matches = fs_.Match(full);
    if (matches.empty() && !dropped) Raise(kFileNotFound);
  } catch (Error& error) {
    error.set_dos_name(pattern);
    throw;
  }
  for (const FullName& match : matches) {
    try {
      if (OpenElsewhere(match.ToString(), 0)) Raise(kFileAlreadyOpen);
      fs_.Delete(match);
    } catch (Error& error) {
      ExplainRefusal(fs_, match, error, true);
      error.set_dos_name(match.ToString());
      throw;
    }
  }
}

bool ChannelTable::DropReplacements(const FullName& pattern) {
  return std::erase_if(replaced_, [&](const Replaced& replaced) {
           const FullName& name = replaced.name;
           return !pattern.components.empty() && name.drive == pattern.drive &&
                  name.components.size() == pattern.components.size() &&
                  std::equal(name.components.begin(), name.components.end() - 1,
                             pattern.components.begin()) &&
                  MatchesPattern(pattern.components.back(), name.components.back());
         }) > 0;
}

void ChannelTable::ExpectInput(std::vector<std::string> names, std::size_t bytes, bool whole) {
  try {
    expected_.Reset(fs_, std::move(names), host_);
  } catch (const std::bad_alloc&) {
    // Nothing is expected: every open resolves its name itself.
  }
  fs_.ExpectInput(expected_.full_names(), bytes, whole);
}

Channel& ChannelTable::Selected(int channel) {
  if (!IsOpen(channel)) Raise(kBadFileNameOrNumber);
  return *channels_[channel];
}

Channel& ChannelTable::Readable(int channel) {
  Channel& record = Selected(channel);
  if (record.mode == Mode::kOutput) Raise(kInputPastEndOfFile);
  return record;
}

bool ChannelTable::OpenElsewhere(const std::string& full_name, int except) const {
  for (int channel = 1; channel <= kChannels; ++channel) {
    if (channel != except && channels_[channel] && channels_[channel]->full_name == full_name) {
      return true;
    }
  }
  return false;
}

void ChannelTable::Store(int channel, std::string_view bytes) {
  for (;;) {
    Channel& record = *channels_[channel];
    bytes.remove_prefix(record.Put(bytes));
    if (bytes.empty()) return;
    Flush(channel);
  }
}

void ChannelTable::Flush(int channel) {
  Channel& record = *channels_[channel];
  std::size_t stored = 0;
  try {
    if (record.truncation_pending) {
      record.file->Truncate();
      record.truncation_pending = false;
    }
    if (record.pos == 0) return;
    stored = record.file->Write(record.buffer.data(), record.pos);
  } catch (Error& error) {
    NameFile(error, record);
    throw;
  }
  if (stored < record.pos) {
    Error error(kDiskFull);
    NameFile(error, record);
    channels_[channel].reset();  // closes the host file
    throw error;
  }
  record.pos = 0;
}

}  // namespace tavlorix
