#include "platform/posix/directory_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tavlorix {

namespace {

// The most room made ahead for the names of one directory, and the fewest
// bytes that a host counts for one entry in a directory's size.
constexpr std::size_t kMostReserved = std::size_t{16} << 20;
constexpr std::size_t kLeastRecord = 8;

// A number that orders as the first 8 bytes of name do (a name holds no NUL).
std::uint64_t KeyOf(std::string_view name) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  }
  return key;
}

}  // namespace

std::unique_ptr<OpenDirectory> OpenDirectory::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<OpenDirectory>(new OpenDirectory(fd));
}

OpenDirectory::~OpenDirectory() {
  ::close(fd_);
}

std::unique_ptr<HostDirectory> HostDirectory::Read(DIR* dir) {
  std::unique_ptr<HostDirectory> host(new HostDirectory(dir));
  if (!host->ReadNames()) {
    int error = errno;
    host.reset();
    errno = error;
    return nullptr;
  }
  host->SortNames();
  return host;
}

HostDirectory::~HostDirectory() {
  if (dir_ != nullptr) ::closedir(dir_);
}

int HostDirectory::fd() const {
  return ::dirfd(dir_);
}

// false with errno set when the directory cannot be read. A directory's
// size is about that of its entries' names and records: room for that many
// is made at once, and what stays unused is never touched.
bool HostDirectory::ReadNames() {
  struct stat st;
  if (::fstat(fd(), &st) == 0 && st.st_size > 0) {
    std::size_t size = std::min(static_cast<std::size_t>(st.st_size), kMostReserved);
    bytes_.reserve(size);
    names_.reserve(size / kLeastRecord);
  }
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir_);
    if (entry == nullptr) return errno == 0;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (bytes_.size() + name.size() > UINT32_MAX) {
      errno = EOVERFLOW;
      return false;
    }
    names_.push_back(Record{KeyOf(name), static_cast<std::uint32_t>(bytes_.size()),
                            static_cast<std::uint16_t>(name.size()), entry->d_type});
    bytes_ += name;
  }
}

// The host gives the entries in the order of a hash; the keys decide unless
// they are equal.
void HostDirectory::SortNames() {
  auto before = [this](const Record& a, const Record& b) {
    if (a.key != b.key) return a.key < b.key;
    return std::string_view(bytes_).substr(a.offset, a.size) <
           std::string_view(bytes_).substr(b.offset, b.size);
  };
  if (!std::is_sorted(names_.begin(), names_.end(), before)) {
    std::sort(names_.begin(), names_.end(), before);
  }
}

// The directory stays here (and is closed with it) when the naming fails.
std::unique_ptr<DirectoryTable> HostDirectory::Name() {
  std::unique_ptr<DirectoryTable> table(new DirectoryTable(dir_, *this));
  dir_ = nullptr;
  return table;
}

DirectoryTable::DirectoryTable(DIR* dir, const HostDirectory& host) : dir_(dir) {
  entries_.reserve(host.size());
  for (std::size_t i = 0; i < host.size(); ++i) {
    entries_.push_back(
        Entry{UnaliasedEntry(host.name(i)), host.type(i), static_cast<std::uint32_t>(i)});
  }
  GiveAliases(entries_.size(), [this](std::size_t i) -> NamedEntry& { return entries_[i].named; });
  SortByDosName();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].named.hidden) visible_count_ = i + 1;
  }
}

DirectoryTable::~DirectoryTable() {
  ::closedir(dir_);
}

int DirectoryTable::fd() const {
  return ::dirfd(dir_);
}

// Visible entries first, each part in byte order of the DOS names.
// Capital 8.3 names are already in that order, being in host byte order.
void DirectoryTable::SortByDosName() {
  auto before = [](const Entry& a, const Entry& b) {
    if (a.named.hidden != b.named.hidden) return b.named.hidden;
    return DosBefore(a.named.name, b.named.name);
  };
  if (!std::is_sorted(entries_.begin(), entries_.end(), before)) {
    std::sort(entries_.begin(), entries_.end(), before);
  }
}

// A binary search: the files of a directory are mostly opened in the order
// of their names, so its steps stay on entries that the last one touched.
const DirectoryTable::Entry* DirectoryTable::Find(const ShortName& name, bool hidden_too) const {
  const Entry* entry = Search(0, visible_count_, name);
  if (entry == nullptr && hidden_too) entry = Search(visible_count_, entries_.size(), name);
  return entry;
}

const DirectoryTable::Entry* DirectoryTable::Search(std::size_t first, std::size_t last,
                                                    const ShortName& name) const {
  auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(first);
  auto end = entries_.begin() + static_cast<std::ptrdiff_t>(last);
  auto it = std::lower_bound(begin, end, name, [](const Entry& entry, const ShortName& key) {
    return DosBefore(entry.named.name, key);
  });
  return it != end && it->named.name == name ? &*it : nullptr;
}

const DirectoryTable::Entry* DirectoryTable::FindHost(std::string_view host_name) const {
  for (const Entry& entry : entries_) {
    if (entry.named.host == host_name) return &entry;
  }
  return nullptr;
}

const DirectoryTable* DirectoryCache::Get(const std::string& path, bool* read) {
  auto it = tables_.find(path);
  if (read != nullptr) *read = it == tables_.end();
  return it != tables_.end() ? it->second.get() : Read(path);
}

const DirectoryTable* DirectoryCache::Reload(const std::string& path) {
  return Read(path);
}

std::shared_ptr<const DirectoryTable> DirectoryCache::Share(const std::string& path) {
  if (Get(path) == nullptr) return nullptr;
  return tables_[path];
}

// opendir fails with ENOTDIR for anything but a directory.
const DirectoryTable* DirectoryCache::Read(const std::string& path) {
  std::unique_ptr<HostDirectory> host = ReadNames(path);
  if (host == nullptr) return nullptr;
  return Keep(path, host->Name());
}

const DirectoryTable* DirectoryCache::Known(const std::string& path) const {
  auto it = tables_.find(path);
  return it != tables_.end() ? it->second.get() : nullptr;
}

std::unique_ptr<HostDirectory> DirectoryCache::ReadNames(const std::string& path) {
  tables_.erase(path);
  ++generation_;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return nullptr;
  return HostDirectory::Read(dir);
}

const DirectoryTable* DirectoryCache::Keep(const std::string& path,
                                           std::unique_ptr<DirectoryTable> table) {
  const DirectoryTable* kept = table.get();
  tables_[path] = std::move(table);
  return kept;
}

}  // namespace tavlorix
