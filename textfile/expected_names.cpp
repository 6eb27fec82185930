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

void ExpectedNames::Reset(FileSystem& fs, std::vector<std::string> names) {
  Clear();
  try {
    std::size_t count = names.size();
    named_.resize(count);
    full_.resize(count);
    for (std::size_t i = 0; i < count; ++i) named_[i].name = std::move(names[i]);
    std::vector<std::string>().swap(names);  // its memory is freed before the names resolve
    std::string current = fs.CurrentDirectory();
    std::atomic<bool> out_of_memory{false};
    // A name that does not resolve keeps an empty text.
    fs.RunInParallel(count, [&](std::size_t first, std::size_t last) {
      try {
        NameResolver resolver(current);
        for (std::size_t i = first; i < last; ++i) {
          try {
            full_[i] = resolver.Resolve(named_[i].name);
            named_[i].text = full_[i].ToString();
          } catch (const Error&) {
          }
        }
      } catch (const std::bad_alloc&) {
        out_of_memory = true;
      }
    });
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
  std::vector<Named>().swap(named_);
  std::vector<FullName>().swap(full_);
  std::vector<std::uint32_t>().swap(index_);
  next_ = 0;
}

bool ExpectedNames::Take(std::string_view name, FullName* full, std::string* text) {
  std::size_t place = PlaceOf(name);
  if (place == named_.size() || named_[place].text.empty()) return false;
  Named& named = named_[place];
  *full = std::move(full_[place]);
  *text = std::move(named.text);
  named.text.clear();
  next_ = place + 1;
  return true;
}

// The next name is compared first: the names lie one after the other, where
// the index sends the search to one at random, whose bytes another thread
// wrote (a cache miss at nearly every open). Names that mean different
// files differ, so the next name is the only place of its name.
std::size_t ExpectedNames::PlaceOf(std::string_view name) const {
  if (next_ < named_.size() && named_[next_].name == name) return next_;
  if (index_.empty()) return named_.size();
  std::uint32_t place = index_[SlotOf(name)];
  return place == 0 ? named_.size() : place - 1;
}

std::size_t ExpectedNames::SlotOf(std::string_view name) const {
  std::size_t mask = index_.size() - 1;
  std::size_t slot = Hash(name) & mask;
  while (index_[slot] != 0 && named_[index_[slot] - 1].name != name) slot = (slot + 1) & mask;
  return slot;
}

// A file expected twice is expected at its first open only: two descriptors
// of one file in this process would share its lock, and closing one would
// drop it for the other.
void ExpectedNames::DropRepeats() {
  if (Ascending()) return;
  // The texts kept, by their places, as index_ keeps the names.
  std::vector<std::uint32_t> seen(std::bit_ceil(2 * named_.size()), 0);
  std::size_t mask = seen.size() - 1;
  for (std::size_t i = 0; i < named_.size(); ++i) {
    std::string& current = named_[i].text;
    if (current.empty()) continue;
    std::size_t slot = Hash(current) & mask;
    while (seen[slot] != 0 && named_[seen[slot] - 1].text != current) slot = (slot + 1) & mask;
    if (seen[slot] == 0) {
      seen[slot] = static_cast<std::uint32_t>(i + 1);
    } else {
      current.clear();
    }
  }
}

bool ExpectedNames::Ascending() const {
  const std::string* previous = nullptr;
  for (const Named& named : named_) {
    if (named.text.empty()) continue;
    if (previous != nullptr && *previous >= named.text) return false;
    previous = &named.text;
  }
  return true;
}

// Names that mean different files differ, so every name kept is indexed once.
void ExpectedNames::Keep() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < named_.size(); ++i) {
    if (named_[i].text.empty()) continue;
    if (kept != i) {
      named_[kept] = std::move(named_[i]);
      full_[kept] = std::move(full_[i]);
    }
    ++kept;
  }
  named_.resize(kept);
  full_.resize(kept);
  if (kept == 0) return;
  index_.assign(std::bit_ceil(2 * kept), 0);
  for (std::size_t i = 0; i < kept; ++i) {
    index_[SlotOf(named_[i].name)] = static_cast<std::uint32_t>(i + 1);
  }
}

}  // namespace tavlorix
