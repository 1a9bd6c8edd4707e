// Titles looked up by hash: the first of a list of titles equal to a sought one, ASCII case
// ignored, in about constant time. Property titles are compared this way everywhere ("Title"
// against "Title", a condition's "[name]", a stored record's name), and descriptors and blocks
// hold up to some thousands of them, so a look-up must not walk the list.
//
// Owns: its hash chains. Relies on: the titles it was built over (views), which must outlive it.
#pragma once

#include "core/json_reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Kestrune::Properties {

// The hash titles are indexed by: equal for titles that differ only in ASCII case.
uint32_t FoldedTitleHash(std::string_view title) noexcept;

class TitleIndex {
 public:
  TitleIndex() = default;
  // An index over `titles`; position p is titles[p].
  explicit TitleIndex(std::vector<std::string_view> titles);
  // An index over the "Title" texts of `properties` (an array; anything else indexes nothing),
  // position = JSON index. An element without a string "Title" is indexed under the empty text,
  // as the JSON reader answers it.
  static TitleIndex OverProperties(const Json::Value& properties);

  size_t size() const { return titles_.size(); }
  // The smallest position whose title equals `title` (ASCII case ignored) and that `accept`
  // (called with the position, in ascending order) takes; -1 when none does.
  template <typename Accept>
  long First(std::string_view title, Accept accept) const;
  long First(std::string_view title) const {
    return First(title, [](size_t) { return true; });
  }
  // The smallest position whose title equals that at `position` (itself when no earlier one
  // does), from the hash kept for it; -1 when `position` is out of range.
  long FirstSameAs(size_t position) const;

 private:
  bool Equal(size_t position, std::string_view title) const;

  std::vector<std::string_view> titles_;
  std::vector<uint32_t> hashes_;
  std::vector<uint32_t> heads_;  // per bucket: first position + 1 in the chain, 0 when empty
  std::vector<uint32_t> next_;   // per position: next position + 1 in its bucket, ascending
};

template <typename Accept>
long TitleIndex::First(std::string_view title, Accept accept) const {
  if (heads_.empty()) return -1;
  const uint32_t hash = FoldedTitleHash(title);
  for (uint32_t link = heads_[hash & (heads_.size() - 1)]; link != 0; link = next_[link - 1]) {
    const size_t position = link - 1;
    if (hashes_[position] == hash && Equal(position, title) && accept(position)) return static_cast<long>(position);
  }
  return -1;
}

}  // namespace Kestrune::Properties
