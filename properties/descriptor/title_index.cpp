// Chained hashing over a power-of-two bucket array with at least two buckets per title. Chains
// are built from the last position back, so each chain holds its positions in ascending order
// and the first match in a chain is the first in the list.
#include "properties/descriptor/title_index.h"

#include "core/ascii_case.h"
#include "properties/descriptor/property_types.h"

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
    const uint32_t hash = Hash(titles_[position]);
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

uint32_t TitleIndex::Hash(std::string_view title) {
  // FNV-1a over the folded bytes, so titles that differ only in ASCII case share a chain.
  uint32_t hash = kFnvOffsetBasis;
  for (const char c : title) {
    const unsigned char folded = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    hash = (hash ^ folded) * kFnvPrime;
  }
  return hash;
}

bool TitleIndex::Equal(size_t position, std::string_view title) const {
  const std::string_view own = titles_[position];
  return EqualsIgnoringAsciiCase(own.data(), own.size(), title.data(), title.size());
}

}  // namespace Kestrune::Properties
