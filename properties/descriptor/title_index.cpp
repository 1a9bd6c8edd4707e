// Chained hashing over a power-of-two bucket array with at least two buckets per title. Chains
// are built from the last position back, so each chain holds its positions in ascending order
// and the first match in a chain is the first in the list.
#include "properties/descriptor/title_index.h"

#include "core/ascii_case.h"

#include <cstring>
#include <utility>

namespace Kestrune::Properties {

TitleIndex::TitleIndex(std::vector<std::string_view> titles) : titles_(std::move(titles)) {
  const size_t count = titles_.size();
  if (count == 0) return;
  size_t buckets = 2;
  while (buckets < 2 * count) buckets *= 2;
  heads_.assign(buckets, 0);
  next_.assign(count, 0);
  hashes_.resize(count);
  for (size_t position = count; position-- > 0;) {
    const uint32_t hash = FoldedTitleHash(titles_[position]);
    hashes_[position] = hash;
    uint32_t& head = heads_[hash & (buckets - 1)];
    next_[position] = head;
    head = static_cast<uint32_t>(position + 1);
  }
}

TitleIndex TitleIndex::OverProperties(const Json::Value& properties) {
  const size_t count = properties.type() == Json::Type::Array ? properties.length() : 0;
  std::vector<std::string_view> titles;
  titles.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const Json::Value& title = properties[i]["Title"];
    titles.emplace_back(title.asString(), title.stringLength());
  }
  return TitleIndex(std::move(titles));
}

namespace {

constexpr uint64_t kEachByte = 0x0101010101010101u;

// Eight bytes with the ASCII capitals among them made small: each byte below 0x80 that lies in
// 'A'..'Z' gains 0x20, computed for all eight at once.
uint64_t FoldEight(uint64_t word) {
  const uint64_t low = word & (0x7F * kEachByte);
  const uint64_t atLeastA = low + (0x80 - 'A') * kEachByte;
  const uint64_t pastZ = low + (0x80 - 'Z' - 1) * kEachByte;
  const uint64_t capitals = atLeastA & ~pastZ & ~word & (0x80 * kEachByte);
  return word | (capitals >> 2);
}

}  // namespace

uint32_t FoldedTitleHash(std::string_view title) noexcept {
  // Eight folded bytes at a time, mixed by one multiplication; only chain lengths depend on it.
  uint64_t hash = title.size();
  size_t at = 0;
  for (; at + 8 <= title.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, title.data() + at, 8);
    hash = (hash ^ FoldEight(word)) * 0x9E3779B97F4A7C15u;
  }
  if (at < title.size()) {
    uint64_t word = 0;
    std::memcpy(&word, title.data() + at, title.size() - at);
    hash = (hash ^ FoldEight(word)) * 0x9E3779B97F4A7C15u;
  }
  return static_cast<uint32_t>(hash ^ (hash >> 29) ^ (hash >> 47));
}

long TitleIndex::FirstSameAs(size_t position) const {
  if (position >= titles_.size()) return -1;
  const uint32_t hash = hashes_[position];
  const std::string_view title = titles_[position];
  // The chain is ascending, so the walk ends at `position` at the latest.
  for (uint32_t link = heads_[hash & (heads_.size() - 1)]; link != 0; link = next_[link - 1]) {
    const size_t other = link - 1;
    if (other == position || (hashes_[other] == hash && Equal(other, title))) return static_cast<long>(other);
  }
  return static_cast<long>(position);
}

bool TitleIndex::Equal(size_t position, std::string_view title) const {
  return EqualsIgnoringAsciiCase(titles_[position], title);
}

}  // namespace Kestrune::Properties
