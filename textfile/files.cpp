#include "textfile/files.h"

#include <new>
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
constexpr std::size_t kMaxLine = 32766;

// Appends c to text, which may hold at most limit bytes. Raising here, before
// the byte is stored, keeps a read of an endless line to bounded memory.
void Take(std::string& text, char c, std::size_t limit) {
  if (text.size() >= limit) Raise(kIllegalFunctionCall);
  text.push_back(c);
}

// Takes the run of ordinary bytes that the buffer holds next into text at
// once, no further than limit; the byte that would pass it is left for Take.
void TakePlain(Channel& channel, std::string& text, std::size_t limit) {
  std::string_view run = channel.Plain();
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

std::string ReadLineFrom(Channel& channel) {
  char c;
  if (!channel.Get(&c)) Raise(kInputPastEndOfFile);
  std::string line;
  bool after_lf = false;  // a CR directly after an LF stays in the line
  do {
    if (c == kCr && !after_lf) {
      EndLine(channel);
      return line;
    }
    after_lf = c == kLf;
    if (c != kNul) Take(line, c, kMaxLine);
    if (!after_lf) TakePlain(channel, line, kMaxLine);
  } while (channel.Get(&c));
  return line;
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

// Everything up to the next double quote, which is consumed; the end of the
// file ends the field as well. Then blanks are skipped and a comma or a line
// end is consumed; any other byte begins the next field.
std::string ReadQuoted(Channel& channel) {
  std::string field;
  char c;
  while (channel.Get(&c) && c != kQuote) {
    if (c != kNul) Take(field, c, kMaxLine - 1);
  }
  do {
    if (!channel.Get(&c)) return field;
  } while (c == kBlank);
  if (c == kCr) {
    EndLine(channel);
  } else if (c != kComma) {
    channel.PutBack();
  }
  return field;
}

// The bytes from first up to a comma, a line end or the end of the file, the
// comma and line end consumed. LF, a CR directly after an LF, and NUL are
// dropped.
std::string ReadUnquoted(Channel& channel, char first) {
  std::string field;
  bool after_lf = false;
  char c = first;
  do {
    if (c == kComma) break;
    if (c == kCr && !after_lf) {
      EndLine(channel);
      break;
    }
    bool dropped = c == kLf || c == kCr || c == kNul;
    after_lf = c == kLf;
    if (!dropped) Take(field, c, kMaxLine);
  } while (channel.Get(&c));
  return field;
}

// Leading blanks and TABs go, and trailing blanks; a trailing TAB stays. A
// double quote right after leading TABs opened no quoted field (only blanks
// are skipped before one), and it goes with them.
std::string TrimUnquoted(const std::string& field) {
  std::size_t first = field.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  if (field[first] == kQuote) ++first;
  std::size_t last = field.find_last_not_of(kBlank);
  if (last == std::string::npos || last < first) return {};
  return field.substr(first, last - first + 1);
}

std::string ReadFieldFrom(Channel& channel) {
  char c;
  do {
    if (!channel.Get(&c)) Raise(kInputPastEndOfFile);
  } while (c == kBlank);
  if (c == kQuote) return ReadQuoted(channel);
  return TrimUnquoted(ReadUnquoted(channel, c));
}

}  // namespace

Files::Files(FileSystem& fs) : fs_(fs) {}

Files::~Files() = default;

void Files::Open(std::string_view name, int channel, Mode mode) {
  FullName full = ResolveName(name, fs_.CurrentDirectory());
  if (full.pattern) Raise(kBadFileName);
  if (!InRange(channel)) Raise(kBadFileNameOrNumber);
  if (channels_[channel]) Raise(kFileAlreadyOpen);
  std::string full_name = full.ToString();
  std::unique_ptr<HostFile> file;
  if (mode == Mode::kInput) {
    file = fs_.OpenInput(full);
  } else {
    if (OpenElsewhere(full_name, channel)) Raise(kFileAlreadyOpen);
    file = fs_.OpenOutput(full);
  }
  try {
    channels_[channel] = std::make_unique<Channel>(mode, std::move(full_name), std::move(file));
  } catch (const std::bad_alloc&) {
    Raise(kOutOfMemory);
  }
}

void Files::Close(int channel) {
  if (!IsOpen(channel)) return;
  if (channels_[channel]->mode == Mode::kOutput) Flush(channel);
  channels_[channel].reset();
}

void Files::CloseAll() {
  for (int channel = 1; channel <= kChannels; ++channel) {
    try {
      Close(channel);
    } catch (const Error&) {
      // The end of a run goes on with the other channels.
    }
    channels_[channel].reset();
  }
}

bool Files::IsOpen(int channel) const {
  return InRange(channel) && channels_[channel];
}

bool Files::AtEnd(int channel) {
  Channel& record = Selected(channel);
  if (record.mode == Mode::kOutput) Raise(kBadFileMode);
  char c;
  if (!record.Get(&c)) return true;
  record.PutBack();
  return false;
}

std::string Files::ReadLine(int channel) {
  return ReadLineFrom(Readable(channel));
}

std::string Files::ReadAnyLine(int channel) {
  return ReadAnyLineFrom(Readable(channel));
}

std::uint64_t Files::Offset(int channel) {
  Channel& record = Selected(channel);
  return record.before + record.pos;
}

std::string Files::ReadField(int channel) {
  return ReadFieldFrom(Readable(channel));
}

void Files::WriteLine(int channel, std::string_view text) {
  if (Selected(channel).mode == Mode::kInput) Raise(kBadFileMode);
  Store(channel, text);
  Store(channel, "\r\n");
}

void Files::DeletePattern(std::string_view pattern) {
  FullName full = ResolveName(pattern, fs_.CurrentDirectory());
  std::vector<FullName> matches = fs_.Match(full);
  if (matches.empty()) Raise(kFileNotFound);
  for (const FullName& match : matches) {
    if (OpenElsewhere(match.ToString(), 0)) Raise(kFileAlreadyOpen);
    fs_.Delete(match);
  }
}

Channel& Files::Selected(int channel) {
  if (!IsOpen(channel)) Raise(kBadFileNameOrNumber);
  return *channels_[channel];
}

Channel& Files::Readable(int channel) {
  Channel& record = Selected(channel);
  if (record.mode == Mode::kOutput) Raise(kInputPastEndOfFile);
  return record;
}

bool Files::OpenElsewhere(const std::string& full_name, int except) const {
  for (int channel = 1; channel <= kChannels; ++channel) {
    if (channel != except && channels_[channel] && channels_[channel]->full_name == full_name) {
      return true;
    }
  }
  return false;
}

void Files::Store(int channel, std::string_view bytes) {
  for (;;) {
    Channel& record = *channels_[channel];
    bytes.remove_prefix(record.Put(bytes));
    if (bytes.empty()) return;
    Flush(channel);
  }
}

void Files::Flush(int channel) {
  Channel& record = *channels_[channel];
  if (record.truncation_pending) {
    record.file->Truncate();
    record.truncation_pending = false;
  }
  if (record.pos == 0) return;
  std::size_t stored = record.file->Write(record.buffer.data(), record.pos);
  if (stored < record.pos) {
    channels_[channel].reset();  // closes the host file
    Raise(kDiskFull);
  }
  record.pos = 0;
}

}  // namespace tavlorix
