#include "textfile/expected_names.h"

#include <atomic>
#include <bit>
#include <functional>
#include <new>
#include <utility>

#include "common/error.h"

namespace tavlorix {
namespace {

std::size_t Hash(std::string_view text) {
  return std::hash<std::string_view>{}(text);
}

}  // namespace

void ExpectedNames::Reset(FileSystem& fs, std::vector<std::string> names, Host* host) {
  Clear();
  try {
    // The names stay in the memory they came in, which the run has touched
    // already: each new page costs the run's thread a fault.
    std::size_t count = names.size();
    names_ = std::move(names);
    texts_.resize(count);
    full_.resize(count);
    std::string current = fs.CurrentDirectory();
    std::atomic<bool> out_of_memory{false};
    // A name that does not resolve keeps an empty text.
    Host::RangeJob resolve = [&](std::size_t first, std::size_t last) {
      try {
        NameResolver resolver(current);
        for (std::size_t i = first; i < last; ++i) {
          try {
            full_[i] = resolver.Resolve(names_[i]);
            texts_[i] = full_[i].ToString();
          } catch (const Error&) {
          }
        }
      } catch (const std::bad_alloc&) {
        out_of_memory = true;
      }
    };
    if (host != nullptr) {
      host->RunInParallel(count, resolve);
    } else if (count > 0) {
      resolve(0, count);
    }
    if (out_of_memory) throw std::bad_alloc();
    DropRepeats();
    Keep();
  } catch (const std::bad_alloc&) {
    Clear();
    throw;
  }
}

// The memory of a long hint is freed, not kept for a shorter one.
void ExpectedNames::Clear() {
  std::vector<std::string>().swap(names_);
  std::vector<std::string>().swap(texts_);
  std::vector<FullName>().swap(full_);
  std::vector<std::uint32_t>().swap(index_);
  next_ = 0;
}

bool ExpectedNames::Take(std::string_view name, FullName* full, std::string* text) {
  std::size_t place = PlaceOf(name);
  if (place == names_.size() || texts_[place].empty()) return false;
  *full = std::move(full_[place]);
  *text = std::move(texts_[place]);
  texts_[place].clear();
  next_ = place + 1;
  return true;
}

// The next name is compared first: the names lie one after the other, where
// the index sends the search to one at random, whose bytes another thread
// wrote (a cache miss at nearly every open). Names that mean different
// files differ, so the next name is the only place of its name.
std::size_t ExpectedNames::PlaceOf(std::string_view name) const {
  if (next_ < names_.size() && names_[next_] == name) return next_;
  if (index_.empty()) return names_.size();
  std::uint32_t place = index_[SlotOf(name)];
  return place == 0 ? names_.size() : place - 1;
}

std::size_t ExpectedNames::SlotOf(std::string_view name) const {
  std::size_t mask = index_.size() - 1;
  std::size_t slot = Hash(name) & mask;
  while (index_[slot] != 0 && names_[index_[slot] - 1] != name) slot = (slot + 1) & mask;
  return slot;
}

// A file expected twice is expected at its first open only: two descriptors
// of one file in this process would share its lock, and closing one would
// drop it for the other.
void ExpectedNames::DropRepeats() {
  if (Ascending()) return;
  // The texts kept, by their places, as index_ keeps the names.
  std::vector<std::uint32_t> seen(std::bit_ceil(2 * texts_.size()), 0);
  std::size_t mask = seen.size() - 1;
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    std::string& current = texts_[i];
    if (current.empty()) continue;
    std::size_t slot = Hash(current) & mask;
    while (seen[slot] != 0 && texts_[seen[slot] - 1] != current) slot = (slot + 1) & mask;
    if (seen[slot] == 0) {
      seen[slot] = static_cast<std::uint32_t>(i + 1);
    } else {
      current.clear();
    }
  }
}

bool ExpectedNames::Ascending() const {
  const std::string* previous = nullptr;
  for (const std::string& text : texts_) {
    if (text.empty()) continue;
    if (previous != nullptr && *previous >= text) return false;
    previous = &text;
  }
  return true;
}

// Names that mean different files differ, so every name kept is indexed once.
void ExpectedNames::Keep() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    if (texts_[i].empty()) continue;
    if (kept != i) {
      names_[kept] = std::move(names_[i]);
      texts_[kept] = std::move(texts_[i]);
      full_[kept] = std::move(full_[i]);
    }
    ++kept;
  }
  names_.resize(kept);
  texts_.resize(kept);
  full_.resize(kept);
  if (kept == 0) return;
  index_.assign(std::bit_ceil(2 * kept), 0);
  for (std::size_t i = 0; i < kept; ++i) {
    index_[SlotOf(names_[i])] = static_cast<std::uint32_t>(i + 1);
  }
}

}  // namespace tavlorix
