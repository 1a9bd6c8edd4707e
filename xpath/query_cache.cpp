// QueryCache: a fixed table of entries, an index by text, least recently used out (see query_cache.h).
#include "xpath/query_cache.h"

#include <new>
#include <utility>

namespace Quillet::XPath {

QueryCache::QueryCache() {
  entries_.reserve(kMostQueries);
}

QueryCache::Entry* QueryCache::Lookup(std::string_view text, size_t hash) const {
  for (size_t i = hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
    Entry* entry = slots_[i];
    if (!entry) return nullptr;
    if (entry->hash == hash && entry->text == text) return entry;
  }
}

void QueryCache::Index(Entry* entry) {
  size_t i = entry->hash & (kSlots - 1);
  while (slots_[i]) i = (i + 1) & (kSlots - 1);
  slots_[i] = entry;
  ++count_;
}

// Takes the entry out and moves later entries of its probe run back into the gap, so that every
// entry stays reachable from its home slot without markers of removed ones.
void QueryCache::Unindex(const Entry* entry) {
  size_t gap = entry->hash & (kSlots - 1);
  while (slots_[gap] != entry) gap = (gap + 1) & (kSlots - 1);
  for (size_t next = (gap + 1) & (kSlots - 1); slots_[next]; next = (next + 1) & (kSlots - 1)) {
    const size_t home = slots_[next]->hash & (kSlots - 1);
    // The entry at `next` may fill the gap unless its home lies cyclically after the gap, up to
    // `next` itself: then it is already as near its home as it can be.
    const bool homeAfterGap = gap <= next ? (home > gap && home <= next) : (home > gap || home <= next);
    if (!homeAfterGap) {
      slots_[gap] = slots_[next];
      gap = next;
    }
  }
  slots_[gap] = nullptr;
  --count_;
}

const Query& QueryCache::Find(std::string_view text) {
  const size_t hash = std::hash<std::string_view>{}(text);
  if (Entry* entry = Lookup(text, hash)) {
    entry->lastUse = ++clock_;
    return entry->query;
  }
  if (text.size() <= kLongestKeptText) {
    try {
      return Keep(text, hash);
    } catch (const std::bad_alloc&) {
      // The text found no memory: it is compiled for this use only.
    }
  }
  passing_.emplace(text);
  return *passing_;
}

const Query& QueryCache::Keep(std::string_view text, size_t hash) {
  Query compiled(text);
  if (!compiled.ok() && compiled.error().status == Status::OutOfMemory) {
    passing_.emplace(std::move(compiled));
    return *passing_;
  }
  Entry* entry = nullptr;
  if (entries_.size() < kMostQueries) {
    // Within the reserved capacity: nothing moves.
    entries_.push_back(Entry{std::string(text), hash, std::move(compiled), 0});
    entry = &entries_.back();
  } else {
    entry = &entries_.front();
    for (Entry& candidate : entries_)
      if (candidate.lastUse < entry->lastUse) entry = &candidate;
    std::string replacement(text);  // before anything is dropped, so that a failure drops nothing
    Unindex(entry);
    textBytes_ -= entry->text.size();
    entry->text = std::move(replacement);
    entry->hash = hash;
    entry->query = std::move(compiled);
  }
  entry->lastUse = ++clock_;
  Index(entry);
  textBytes_ += entry->text.size();
  return entry->query;
}

}  // namespace Quillet::XPath
