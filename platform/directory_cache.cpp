#include "platform/directory_cache.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>

namespace tavlorix {

namespace {

// Every entry of the directory but "." and ".."; false with errno set when it
// cannot be read.
bool ReadHostEntries(const std::string& path,
                     std::vector<std::pair<std::string, unsigned char>>* entries) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return false;
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries->emplace_back(std::string(name), entry->d_type);
  }
  int error = errno;
  ::closedir(dir);
  errno = error;
  return error == 0;
}

}  // namespace

DirectoryTable::DirectoryTable(std::vector<std::pair<std::string, unsigned char>> host_entries) {
  std::unordered_map<std::string, unsigned char> types;
  std::vector<std::string> names;
  for (auto& [name, type] : host_entries) {
    types[name] = type;
    names.push_back(std::move(name));
  }
  for (NamedEntry& named : NameEntries(std::move(names))) {
    unsigned char type = types[named.host];
    entries_.push_back(Entry{std::move(named), type});
  }
  SortByDosName();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].named.hidden) visible_count_ = i + 1;
    by_host_name_[entries_[i].named.host] = i;
  }
}

// Visible entries first, each part in byte order of the DOS names written as
// NAME.EXT; every name is written out once.
void DirectoryTable::SortByDosName() {
  std::vector<std::pair<std::string, std::size_t>> order;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    order.emplace_back(entries_[i].named.name.ToString(), i);
  }
  std::sort(order.begin(), order.end(), [this](const auto& a, const auto& b) {
    bool a_hidden = entries_[a.second].named.hidden;
    bool b_hidden = entries_[b.second].named.hidden;
    if (a_hidden != b_hidden) return b_hidden;
    return a.first < b.first;
  });
  std::vector<Entry> sorted;
  sorted.reserve(entries_.size());
  for (auto& [dos, i] : order) {
    by_dos_name_[std::move(dos)] = sorted.size();
    sorted.push_back(std::move(entries_[i]));
  }
  entries_ = std::move(sorted);
}

const DirectoryTable::Entry* DirectoryTable::Find(const ShortName& name, bool hidden_too) const {
  auto it = by_dos_name_.find(name.ToString());
  if (it == by_dos_name_.end()) return nullptr;
  const Entry& entry = entries_[it->second];
  return entry.named.hidden && !hidden_too ? nullptr : &entry;
}

const DirectoryTable::Entry* DirectoryTable::FindHost(std::string_view host_name) const {
  auto it = by_host_name_.find(std::string(host_name));
  return it == by_host_name_.end() ? nullptr : &entries_[it->second];
}

bool DirectoryCache::StatDirectory(const std::string& path) {
  struct stat st;
  int rc;
  do {
    rc = ::stat(path.c_str(), &st);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

const DirectoryTable* DirectoryCache::Get(const std::string& path, bool* read) {
  auto it = tables_.find(path);
  if (read != nullptr) *read = it == tables_.end();
  return it != tables_.end() ? it->second.get() : Read(path);
}

const DirectoryTable* DirectoryCache::Reload(const std::string& path) {
  return Read(path);
}

const DirectoryTable* DirectoryCache::Read(const std::string& path) {
  tables_.erase(path);
  std::vector<std::pair<std::string, unsigned char>> entries;
  if (!StatDirectory(path) || !ReadHostEntries(path, &entries)) return nullptr;
  auto table = std::make_unique<DirectoryTable>(std::move(entries));
  const DirectoryTable* result = table.get();
  tables_[path] = std::move(table);
  return result;
}

}  // namespace tavlorix
