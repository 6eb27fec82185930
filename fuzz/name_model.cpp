#include "fuzz/name_model.h"

#include <vector>

namespace tavlorix::fuzz {
namespace {

constexpr int kBadFileNameOrNumber = 52;
constexpr int kBadFileName = 64;
constexpr int kDeviceUnavailable = 68;
constexpr std::size_t kLongestFullName = 129;

// Raised inside the model and turned into its result.
struct Refused {
  int error;
};

// The model's own upper-casing: it is written apart from the product's.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool IsDevice(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return false;
  std::string head = Upper(name.substr(0, 4));
  for (const char* device :
       {"KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"}) {
    if (head == device) return true;
  }
  return false;
}

bool Refuses(unsigned char c) {
  if (c < 0x20) return true;
  for (char bad : std::string_view("\"+,:;<=>[]|")) {
    if (c == static_cast<unsigned char>(bad)) return true;
  }
  return false;
}

std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> parts(1);
  for (char c : path) {
    if (c == '\\' || c == '/') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// "." and empty components go, ".." takes the one before it.
std::vector<std::string> Normalised(const std::vector<std::string>& parts) {
  std::vector<std::string> kept;
  for (const std::string& part : parts) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (kept.empty()) throw Refused{kBadFileName};
      kept.pop_back();
      continue;
    }
    if (part[0] == '.') throw Refused{kBadFileName};
    kept.push_back(part);
  }
  return kept;
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

struct Component {
  std::string text;        // BASE or BASE.EXT
  bool wild = false;       // * or ? in what is kept
  bool wild_lost = false;  // * or ? in extension bytes that are dropped
};

// The 8.3 form of one component: base and extension cut and checked.
Component ShortForm(const std::string& part) {
  std::string base;
  std::string ext;
  bool in_ext = false;
  Component out;
  for (char c : part) {
    if (Refuses(static_cast<unsigned char>(c))) throw Refused{kBadFileName};
    if (c == '.') {
      if (in_ext) throw Refused{kBadFileName};
      in_ext = true;
      continue;
    }
    if (base.size() == 8) in_ext = true;  // a ninth byte begins the extension
    bool wild = c == '*' || c == '?';
    if (in_ext && ext.size() == 3) {
      out.wild_lost = out.wild_lost || wild;
      continue;
    }
    (in_ext ? ext : base) += c;
    out.wild = out.wild || wild;
  }
  base = WithoutTrailingBlanks(base);
  ext = WithoutTrailingBlanks(ext);
  if (base.empty()) throw Refused{kBadFileName};
  out.text = ext.empty() ? base : base + "." + ext;
  return out;
}

ModelName Resolve(std::string_view name, std::string_view current) {
  if (name.empty()) throw Refused{kBadFileNameOrNumber};
  if (IsDevice(name)) throw Refused{kDeviceUnavailable};
  std::string upper = Upper(name);
  char drive = 'C';
  std::string_view rest = upper;
  if (upper.size() >= 2 && upper[1] == ':' && upper[0] >= 'A' && upper[0] <= 'Z') {
    drive = upper[0];
    rest.remove_prefix(2);
  }
  std::string path(rest);
  if (path.empty() || (path[0] != '\\' && path[0] != '/')) {
    if (drive != 'C') throw Refused{kDeviceUnavailable};
    path = std::string(current) + "\\" + path;
  }
  std::vector<std::string> parts = Normalised(Split(path));
  ModelName result;
  result.full = std::string(1, drive) + ":";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Component c = ShortForm(parts[i]);
    bool last = i + 1 == parts.size();
    if ((c.wild || c.wild_lost) && !last) throw Refused{kBadFileName};
    if (last) {
      result.pattern = c.wild;
      result.open_question = c.wild_lost;
    }
    result.full += "\\" + c.text;
  }
  if (parts.empty()) result.full += "\\";
  if (result.full.size() > kLongestFullName) throw Refused{kBadFileName};
  return result;
}

}  // namespace

ModelName ResolveModel(std::string_view name, std::string_view current_directory) {
  try {
    return Resolve(name, current_directory);
  } catch (const Refused& refused) {
    ModelName result;
    result.error = refused.error;
    return result;
  }
}

}  // namespace tavlorix::fuzz
