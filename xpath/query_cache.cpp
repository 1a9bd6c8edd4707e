// QueryCache: a fixed table of entries, an index by text, least recently used out (see query_cache.h).
#include "xpath/query_cache.h"

#include <new>
#include <utility>

namespace Quillet::XPath {

QueryCache::QueryCache() {
  entries_.reserve(kMostQueries);
  index_.reserve(kMostQueries);
}

const Query& QueryCache::Find(std::string_view text) {
  const auto found = index_.find(text);
  if (found != index_.end()) {
    found->second->lastUse = ++clock_;
    return found->second->query;
  }
  if (text.size() <= kLongestKeptText) {
    try {
      return Keep(text);
    } catch (const std::bad_alloc&) {
      // The index or the text found no memory: the text is compiled for this use only.
    }
  }
  passing_.emplace(text);
  return *passing_;
}

const Query& QueryCache::Keep(std::string_view text) {
  Query compiled(text);
  if (!compiled.ok() && compiled.error().status == Status::OutOfMemory) {
    passing_.emplace(std::move(compiled));
    return *passing_;
  }
  Entry* entry = nullptr;
  if (entries_.size() < kMostQueries) {
    // Within the reserved capacity: nothing moves.
    entries_.push_back(Entry{std::string(text), std::move(compiled), 0});
    entry = &entries_.back();
  } else {
    entry = &entries_.front();
    for (Entry& candidate : entries_)
      if (candidate.lastUse < entry->lastUse) entry = &candidate;
    std::string replacement(text);  // before anything is dropped, so that a failure drops nothing
    index_.erase(entry->text);
    textBytes_ -= entry->text.size();
    entry->text = std::move(replacement);
    entry->query = std::move(compiled);
  }
  entry->lastUse = ++clock_;
  try {
    index_.emplace(entry->text, entry);
  } catch (const std::bad_alloc&) {
    // Not indexed, the entry is never found, and it is the first to be used again.
    entry->lastUse = 0;
    entry->text.clear();
    passing_.emplace(std::move(entry->query));
    return *passing_;
  }
  textBytes_ += entry->text.size();
  return entry->query;
}

}  // namespace Quillet::XPath
