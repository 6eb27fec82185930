#include "driver/aliases.h"

#include <cctype>
#include <vector>

#include "common/error.h"
#include "common/text.h"
#include "dos/short_names.h"

namespace tavlorix {
namespace {

struct Part {
  std::size_t start;
  std::string_view text;
};

// The parts of a name between its backslashes and slashes, where each begins.
std::vector<Part> PartsOf(std::string_view name) {
  std::vector<Part> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '\\' && name[i] != '/') continue;
    if (i > start) parts.push_back({start, name.substr(start, i - start)});
    start = i + 1;
  }
  return parts;
}

std::string LastPart(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

// The letters and digits of text, upper-cased, at most n of them.
std::string Usable(std::string_view text, std::size_t n) {
  std::string usable;
  for (char c : text) {
    if (usable.size() < n && std::isalnum(static_cast<unsigned char>(c))) {
      usable.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  return usable;
}

// An 8.3 name made of the host name's letters and digits that no entry of
// the directory has.
std::string LinkName(FileSystem& fs, const FullName& directory, const std::string& host_name) {
  std::size_t dot = host_name.find_last_of('.');
  bool has_ext = dot != std::string::npos && dot > 0;
  std::string stem = Usable(host_name.substr(0, has_ext ? dot : host_name.size()), 8);
  std::string ext = has_ext ? Usable(host_name.substr(dot + 1), 3) : "";
  if (stem.empty()) stem = "LINK";
  std::vector<DirEntry> entries;
  try {
    entries = fs.List(directory);
  } catch (const Error&) {
  }
  auto taken = [&](const std::string& base) {
    for (const DirEntry& entry : entries) {
      if (entry.name == ShortName(base, ext)) return true;
    }
    return false;
  };
  std::string base = stem;
  for (char digit = '1'; taken(base) && digit <= '9'; ++digit) {
    base = stem.substr(0, 7) + digit;
  }
  return ext.empty() ? base : base + "." + ext;
}

// text in single quotes for a shell, where it needs them.
std::string Quoted(const std::string& text) {
  bool plain = !text.empty();
  for (char c : text) {
    plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' ||
                      c == '_' || c == '-');
  }
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Where the link goes, from the working directory when it lies below it.
std::string LinkPath(FileSystem& fs, const FullName& directory, const std::string& link) {
  std::string cwd = fs.CurrentDirectory();
  std::optional<std::string> here = fs.HostPathOf(ResolveName(cwd, cwd));
  std::optional<std::string> there = fs.HostPathOf(directory);
  if (!there) return link;
  if (here && *there == *here) return link;
  if (here && there->starts_with(*here + "/")) return there->substr(here->size() + 1) + "/" + link;
  return (*there == "/" ? "" : *there) + "/" + link;
}

}  // namespace

std::string LinkAdvice(FileSystem& fs, const FullName& directory, const std::string& host_name,
                       std::string_view written, std::string_view part, std::string_view where) {
  std::string link = LinkName(fs, directory, host_name);
  std::size_t at = static_cast<std::size_t>(part.data() - written.data());
  std::string renamed =
      std::string(written.substr(0, at)) + link + std::string(written.substr(at + part.size()));
  std::string quoted_host = "'";
  for (char c : host_name) quoted_host += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return "give it a name of its own (ln -s " + quoted_host + "' " +
         Quoted(LinkPath(fs, directory, link)) + ", then write " + renamed + " " +
         std::string(where) + "), or rename it to a name of at most 8 bytes and 3 after the dot";
}

std::optional<std::string> AliasWarning(FileSystem& fs, std::string_view name,
                                        std::string_view where) {
  // Every alias holds a ~; most names, and every part of them, none.
  if (name.find('~') == std::string_view::npos) return std::nullopt;
  FullName full;
  try {
    full = ResolveName(name, fs.CurrentDirectory());
  } catch (const Error&) {
    return std::nullopt;
  }
  std::vector<Part> parts = PartsOf(name);
  FullName reached{full.drive, {}, false};
  for (const ShortName& component : full.components) {
    FullName directory = reached;
    reached.components.push_back(component);
    std::string dos = component.ToString();
    if (dos.find('~') == std::string::npos) continue;
    const Part* written = nullptr;
    for (const Part& part : parts) {
      if (Upper(part.text) == dos) written = &part;
    }
    if (written == nullptr) continue;  // a part of the working directory
    std::optional<std::string> path = fs.HostPathOf(reached);
    if (!path) return std::nullopt;
    std::string host = LastPart(*path);
    if (ValidShortName(host) == component) continue;  // its own name
    return "reaches " + host + " only through " + dos + ", the alias that DOS makes of that " +
           "long host name, and a new long name in its directory can move the alias to " +
           "another entry: " + LinkAdvice(fs, directory, host, name, written->text, where);
  }
  return std::nullopt;
}

}  // namespace tavlorix
