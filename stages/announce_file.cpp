#include "stages/announce_file.h"

#include <charconv>
#include <vector>

#include "common/text.h"

namespace tavlorix {
namespace {

// The keywords, in upper case.
enum class Key {
  kArea,
  kAddress,
  kDestination,
  kFrom,
  kTo,
  kSubject,
  kOrigin,
  kPassword,
  kDirectory,
  kSplit
};

struct KeyName {
  const char* upper;
  Key key;
};

constexpr KeyName kKeys[] = {
    {"AREA", Key::kArea},
    {"ADDRESS", Key::kAddress},
    {"DESTINATION", Key::kDestination},
    {"FROM", Key::kFrom},
    {"TO", Key::kTo},
    {"SUBJECT", Key::kSubject},
    {"ORIGIN", Key::kOrigin},
    {"PASSWORD", Key::kPassword},
    {"DIRECTORY", Key::kDirectory},
    {"SPLIT", Key::kSplit},
};

constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The lines of text, ended by LF, CR LF or CR.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string Quoted(std::string_view text) {
  return "'" + ShownAreaLine(text) + "'";
}

struct Parser {
  ParsedAnnouncement parsed;
  long seen[kKeyCount] = {};  // the line each key was given on

  void Fail(long line, std::string cause) {
    if (!parsed.error) parsed.error = AnnounceFileError{line, std::move(cause)};
  }

  // A name or subject field of a packed message.
  void Field(long line, std::string_view what, std::string_view value, std::size_t max,
             std::string* field) {
    if (value.size() > max) {
      Fail(line, std::string(what) + " is " + std::to_string(value.size()) +
                     " bytes long; a message holds at most " + std::to_string(max));
    }
    *field = value;
  }

  void Address(long line, std::string_view value, FidoAddress* address) {
    std::optional<FidoAddress> parsed_address = ParseFidoAddress(value);
    if (!parsed_address) {
      Fail(line, "bad address " + Quoted(value) + ": write zone:net/node or zone:net/node.point");
      return;
    }
    *address = *parsed_address;
  }

  void Split(long line, std::string_view value) {
    std::size_t split = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), split);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
        split < kMinSplit || split > kMaxSplit) {
      Fail(line, "bad Split " + Quoted(value) + ": give a number of bytes from " +
                     std::to_string(kMinSplit) + " to " + std::to_string(kMaxSplit));
      return;
    }
    parsed.announcement.split = split;
  }

  void Take(long line, Key key, std::string_view value) {
    Announcement& a = parsed.announcement;
    EchomailHeader& h = a.header;
    switch (key) {
      case Key::kArea:
        if (value.find_first_of(" \t") != std::string_view::npos) {
          Fail(line, "the area tag " + Quoted(value) + " holds a blank");
        }
        h.area = value;
        return;
      case Key::kAddress:
        return Address(line, value, &h.from_address);
      case Key::kDestination:
        return Address(line, value, &h.to_address);
      case Key::kFrom:
        return Field(line, "From", value, kMaxFidoName, &h.from);
      case Key::kTo:
        return Field(line, "To", value, kMaxFidoName, &h.to);
      case Key::kSubject:
        return Field(line, "Subject", value, kMaxFidoSubject, &h.subject);
      case Key::kOrigin:
        a.origin_given = true;
        h.origin = value;
        return;
      case Key::kPassword:
        if (value.size() > 8) {
          Fail(line, "the packet password is " + std::to_string(value.size()) +
                         " bytes long; a packet holds at most 8");
        }
        h.password = value;
        return;
      case Key::kDirectory:
        a.directory = value;
        a.directory_line = line;
        return;
      case Key::kSplit:
        return Split(line, value);
    }
  }

  void Line(long number, std::string_view line) {
    std::string_view text = Trimmed(line);
    if (text.empty() || text.front() == ';') return;
    for (char c : text) {
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
        return Fail(number, "a control byte in the line: write text only");
      }
    }
    std::size_t blank = text.find_first_of(" \t");
    std::string_view word = text.substr(0, blank);
    std::string_view value = blank == std::string_view::npos ? "" : Trimmed(text.substr(blank));
    std::string upper = Upper(word);
    for (std::size_t i = 0; i < kKeyCount; ++i) {
      if (upper != kKeys[i].upper) continue;
      if (seen[i] != 0) {
        return Fail(number, "the keyword " + std::string(word) + " was given on line " +
                                std::to_string(seen[i]) + " already");
      }
      if (value.empty()) return Fail(number, std::string(word) + " without a value");
      seen[i] = number;
      return Take(number, kKeys[i].key, value);
    }
    Fail(number, "unknown keyword " + Quoted(word) +
                     ": the keywords are Area, Address, Destination, From, To, Subject, Origin, "
                     "Password, Directory, Split");
  }

  bool Given(Key key) const {
    for (std::size_t i = 0; i < kKeyCount; ++i) {
      if (kKeys[i].key == key) return seen[i] != 0;
    }
    return false;
  }

  long LineOf(Key key) const {
    for (std::size_t i = 0; i < kKeyCount; ++i) {
      if (kKeys[i].key == key) return seen[i];
    }
    return 0;
  }

  void Finish() {
    if (!Given(Key::kArea)) Fail(0, "no Area line: name the echomail area, as 'Area ANNOUNCE'");
    if (!Given(Key::kAddress)) {
      Fail(0, "no Address line: give this system's address, as 'Address 2:5020/1042'");
    }
    if (!Given(Key::kDirectory)) {
      Fail(0, "no Directory line: name the directory the tosser takes packets from");
    }
    EchomailHeader& h = parsed.announcement.header;
    if (!Given(Key::kDestination)) h.to_address = h.from_address;
    std::size_t origin_line = OriginLineSize(h.origin, h.from_address);
    if (parsed.announcement.origin_given && origin_line > kMaxOriginLine) {
      Fail(LineOf(Key::kOrigin), "the origin line would be " + std::to_string(origin_line) +
                                     " bytes long, more than " + std::to_string(kMaxOriginLine) +
                                     ": shorten Origin");
    }
  }
};

}  // namespace

ParsedAnnouncement ParseAnnounceFile(std::string_view text) {
  Parser parser;
  std::vector<std::string_view> lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size() && !parser.parsed.error; ++i) {
    parser.Line(static_cast<long>(i + 1), lines[i]);
  }
  if (!parser.parsed.error) parser.Finish();
  return parser.parsed;
}

std::string AnnounceFileMessage(std::string_view file, const AnnounceFileError& error) {
  std::string text(file);
  if (error.line > 0) text += ":" + std::to_string(error.line);
  return text + ": " + error.cause;
}

}  // namespace tavlorix
