/*
 * Builds the per-property view that every operation below the entry points shares. The constructor
 * walks "Properties" once: it classifies each element's type text into facts, collects titles for
 * the title index and feeds the layout hasher, so later calls only look things up by JSON index.
 * Answers that need property data (sets, name lists, grid ids, stored hashes) fall back to empty
 * or computed values when no data was given.
 */
#include "properties/descriptor/property_context.h"

#include "core/json_reader.h"
#include "platform/platform.h"

namespace Kestrune::Properties {

PropertyContext::PropertyContext(const Json::Value& properties, PropertyData* data, std::u16string languageName)
    : properties_(&properties), data_(data), languageName_(std::move(languageName)) {
  // One walk classifies the types, gathers the titles (an element without a string "Title" as
  // untitled, as TitleIndex::OverProperties does) and hashes the layout.
  const size_t count = properties.type() == Json::Type::Array ? properties.length() : 0;
  facts_.reserve(count);
  std::vector<std::string_view> titles;
  titles.reserve(count);
  LayoutHasher hasher;
  for (size_t i = 0; i < count; ++i) {
    const Json::Value& element = properties[i];
    const std::string_view type = TypeTextOf(element);
    const TypeFacts facts = ClassifyTypeText(type);
    const Json::Value& title = element["Title"];
    // Each title is a view into the descriptor tree, not a copy, so the title index holds only
    // while the tree outlives the context.
    titles.emplace_back(title.asString(), title.stringLength());
    facts_.push_back(facts);
    hasher.Add(titles.back(), type, facts);
  }
  titles_ = TitleIndex(std::move(titles));
  computedHashes_ = hasher.hashes();
}

bool PropertyContext::Valid() const {
  return properties_->type() == Json::Type::Array;
}

const Json::Value& PropertyContext::Entry(size_t jsonIndex) const {
  return (*properties_)[jsonIndex];
}

std::string_view PropertyContext::TypeText(size_t jsonIndex) const {
  return TypeTextOf(Entry(jsonIndex));
}

std::u16string PropertyContext::Title(size_t jsonIndex) const {
  const Json::Value& title = Entry(jsonIndex)["Title"];
  if (title.type() != Json::Type::String) return std::u16string();
  return Platform::Utf8ToUtf16(title.asString(), title.stringLength());
}

const PropertySetDescriptor* PropertyContext::SetOfNameList(size_t jsonIndex) const {
  return data_ != nullptr ? data_->SetOfNameList(jsonIndex) : nullptr;
}

const std::vector<PropertySetDescriptor>& PropertyContext::Sets() const {
  // A function-local static gives callers without data a reference that stays valid instead of a
  // temporary.
  static const std::vector<PropertySetDescriptor> kNoSets;
  return data_ != nullptr ? data_->sets : kNoSets;
}

PropertyHashes PropertyContext::Hashes() const {
  // Without data there are no stored hashes, so the ones hashed during the constructor's walk are
  // answered.
  if (data_ == nullptr) return ComputeHashes();
  PropertyHashes hashes;
  hashes.propertyListHash = data_->propertyListHash;
  hashes.typeListHash = data_->typeListHash;
  return hashes;
}

std::optional<size_t> PropertyContext::GridJsonIndex(uint32_t id) const {
  constexpr uint32_t kFirstId = 0x80000;
  if (id < kFirstId || data_ == nullptr || !Valid()) return std::nullopt;
  // Ids map one-to-one onto JSON indexes: 0x80003 names index 3, kept only while it is below
  // Count().
  const size_t jsonIndex = id - kFirstId;
  if (jsonIndex >= Count()) return std::nullopt;
  // A left-out entry has no place in the grid: nothing the grid sends can be meant for it.
  if (data_->EntryOf(jsonIndex) == nullptr) return std::nullopt;
  return jsonIndex;
}

}  // namespace Kestrune::Properties
