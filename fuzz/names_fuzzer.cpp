// Arbitrary names through name resolution and the POSIX file system.
//
// Every name is resolved against a few current directories and held against
// the name model. Names that resolve to a place inside the fuzzer's own
// sandbox are then opened for input or output, or matched as a pattern, there;
// what happens must be what the resolved name means: the file it names is
// opened, created under that name in that directory, or refused with the
// error of the case, and nothing else below the sandbox changes. Names that
// resolve elsewhere never reach the file system.
//
// Input: byte 0 chooses the current directory given to the model (bits 0-1),
// whether the sandbox's own full name is put in front of the name (bit 2) and
// the operation (bits 3-4: open for input, open for output, otherwise match
// for a pattern and open for input for a name); the rest is the name.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/error.h"
#include "dos/dos_name.h"
#include "fuzz/fuzz_directory.h"
#include "fuzz/fuzz_tree.h"
#include "fuzz/name_model.h"
#include "platform/posix/posix_file_system.h"

namespace tavlorix::fuzz {
namespace {

namespace fs = std::filesystem;

std::string FirstBytes(PosixFileSystem& posix, const FullName& name) {
  std::unique_ptr<HostFile> file = posix.OpenInput(name);
  char bytes[256];
  return std::string(bytes, file->Read(bytes, sizeof bytes));
}

[[noreturn]] void Finding(const std::string& name, const std::string& what) {
  std::fprintf(stderr, "name [%s]: %s\n", Printable(name).c_str(), what.c_str());
  std::abort();
}

// The current directories the model and ResolveName are compared under.
const char* const kCurrentDirectories[] = {
    "\\", "\\BBS", "\\A\\B\\C",
    ("\\DIRNAME1.EXT\\DIRNAME2.EXT\\DIRNAME3.EXT\\DIRNAME4.EXT\\DIRNAME5.EXT\\DIRNAME6.EXT"
     "\\DIRNAME7.EXT\\DIRNAME8.EXT\\ABCDEFGH.IJ")};

bool Lower(char c) {
  return c >= 'a' && c <= 'z';
}

// What every resolved name holds, whatever it was resolved from.
void CheckShape(const std::string& name, const FullName& full) {
  for (std::size_t i = 0; i < full.components.size(); ++i) {
    const ShortName& part = full.components[i];
    bool last = i + 1 == full.components.size();
    if (part.base().empty() || part.base().size() > 8 || part.ext().size() > 3) {
      Finding(name, "component out of 8.3 shape: " + Printable(part.ToString()));
    }
    for (std::string_view piece : {part.base(), part.ext()}) {
      if (!piece.empty() && piece.back() == ' ') Finding(name, "filling blank kept");
      for (char c : piece) {
        bool wild = c == '*' || c == '?';
        if (Lower(c) || c == '.' || c == '\\' || c == '/' || static_cast<unsigned char>(c) < 0x20 ||
            (wild && !(last && full.pattern))) {
          Finding(name, "bad byte in component " + Printable(part.ToString()));
        }
      }
    }
  }
}

// The name resolved by a NameResolver that has just resolved another name of
// its directory, so that it takes its shortcut wherever it may, against what
// ResolveName gave.
void CompareWithResolver(const std::string& name, const std::string& current, int error,
                         const FullName& got) {
  NameResolver resolver(current);
  std::size_t cut = name.find_last_of("\\/");
  try {
    if (cut != std::string::npos) resolver.Resolve(name.substr(0, cut + 1) + "PRIME.TIC");
  } catch (const Error&) {
  }
  int again = 0;
  FullName full;
  try {
    full = resolver.Resolve(name);
  } catch (const Error& e) {
    again = e.number();
  }
  if (again != error ||
      (error == 0 && (full.ToString() != got.ToString() || full.pattern != got.pattern))) {
    Finding(name, "under " + current + ": the resolver gave error " + std::to_string(again) + " [" +
                      Printable(full.ToString()) + "], ResolveName error " + std::to_string(error) +
                      " [" + Printable(got.ToString()) + "]");
  }
}

void CompareWithModel(const std::string& name, const std::string& current) {
  ModelName expected = ResolveModel(name, current);
  int error = 0;
  FullName got;
  try {
    got = ResolveName(name, current);
  } catch (const Error& e) {
    error = e.number();
  }
  if (error != expected.error) {
    Finding(name, "under " + current + ": error " + std::to_string(error) + ", model " +
                      std::to_string(expected.error) + " [" + Printable(expected.full) + "]");
  }
  CompareWithResolver(name, current, error, got);
  if (error != 0) return;
  CheckShape(name, got);
  if (got.ToString() != expected.full ||
      (!expected.open_question && got.pattern != expected.pattern)) {
    Finding(name, "under " + current + ": [" + Printable(got.ToString()) + "] pattern " +
                      std::to_string(got.pattern) + ", model [" + Printable(expected.full) +
                      "] pattern " + std::to_string(expected.pattern));
  }
}

// The sandbox: a small tree of host entries, some with 8.3 names, some that
// need aliases, one read-only; the working directory is work/deep in it.
struct Sandbox {
  ScratchDirectory root{ScratchDirectory::kStayOutside};
  fs::path work;
  std::vector<ShortName> dos_root;  // the DOS components of the root
  std::string dos_root_text;        // "C:\TMP\TV1A2B3C"
  std::string dos_work;             // the working directory's DOS form
  // The full names (FullName::ToString) of the sandbox's entries, with the
  // host path relative to the root of each.
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> directories;
  std::string read_only;  // the full name of the read-only file
  Tree tree;
};

const char* const kHostDirectories[] = {"work", "work/deep", "work/deep/sub",
                                        "work/deep/Long Directory", "work/deep/sub/a.b.c"};
const char* const kHostFiles[] = {"top.dat",
                                  "work/sibling.dat",
                                  "work/deep/abc.tic",
                                  "work/deep/ABC.TIC",
                                  "work/deep/Long File Name.txt",
                                  "work/deep/x.y.z",
                                  "work/deep/.hidden",
                                  "work/deep/readonly.dat",
                                  "work/deep/sub/inner.dat",
                                  "work/deep/Long Directory/in long.txt",
                                  "work/deep/sub/a.b.c/Mixed.Cas",
                                  "work/deep/TICAREA.DAT",
                                  "work/deep/ticarea.txt"};

// Learns the full names of the sandbox's entries below dir through the file
// system itself: every file holds its own host path, and every directory a
// MARKER file that holds the directory's.
void Learn(Sandbox& box, PosixFileSystem& posix, const FullName& dir) {
  for (const DirEntry& entry : posix.List(dir)) {
    FullName child = dir;
    child.components.push_back(entry.name);
    std::string host = entry.directory ? "" : FirstBytes(posix, child);
    if (entry.name.base() == "MARKER") box.directories[dir.ToString()] = host;
    if (entry.directory) {
      Learn(box, posix, child);
    } else {
      box.files[child.ToString()] = host;
    }
  }
}

Sandbox* MakeSandbox() {
  auto* box = new Sandbox;
  WriteFile(box->root.path() / "marker", ".");
  for (const char* dir : kHostDirectories) {
    fs::create_directories(box->root.path() / dir);
    WriteFile(box->root.path() / dir / "marker", dir);
  }
  for (const char* file : kHostFiles) WriteFile(box->root.path() / file, file);
  chmod((box->root.path() / "work/deep/readonly.dat").c_str(), 0444);
  box->work = box->root.path() / "work/deep";
  InDirectory inside(box->work);
  PosixFileSystem posix;
  box->dos_work = posix.CurrentDirectory();
  FullName root = ResolveName("..\\..", box->dos_work);
  box->dos_root = root.components;
  box->dos_root_text = root.ToString();
  Learn(*box, posix, root);
  box->read_only = ResolveName("READONLY.DAT", box->dos_work).ToString();
  // The sandbox must be seen under its own 8.3 name.
  std::string host_root = box->root.path().filename().string();
  for (char& c : host_root) c = Lower(c) ? static_cast<char>(c - 'a' + 'A') : c;
  if (root.components.back().ToString() != host_root) Finding("", "sandbox seen under an alias");
  box->tree = Snapshot(box->root.path());
  return box;
}

// The names that 8.3 naming alone decides, checked once: a host name that is a
// valid 8.3 name is seen under it, and of two that differ only in case the
// first in byte order keeps it.
void CheckFixedNames(const Sandbox& box) {
  const std::map<std::string, std::string> want = {
      {"\\TOP.DAT", "top.dat"},
      {"\\WORK\\DEEP\\ABC.TIC", "work/deep/ABC.TIC"},
      {"\\WORK\\DEEP\\READONLY.DAT", "work/deep/readonly.dat"},
      {"\\WORK\\DEEP\\SUB\\INNER.DAT", "work/deep/sub/inner.dat"},
      {"\\WORK\\DEEP\\TICAREA.TXT", "work/deep/ticarea.txt"}};
  for (const auto& [dos, host] : want) {
    auto found = box.files.find(box.dos_root_text + dos);
    if (found == box.files.end() || found->second != host) {
      Finding(dos, "not seen as " + host);
    }
  }
  std::size_t markers = std::size(kHostDirectories) + 1;
  if (box.files.size() != std::size(kHostFiles) - 1 + markers) {
    Finding("", "sandbox files not all seen");
  }
  if (box.files.count(box.read_only) == 0) Finding("", "read-only file not seen");
  if (box.directories.size() != std::size(kHostDirectories) + 1) {
    Finding("", "sandbox directories not all seen");
  }
}

bool Inside(const Sandbox& box, const FullName& full) {
  if (full.drive != 'C' || full.components.size() <= box.dos_root.size()) return false;
  for (std::size_t i = 0; i < box.dos_root.size(); ++i) {
    if (!(full.components[i] == box.dos_root[i])) return false;
  }
  return true;
}

FullName Parent(const FullName& full) {
  FullName parent = full;
  parent.components.pop_back();
  parent.pattern = false;
  return parent;
}

struct Outcome {
  int error = 0;
  std::string content;  // what an input open read
};

void ExpectError(const std::string& name, const char* op, const Outcome& got, int want) {
  if (got.error != want) {
    Finding(name, std::string(op) + ": error " + std::to_string(got.error) + ", expected " +
                      std::to_string(want));
  }
}

void CheckInput(const Sandbox& box, const std::string& name, const FullName& full,
                const Outcome& got) {
  std::string key = full.ToString();
  if (box.directories.count(Parent(full).ToString()) == 0)
    return ExpectError(name, "input", got, 76);
  if (box.directories.count(key)) return ExpectError(name, "input", got, 75);
  auto file = box.files.find(key);
  if (file == box.files.end()) return ExpectError(name, "input", got, 53);
  ExpectError(name, "input", got, 0);
  if (got.content != file->second) Finding(name, "opened " + Printable(got.content));
}

void CheckOutput(const Sandbox& box, const std::string& name, const FullName& full,
                 const Outcome& got, const std::vector<std::string>& added) {
  std::string key = full.ToString();
  auto parent = box.directories.find(Parent(full).ToString());
  bool fresh = parent != box.directories.end() && box.directories.count(key) == 0 &&
               box.files.count(key) == 0;
  if (!fresh && !added.empty()) Finding(name, "output created " + Printable(added[0]));
  if (parent == box.directories.end()) return ExpectError(name, "output", got, 76);
  if (box.directories.count(key)) return ExpectError(name, "output", got, 75);
  if (key == box.read_only) return ExpectError(name, "output", got, 75);
  ExpectError(name, "output", got, 0);
  if (!fresh) return;
  fs::path want = fs::path(parent->second) / full.components.back().ToString();
  if (added.size() != 1 || fs::path(added[0]).lexically_normal() != want.lexically_normal()) {
    Finding(name, "output should create " + Printable(want.string()) + ", created " +
                      (added.empty() ? std::string("nothing") : Printable(added[0])));
  }
}

// 8.3 pattern matching, written apart from the product: base and extension filled
// up with blanks, ? any byte, * ? to the end of its part.
bool PartMatches(std::string_view pattern_part, std::string_view text_part, std::size_t width) {
  std::string pattern(pattern_part);
  std::string text(text_part);
  pattern.resize(width, ' ');
  text.resize(width, ' ');
  for (std::size_t i = 0; i < width; ++i) {
    if (pattern[i] == '*') return true;
    if (pattern[i] != '?' && pattern[i] != text[i]) return false;
  }
  return true;
}

void CheckMatch(PosixFileSystem& posix, const Sandbox& box, const std::string& name,
                const FullName& full, const Outcome& got, const std::vector<FullName>& found) {
  FullName parent = Parent(full);
  if (box.directories.count(parent.ToString()) == 0) return ExpectError(name, "match", got, 76);
  ExpectError(name, "match", got, 0);
  std::vector<std::string> want;
  const ShortName& p = full.components.back();
  for (const DirEntry& entry : posix.List(parent)) {
    if (entry.directory) continue;
    if (PartMatches(p.base(), entry.name.base(), 8) && PartMatches(p.ext(), entry.name.ext(), 3)) {
      FullName child = parent;
      child.components.push_back(entry.name);
      want.push_back(child.ToString());
    }
  }
  std::vector<std::string> have;
  for (const FullName& f : found) have.push_back(f.ToString());
  if (have != want) {
    Finding(name, "match gave " + std::to_string(have.size()) + " names, expected " +
                      std::to_string(want.size()));
  }
}

void Restore(const Sandbox& box, const std::vector<std::string>& added) {
  for (const std::string& path : added) fs::remove_all(box.root.path() / path);
}

void ThroughFileSystem(const Sandbox& box, const std::string& name, int op) {
  InDirectory inside(box.work);
  PosixFileSystem posix;
  std::string current = posix.CurrentDirectory();
  // Should a directory beside the sandbox ever take its DOS name, the
  // sandbox's names would mean another directory: touch nothing then.
  if (current != box.dos_work) return;
  FullName full;
  try {
    full = ResolveName(name, current);
  } catch (const Error&) {
    return;
  }
  if (!Inside(box, full)) return;
  if (full.pattern) op = 2;
  Outcome got;
  std::vector<FullName> found;
  try {
    if (op == 1) {
      posix.OpenOutput(full);
    } else if (op == 2) {
      found = posix.Match(full);
    } else {
      got.content = FirstBytes(posix, full);
    }
  } catch (const Error& e) {
    got.error = e.number();
  }
  std::vector<std::string> added = Added(box.tree, Snapshot(box.root.path()));
  if (op == 1) CheckOutput(box, name, full, got, added);
  if (op == 2) CheckMatch(posix, box, name, full, got, found);
  if (op == 0 || op == 3) CheckInput(box, name, full, got);
  if (op != 1 && !added.empty()) Finding(name, "created " + Printable(added[0]));
  Restore(box, added);
}

}  // namespace
}  // namespace tavlorix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavlorix::fuzz;
  static std::unique_ptr<Sandbox> box = [] {
    std::unique_ptr<Sandbox> made(MakeSandbox());
    CheckFixedNames(*made);
    return made;
  }();
  if (size == 0) return 0;
  std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);
  CompareWithModel(name, kCurrentDirectories[data[0] & 3]);
  if (data[0] & 4) name = box->dos_root_text + "\\" + name;
  ThroughFileSystem(*box, name, (data[0] >> 3) & 3);
  return 0;
}
