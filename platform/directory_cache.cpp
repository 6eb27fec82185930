#include "platform/directory_cache.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>

namespace tavlorix {

// The host names of a directory end to end in one buffer, and where each
// lies: one allocation for them all, and a sort that moves 16 bytes a name.
struct DirectoryTable::HostNames {
  struct Name {
    std::uint64_t key;  // the first 8 bytes, the first the highest
    std::uint32_t offset;
    std::uint16_t size;  // a host name has at most 255 bytes
    unsigned char type;  // the d_type the host reported
  };
  std::string bytes;
  std::vector<Name> names;

  std::string_view View(const Name& name) const {
    return std::string_view(bytes).substr(name.offset, name.size);
  }
};

namespace {

// A number that orders as the first 8 bytes of name do (a name holds no NUL).
std::uint64_t KeyOf(std::string_view name) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  }
  return key;
}

}  // namespace

// Every entry but "." and "..", in byte order of the host names (the host's
// own order is that of a hash); nullptr with errno set when the directory
// cannot be read.
std::unique_ptr<DirectoryTable> DirectoryTable::Read(DIR* dir) {
  HostNames host;
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (host.bytes.size() + name.size() > UINT32_MAX) {
      errno = EOVERFLOW;
      break;
    }
    host.names.push_back(HostNames::Name{KeyOf(name), static_cast<std::uint32_t>(host.bytes.size()),
                                         static_cast<std::uint16_t>(name.size()), entry->d_type});
    host.bytes += name;
  }
  if (errno != 0) {
    int error = errno;
    ::closedir(dir);
    errno = error;
    return nullptr;
  }
  auto before = [&host](const HostNames::Name& a, const HostNames::Name& b) {
    return a.key != b.key ? a.key < b.key : host.View(a) < host.View(b);
  };
  if (!std::is_sorted(host.names.begin(), host.names.end(), before)) {
    std::sort(host.names.begin(), host.names.end(), before);
  }
  return std::unique_ptr<DirectoryTable>(new DirectoryTable(dir, host));
}

DirectoryTable::DirectoryTable(DIR* dir, const HostNames& host) : dir_(dir) {
  std::vector<std::string_view> hosts;
  hosts.reserve(host.names.size());
  for (const HostNames::Name& name : host.names) hosts.push_back(host.View(name));
  std::vector<ShortName> names = NameSorted(hosts);
  entries_.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    bool hidden = hosts[i][0] == '.';
    entries_.push_back(
        Entry{NamedEntry{std::string(hosts[i]), std::move(names[i]), hidden}, host.names[i].type});
  }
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
  tables_.erase(path);
  ++generation_;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return nullptr;
  std::shared_ptr<const DirectoryTable> table = DirectoryTable::Read(dir);
  if (table == nullptr) return nullptr;
  const DirectoryTable* result = table.get();
  tables_[path] = std::move(table);
  return result;
}

}  // namespace tavlorix
