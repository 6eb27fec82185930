#include "testing/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "common/error.h"
#include "dos/short_names.h"

namespace tavlorix {

namespace {

std::string Join(const std::string& dir, std::string_view name) {
  return (dir == "/" ? dir : dir + "/") + std::string(name);
}

std::string_view Parent(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// An open file: reads and writes at its own position in bytes shared with
// its entry.
class MemoryFile : public HostFile {
 public:
  MemoryFile(std::shared_ptr<MemoryFileSystem::Data> data, std::string path, bool read_fails,
             const std::time_t& now)
      : data_(std::move(data)), path_(std::move(path)), read_fails_(read_fails), now_(now) {}

  std::size_t Read(char* buffer, std::size_t n) override {
    if (read_fails_) RaiseHost(kDeviceIoError, path_, EIO);
    std::size_t count = std::min(n, data_->bytes.size() - std::min(pos_, data_->bytes.size()));
    std::memcpy(buffer, data_->bytes.data() + pos_, count);
    pos_ += count;
    return count;
  }
  std::size_t Write(const char* buffer, std::size_t n) override {
    std::string& bytes = data_->bytes;
    if (bytes.size() < pos_ + n) bytes.resize(pos_ + n);
    bytes.replace(pos_, n, buffer, n);
    pos_ += n;
    data_->modified = now_;
    return n;
  }
  void Truncate() override {
    data_->bytes.clear();
    data_->modified = now_;
    pos_ = 0;
  }
  std::string HostPath() const override { return path_; }

 private:
  std::shared_ptr<MemoryFileSystem::Data> data_;
  std::string path_;
  bool read_fails_;
  const std::time_t& now_;
  std::size_t pos_ = 0;
};

// Bytes of their own that Commit puts in the place of the file at path.
class MemoryReplacement : public HostFile {
 public:
  MemoryReplacement(MemoryFileSystem& fs, std::string path)
      : fs_(fs), path_(std::move(path)), data_(fs.Beside(path_)) {}
  ~MemoryReplacement() override {
    if (!committed_) fs_.Discard(path_, data_);
  }

  std::size_t Read(char*, std::size_t) override { RaiseHost(kDeviceIoError, path_, EBADF); }
  std::size_t Write(const char* buffer, std::size_t n) override {
    data_->bytes.append(buffer, n);
    return n;
  }
  void Truncate() override { data_->bytes.clear(); }
  std::string HostPath() const override { return path_; }
  void Commit() override {
    if (committed_) return;
    data_->modified = fs_.now;
    fs_.Replace(path_, data_);
    committed_ = true;
  }

 private:
  MemoryFileSystem& fs_;
  std::string path_;
  std::shared_ptr<MemoryFileSystem::Data> data_;
  bool committed_ = false;
};

std::string TemporaryPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".tavlorix";
}

}  // namespace

MemoryFileSystem::MemoryFileSystem(std::string working) : working_(std::move(working)) {
  nodes_["/"].directory = true;
  MakeDirectories(working_);
}

std::string MemoryFileSystem::Absolute(const std::string& relative) const {
  std::string path = working_;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = std::min(relative.find('/', start), relative.size());
    if (end > start) path = Join(path, std::string_view(relative).substr(start, end - start));
    start = end + 1;
  }
  return path;
}

const MemoryFileSystem::Node* MemoryFileSystem::Find(const std::string& path) const {
  auto it = nodes_.find(path);
  return it == nodes_.end() ? nullptr : &it->second;
}

MemoryFileSystem::Node& MemoryFileSystem::At(const std::string& relative) {
  auto it = nodes_.find(Absolute(relative));
  if (it == nodes_.end()) throw std::logic_error("no entry " + relative);
  return it->second;
}

void MemoryFileSystem::MakeDirectories(const std::string& path) {
  if (path == "/") return;
  MakeDirectories(std::string(Parent(path)));
  nodes_[path].directory = true;
}

void MemoryFileSystem::Write(const std::string& relative, const std::string& bytes) {
  std::string path = Absolute(relative);
  MakeDirectories(std::string(Parent(path)));
  Node& node = nodes_[path];
  node.directory = false;
  node.data = std::make_shared<Data>(Data{bytes, now});
}

std::string MemoryFileSystem::Read(const std::string& relative) const {
  const Node* node = Find(Absolute(relative));
  return node != nullptr && node->data != nullptr ? node->data->bytes : "";
}

bool MemoryFileSystem::Exists(const std::string& relative) const {
  return Find(Absolute(relative)) != nullptr;
}

void MemoryFileSystem::MakeDirectory(const std::string& relative) {
  MakeDirectories(Absolute(relative));
}

void MemoryFileSystem::Remove(const std::string& relative) {
  std::string path = Absolute(relative);
  std::string below = path + "/";
  std::erase_if(nodes_, [&](const auto& entry) {
    return entry.first == path || entry.first.starts_with(below);
  });
}

void MemoryFileSystem::SetModified(const std::string& relative, std::time_t when) {
  At(relative).data->modified = when;
}

void MemoryFileSystem::SetReadOnly(const std::string& relative, bool read_only) {
  At(relative).read_only = read_only;
}

void MemoryFileSystem::SetUnreadable(const std::string& relative) {
  At(relative).unreadable = true;
}

void MemoryFileSystem::FailReads(const std::string& relative) {
  At(relative).read_fails = true;
}

void MemoryFileSystem::LockElsewhere(const std::string& relative, bool exclusive) {
  At(relative).lock = exclusive ? 2 : 1;
}

void MemoryFileSystem::Unlock(const std::string& relative) {
  At(relative).lock = 0;
}

std::string MemoryFileSystem::HostPath(const std::string& relative) const {
  return Absolute(relative);
}

std::vector<std::string> MemoryFileSystem::Names(const std::string& relative) const {
  std::vector<std::string> names;
  for (const Seen& entry : Entries(Absolute(relative))) {
    names.push_back(entry.path.substr(entry.path.rfind('/') + 1));
  }
  return names;
}

// The nodes below dir lie after it in the map, the entries of dir among
// them are those without a further slash.
std::vector<MemoryFileSystem::Seen> MemoryFileSystem::Entries(const std::string& dir) const {
  std::string below = dir == "/" ? dir : dir + "/";
  std::vector<std::string> hosts;
  for (auto it = nodes_.upper_bound(below); it != nodes_.end(); ++it) {
    if (!it->first.starts_with(below)) break;
    std::string_view rest = std::string_view(it->first).substr(below.size());
    if (rest.find('/') == std::string_view::npos) hosts.emplace_back(rest);
  }
  std::vector<Seen> seen;
  for (NamedEntry& entry : NameEntries(std::move(hosts))) {
    seen.push_back(Seen{Join(dir, entry.host), entry.name, entry.hidden});
  }
  return seen;
}

std::optional<MemoryFileSystem::Seen> MemoryFileSystem::Lookup(const std::string& dir,
                                                               const ShortName& name,
                                                               bool hidden_too) const {
  for (Seen& entry : Entries(dir)) {
    if (entry.name == name && (hidden_too || !entry.hidden)) return std::move(entry);
  }
  return std::nullopt;
}

std::string MemoryFileSystem::Walk(const FullName& name, std::size_t depth, HostCall find) const {
  std::string host = "/";
  for (std::size_t i = 0; i < depth; ++i) {
    std::optional<Seen> entry = Lookup(host, name.components[i], true);
    const Node* node = entry && name.drive == 'C' ? Find(entry->path) : nullptr;
    if (node != nullptr && !node->directory) {
      RaiseHost(HostError(find, ENOTDIR), entry->path, ENOTDIR);
    }
    if (node == nullptr) {
      std::string missing = host;
      for (; i < name.components.size(); ++i) {
        missing = Join(missing, name.components[i].ToString());
      }
      RaiseHost(HostError(find, ENOENT), missing, ENOENT);
    }
    host = entry->path;
  }
  return host;
}

// Each component of the working directory under the DOS name its parent
// shows it by.
std::string MemoryFileSystem::CurrentDirectory() {
  std::string dos;
  std::string host = "/";
  std::size_t start = 1;
  while (start < working_.size()) {
    std::size_t end = std::min(working_.find('/', start), working_.size());
    std::string path = Join(host, std::string_view(working_).substr(start, end - start));
    for (const Seen& entry : Entries(host)) {
      if (entry.path == path) dos += "\\" + entry.name.ToString();
    }
    host = path;
    start = end + 1;
  }
  return dos.empty() ? "\\" : dos;
}

const MemoryFileSystem::Node* MemoryFileSystem::OpenEntry(const FullName& name, bool output,
                                                          std::string* path) {
  if (name.pattern) Raise(kBadFileName);
  if (name.components.empty()) Raise(kPathFileAccessError);
  std::string dir =
      Walk(name, name.components.size() - 1, output ? HostCall::kFindOutput : HostCall::kFindInput);
  std::optional<Seen> entry = Lookup(dir, name.components.back(), false);
  *path = entry ? entry->path : Join(dir, name.components.back().ToString());
  if (!entry) {
    if (!output) RaiseHost(kFileNotFound, *path, ENOENT);
    if (Find(dir)->read_only) RaiseHost(kPathFileAccessError, *path, EACCES);
    return nullptr;
  }
  const Node& node = *Find(entry->path);
  if (node.directory) RaiseHost(kPathFileAccessError, *path, EISDIR);
  if (output ? node.read_only : node.unreadable) RaiseHost(kPathFileAccessError, *path, EACCES);
  if (node.lock == 2 || (output && node.lock == 1)) RaiseHost(kPermissionDenied, *path, EAGAIN);
  return &node;
}

std::unique_ptr<HostFile> MemoryFileSystem::OpenInput(const FullName& name) {
  std::string path;
  const Node* node = OpenEntry(name, false, &path);
  return std::make_unique<MemoryFile>(node->data, path, node->read_fails, now);
}

std::unique_ptr<HostFile> MemoryFileSystem::OpenOutput(const FullName& name) {
  std::string path;
  const Node* node = OpenEntry(name, true, &path);
  if (node == nullptr) {
    Node& made = nodes_[path];
    made.data = std::make_shared<Data>(Data{"", now});
    node = &made;
  }
  return std::make_unique<MemoryFile>(node->data, path, node->read_fails, now);
}

// A directory where no file can be made beside the file gets it written in
// place at the commit, which tells the run nothing else.
std::unique_ptr<HostFile> MemoryFileSystem::OpenReplacement(const FullName& name) {
  std::string path;
  OpenEntry(name, true, &path);
  return std::make_unique<MemoryReplacement>(*this, path);
}

std::unique_ptr<HostFile> MemoryFileSystem::OpenHostReplacement(const std::string& path) {
  std::string target = path.starts_with("/") ? path : Absolute(path);
  const Node* dir = Find(std::string(Parent(target)));
  if (dir == nullptr || !dir->directory) RaiseHost(kPathNotFound, target, ENOENT);
  const Node* node = Find(target);
  if (node != nullptr && node->directory) RaiseHost(kPathFileAccessError, target, EISDIR);
  if (dir->read_only || (node != nullptr && node->read_only)) {
    RaiseHost(kPathFileAccessError, target, EACCES);
  }
  if (node != nullptr && node->lock != 0) RaiseHost(kPermissionDenied, target, EAGAIN);
  return std::make_unique<MemoryReplacement>(*this, target);
}

// Where no file can be made beside it, the file is written in place at the
// commit, and nothing is seen beside it meanwhile.
std::shared_ptr<MemoryFileSystem::Data> MemoryFileSystem::Beside(const std::string& path) {
  auto data = std::make_shared<Data>(Data{"", now});
  const Node* dir = Find(std::string(Parent(path)));
  if (dir != nullptr && !dir->read_only) nodes_[TemporaryPath(path)].data = data;
  return data;
}

void MemoryFileSystem::Replace(const std::string& path, std::shared_ptr<Data> bytes) {
  const Node* dir = Find(std::string(Parent(path)));
  if (dir == nullptr || !dir->directory) RaiseHost(kPathFileAccessError, path, ENOENT);
  Discard(path, bytes);
  Node& node = nodes_[path];
  node.directory = false;
  node.data = std::move(bytes);
}

// Only its own: another replacement of the file may have taken the name.
void MemoryFileSystem::Discard(const std::string& path, const std::shared_ptr<Data>& bytes) {
  auto it = nodes_.find(TemporaryPath(path));
  if (it != nodes_.end() && it->second.data == bytes) nodes_.erase(it);
}

std::vector<FullName> MemoryFileSystem::Match(const FullName& pattern) {
  std::vector<FullName> matches;
  if (pattern.components.empty()) return matches;
  FullName directory = pattern;
  directory.components.pop_back();
  directory.pattern = false;
  for (const DirEntry& entry : List(directory)) {
    if (entry.directory || !MatchesPattern(pattern.components.back(), entry.name)) continue;
    FullName full = pattern;
    full.pattern = false;
    full.components.back() = entry.name;
    matches.push_back(std::move(full));
  }
  return matches;
}

void MemoryFileSystem::Delete(const FullName& name) {
  if (name.components.empty()) Raise(kPathFileAccessError);
  std::string dir = Walk(name, name.components.size() - 1, HostCall::kFindDelete);
  std::optional<Seen> entry = Lookup(dir, name.components.back(), false);
  if (!entry) Raise(kFileNotFound);
  const Node& node = *Find(entry->path);
  if (node.directory) RaiseHost(kPathFileAccessError, entry->path, EISDIR);
  if (node.read_only || Find(dir)->read_only) {
    RaiseHost(kPathFileAccessError, entry->path, EACCES);
  }
  nodes_.erase(entry->path);
}

std::vector<DirEntry> MemoryFileSystem::List(const FullName& directory) {
  std::string dir = Walk(directory, directory.components.size(), HostCall::kFindListed);
  std::vector<DirEntry> entries;
  for (const Seen& entry : Entries(dir)) {
    if (entry.hidden) continue;
    const Node& node = *Find(entry.path);
    if (node.directory) {
      entries.push_back(DirEntry{entry.name, true, 0, 0});
    } else {
      entries.push_back(DirEntry{entry.name, false, node.data->bytes.size(), node.data->modified});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return DosBefore(a.name, b.name); });
  return entries;
}

bool MemoryFileSystem::IsDirectory(const FullName& name) {
  try {
    Walk(name, name.components.size(), HostCall::kFindListed);
    return true;
  } catch (const Error&) {
    return false;
  }
}

WriteRefusal MemoryFileSystem::ProbeWrite(const FullName& name) {
  if (name.pattern || name.components.empty()) return WriteRefusal::kNone;
  try {
    std::string dir = Walk(name, name.components.size() - 1, HostCall::kFindListed);
    std::optional<Seen> entry = Lookup(dir, name.components.back(), true);
    const Node& node = *Find(entry ? entry->path : dir);
    if (!entry || node.directory) {
      return node.read_only ? WriteRefusal::kDirectory : WriteRefusal::kNone;
    }
    return node.read_only ? WriteRefusal::kReadOnly : WriteRefusal::kNone;
  } catch (const Error&) {
    return WriteRefusal::kNone;
  }
}

std::optional<ShortName> MemoryFileSystem::SeenAs(const FullName& directory,
                                                  std::string_view host_name) {
  try {
    std::string dir = Walk(directory, directory.components.size(), HostCall::kFindListed);
    std::string wanted = Lower(Join(dir, host_name));
    for (const Seen& entry : Entries(dir)) {
      if (Lower(entry.path) == wanted && !entry.hidden) return entry.name;
    }
  } catch (const Error&) {
    // No such directory: no such entry.
  }
  return std::nullopt;
}

std::optional<std::string> MemoryFileSystem::HostPathOf(const FullName& name) {
  if (name.components.empty()) return std::string("/");
  try {
    std::string dir = Walk(name, name.components.size() - 1, HostCall::kFindListed);
    std::optional<Seen> entry = Lookup(dir, name.components.back(), true);
    if (entry) return entry->path;
  } catch (const Error&) {
    // No such directory: no such entry.
  }
  return std::nullopt;
}

std::optional<std::uint64_t> MemoryFileSystem::SizeOf(const FullName& name) {
  std::optional<std::string> path = HostPathOf(name);
  if (!path) return std::nullopt;
  const Node& node = *Find(*path);
  return node.directory ? 0 : node.data->bytes.size();
}

std::optional<std::time_t> MemoryFileSystem::ModifiedAt(const FullName& name) {
  if (name.components.empty()) return std::nullopt;
  try {
    std::string dir = Walk(name, name.components.size() - 1, HostCall::kFindListed);
    std::optional<Seen> entry = Lookup(dir, name.components.back(), true);
    const Node* node = entry ? Find(entry->path) : nullptr;
    if (node == nullptr || node->directory) return std::nullopt;
    return node->data->modified;
  } catch (const Error&) {
    return std::nullopt;
  }
}

bool AnyTemporaryFile(const MemoryFileSystem& dir) {
  return dir.Exists("TICINFO.DAT") || dir.Exists("TICAREA.DAT") || dir.Exists("TICAREA.TXT");
}

}  // namespace tavlorix
