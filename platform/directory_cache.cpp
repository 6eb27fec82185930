#include "platform/directory_cache.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>

namespace tavlorix {

namespace {

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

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
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    if (a.named.hidden != b.named.hidden) return b.named.hidden;
    return a.named.name.ToString() < b.named.name.ToString();
  });
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].named.hidden) visible_count_ = i + 1;
    by_dos_name_[entries_[i].named.name.ToString()] = i;
    by_host_name_[entries_[i].named.host] = i;
  }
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

bool DirectoryCache::StatDirectory(const std::string& path, struct stat* st) {
  int rc;
  do {
    rc = ::stat(path.c_str(), st);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return false;
  if (S_ISDIR(st->st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

const DirectoryTable* DirectoryCache::Get(const std::string& path, bool* read) {
  struct stat st;
  if (!StatDirectory(path, &st)) return nullptr;
  auto it = tables_.find(path);
  bool unchanged = it != tables_.end() && SameTime(it->second->modified, st.st_mtim) &&
                   it->second->device == st.st_dev && it->second->inode == st.st_ino;
  if (read != nullptr) *read = !unchanged;
  return unchanged ? &it->second->table : Read(path, st);
}

const DirectoryTable* DirectoryCache::Reload(const std::string& path) {
  struct stat st;
  if (!StatDirectory(path, &st)) return nullptr;
  return Read(path, st);
}

// The time is taken before the entries are read, so that a change made while
// they are read shows at the next use.
const DirectoryTable* DirectoryCache::Read(const std::string& path, const struct stat& st) {
  tables_.erase(path);
  std::vector<std::pair<std::string, unsigned char>> entries;
  if (!ReadHostEntries(path, &entries)) return nullptr;
  auto cached = std::make_unique<Cached>(
      Cached{DirectoryTable(std::move(entries)), st.st_mtim, st.st_dev, st.st_ino});
  const DirectoryTable* table = &cached->table;
  tables_[path] = std::move(cached);
  return table;
}

}  // namespace tavlorix
