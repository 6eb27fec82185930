#include "platform/posix/directory_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/posix/host_open.h"

namespace tavlorix {

namespace {

// The most room made ahead for the names of one directory, and the fewest
// bytes that a host counts for one entry in a directory's size.
constexpr std::size_t kMostReserved = std::size_t{16} << 20;
constexpr std::size_t kLeastRecord = 8;
#ifdef __linux__
// The host's records of entries are read this many bytes at a time: a
// directory of 20,000 names takes a few requests.
constexpr std::size_t kReadBytes = std::size_t{256} << 10;
#endif

// A number that orders as the first 8 bytes of name do (a name holds no NUL).
std::uint64_t KeyOf(std::string_view name) {
  std::uint64_t key = 0;
  if (name.size() >= 8) {
    std::memcpy(&key, name.data(), 8);
    return std::endian::native == std::endian::little ? __builtin_bswap64(key) : key;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  }
  return key;
}

}  // namespace

std::unique_ptr<OpenDirectory> OpenDirectory::Open(const std::string& path) {
  int fd = OpenHost(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY);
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
  return host;
}

std::unique_ptr<HostDirectory> HostDirectory::Unread(DIR* dir) {
  return std::unique_ptr<HostDirectory>(new HostDirectory(dir));
}

HostDirectory::~HostDirectory() {
  if (dir_ != nullptr) ::closedir(dir_);
}

int HostDirectory::fd() const {
  return ::dirfd(dir_);
}

// A directory's size is about that of its entries' names and records:
// room for that many is made at once, and what stays unused is never
// touched.
void HostDirectory::Reserve() {
  struct stat st;
  if (::fstat(fd(), &st) == 0 && st.st_size > 0) {
    std::size_t size = std::min(static_cast<std::size_t>(st.st_size), kMostReserved);
    bytes_.reserve(size);
    names_.reserve(size / kLeastRecord);
  }
}

// false with errno set when the directory cannot be read. Linux hands its
// records over in large requests, without the copy of each through readdir.
bool HostDirectory::ReadNames() {
  Reserve();
#ifdef __linux__
  std::unique_ptr<char[]> records(new char[kReadBytes]);
  for (;;) {
    ssize_t n = ::getdents64(fd(), records.get(), kReadBytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(records.get() + at);
      if (!Add(entry->d_name, entry->d_type)) return false;
      at += entry->d_reclen;
    }
  }
#else
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir_);
    if (entry == nullptr) return errno == 0;
    if (!Add(entry->d_name, entry->d_type)) return false;
  }
#endif
}

#ifdef __linux__
// Each request reads into records of its own, which go to seen with the
// places of their names: nothing that seen's holder reads moves as more
// names are added.
bool HostDirectory::ReadInRequests(std::size_t request_bytes, const RequestSeen& seen) {
  Reserve();
  for (;;) {
    std::unique_ptr<HostRecords> records(new HostRecords(request_bytes, names_.size()));
    ssize_t n = ::getdents64(fd(), records->bytes_.get(), request_bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(records->bytes_.get() + at);
      std::string_view name = entry->d_name;
      if (!Add(name, entry->d_type)) return false;
      if (name != "." && name != "..") {
        auto offset = static_cast<std::uint32_t>(entry->d_name - records->bytes_.get());
        records->names_.push_back(
            HostRecords::Name{offset, static_cast<std::uint16_t>(name.size()), entry->d_type});
      }
      at += entry->d_reclen;
    }
    if (!records->names_.empty()) seen(std::move(records));
  }
}
#else
bool HostDirectory::ReadInRequests(std::size_t, const RequestSeen&) {
  errno = ENOSYS;
  return false;
}
#endif

bool HostDirectory::Add(std::string_view name, unsigned char type) {
  if (name == "." || name == "..") return true;
  if (bytes_.size() + name.size() > UINT32_MAX) {
    errno = EOVERFLOW;
    return false;
  }
  names_.push_back(HostName{KeyOf(name), static_cast<std::uint32_t>(bytes_.size()),
                            static_cast<std::uint16_t>(name.size()), type});
  bytes_ += name;
  return true;
}

// The host gives the entries in the order of a hash. A radix sort by the
// keys, a byte at a time from the last (the bytes that all keys share are
// skipped), then the names whose keys are equal by all their bytes.
std::vector<std::uint32_t> HostDirectory::ByteOrder() const {
  std::size_t count = names_.size();
  std::vector<std::uint32_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
  std::vector<std::array<std::uint32_t, 256>> counts(8);
  for (const HostName& host : names_) {
    for (int byte = 0; byte < 8; ++byte) ++counts[byte][host.key >> (8 * byte) & 0xFF];
  }
  std::vector<std::uint32_t> moved(count);
  for (int byte = 0; byte < 8; ++byte) {
    std::array<std::uint32_t, 256>& starts = counts[byte];
    if (count == 0 || starts[names_[0].key >> (8 * byte) & 0xFF] == count) continue;
    std::uint32_t next = 0;
    for (std::uint32_t& start : starts) next += std::exchange(start, next);
    for (std::uint32_t i : order) moved[starts[names_[i].key >> (8 * byte) & 0xFF]++] = i;
    order.swap(moved);
  }
  auto before = [this](std::uint32_t a, std::uint32_t b) { return name(a) < name(b); };
  for (std::size_t first = 0; first < count;) {
    std::size_t last = first + 1;
    while (last < count && names_[order[last]].key == names_[order[first]].key) ++last;
    if (last - first > 1) std::sort(order.begin() + first, order.begin() + last, before);
    first = last;
  }
  return order;
}

// The directory stays here (and is closed with it) when the naming fails.
std::unique_ptr<DirectoryTable> HostDirectory::Name() {
  std::unique_ptr<DirectoryTable> table(new DirectoryTable(dir_, *this));
  dir_ = nullptr;
  return table;
}

DirectoryTable::DirectoryTable(DIR* dir, const HostDirectory& host) : dir_(dir) {
  entries_.reserve(host.size());
  for (std::uint32_t i : host.ByteOrder()) {
    entries_.push_back(Entry{UnaliasedEntry(host.name(i)), host.type(i), i});
  }
  if (!GiveAliases(entries_.size(),
                   [this](std::size_t i) -> NamedEntry& { return entries_[i].named; })) {
    SortByDosName();
  }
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

std::unique_ptr<HostDirectory> DirectoryCache::OpenNames(const std::string& path) {
  tables_.erase(path);
  ++generation_;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return nullptr;
  return HostDirectory::Unread(dir);
}

const DirectoryTable* DirectoryCache::Keep(const std::string& path,
                                           std::unique_ptr<DirectoryTable> table) {
  const DirectoryTable* kept = table.get();
  tables_[path] = std::move(table);
  return kept;
}

}  // namespace tavlorix
