#include "platform/directory_cache.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>

namespace tavlorix {

namespace {

// Every entry of the directory but "." and ".."; false with errno set when it
// cannot be read.
bool ReadHostEntries(DIR* dir, std::vector<std::pair<std::string, unsigned char>>* entries) {
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) return errno == 0;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries->emplace_back(std::string(name), entry->d_type);
  }
}

}  // namespace

DirectoryTable::DirectoryTable(DIR* dir,
                               std::vector<std::pair<std::string, unsigned char>> host_entries)
    : dir_(dir) {
  // Named in byte order of the host names, which is the order they come back in.
  std::sort(host_entries.begin(), host_entries.end());
  std::vector<std::string> names;
  names.reserve(host_entries.size());
  for (const auto& host_entry : host_entries) names.push_back(host_entry.first);
  std::vector<NamedEntry> named = NameEntries(std::move(names));
  entries_.reserve(named.size());
  for (std::size_t i = 0; i < named.size(); ++i) {
    std::string dos = named[i].name.ToString();
    entries_.push_back(Entry{std::move(named[i]), host_entries[i].second, std::move(dos)});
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
    return a.dos < b.dos;
  };
  if (!std::is_sorted(entries_.begin(), entries_.end(), before)) {
    std::sort(entries_.begin(), entries_.end(), before);
  }
}

// A binary search: the files of a directory are mostly opened in the order
// of their names, so its steps stay on entries that the last one touched.
const DirectoryTable::Entry* DirectoryTable::Find(const ShortName& name, bool hidden_too) const {
  std::string dos = name.ToString();
  const Entry* entry = Search(0, visible_count_, dos);
  if (entry == nullptr && hidden_too) entry = Search(visible_count_, entries_.size(), dos);
  return entry;
}

const DirectoryTable::Entry* DirectoryTable::Search(std::size_t first, std::size_t last,
                                                    std::string_view dos) const {
  auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(first);
  auto end = entries_.begin() + static_cast<std::ptrdiff_t>(last);
  auto it = std::lower_bound(
      begin, end, dos, [](const Entry& entry, std::string_view key) { return entry.dos < key; });
  return it != end && it->dos == dos ? &*it : nullptr;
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
  std::vector<std::pair<std::string, unsigned char>> entries;
  if (!ReadHostEntries(dir, &entries)) {
    int error = errno;
    ::closedir(dir);
    errno = error;
    return nullptr;
  }
  auto table = std::make_shared<const DirectoryTable>(dir, std::move(entries));
  const DirectoryTable* result = table.get();
  tables_[path] = std::move(table);
  return result;
}

}  // namespace tavlorix
