// QueryCache: compiled queries kept by their text, so that a text evaluated again (a condition
// tested every frame) is not parsed again.
//
// Owns: at most kMostQueries compiled queries and their texts, each text at most kLongestKeptText
// bytes, so the memory it holds has a fixed bound however many distinct texts go through it (a
// game that builds texts from ids makes a new text per id). When full, the query used longest
// ago makes room. A text longer than kLongestKeptText is compiled for its use only.
//
// A compiled query depends on its text alone, never on a tree, so no change of a document makes
// an entry stale. A malformed text is kept like any other: its compiled form holds the Malformed
// outcome, which every evaluation answers again. A compilation that ran out of memory is not
// kept, so that the text is compiled again once memory is back.
//
// Relies on: Query (xpath.h) compiling without throwing. Not thread-safe: one owner's thread.
#pragma once

#include "xpath/xpath.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quillet::XPath {

class QueryCache {
 public:
  static constexpr size_t kMostQueries = 64;
  static constexpr size_t kLongestKeptText = 1024;

  QueryCache();
  QueryCache(const QueryCache&) = delete;
  QueryCache& operator=(const QueryCache&) = delete;

  // The compiled form of `text` (UTF-8): the kept one, or one compiled now (and kept when it
  // may be). Valid until the next call of Find. Never throws: when memory runs out, the answer
  // is a query whose error() is the OutOfMemory outcome.
  const Query& Find(std::string_view text);

  // What the cache holds now: the queries, and the bytes of their texts.
  size_t Count() const { return count_; }
  size_t TextBytes() const { return textBytes_; }

 private:
  struct Entry {
    std::string text;
    size_t hash = 0;  // of `text`
    Query query;
    uint64_t lastUse = 0;
  };
  // The index: open addressing with linear probing in a fixed table twice the entries' number,
  // so a probe is short, a lookup needs no division and indexing never allocates. A slot holds
  // an entry or null.
  static constexpr size_t kSlots = 2 * kMostQueries;
  static_assert((kSlots & (kSlots - 1)) == 0, "the slot number is a power of two");
  Entry* Lookup(std::string_view text, size_t hash) const;
  void Index(Entry* entry);
  void Unindex(const Entry* entry);
  const Query& Keep(std::string_view text, size_t hash);

  // Reserved once at kMostQueries and never grown, so the entries the index points at never
  // move.
  std::vector<Entry> entries_;
  std::array<Entry*, kSlots> slots_{};
  size_t count_ = 0;
  uint64_t clock_ = 0;
  size_t textBytes_ = 0;
  std::optional<Query> passing_;  // a query compiled for one use only
};

}  // namespace Quillet::XPath
