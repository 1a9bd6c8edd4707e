// Type predicates and layout hashes over descriptor "Type" texts. Relies on the JSON reader
// answering the none value (an empty string) for missing keys and indices.
#include "properties/descriptor/property_types.h"

#include "core/ascii_case.h"
#include "core/json_reader.h"
#include "properties/block/stored_block.h"
#include "properties/descriptor/title_index.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace Kestrune::Properties {

// The stored-block walks know the list types by id without this table; keep both in step.
static_assert(kPropertyTypes[TypeComboBox].kind == StorageKind::List && IsListTypeId(TypeComboBox), "");
static_assert(kPropertyTypes[TypeComboBoxButton].kind == StorageKind::List && IsListTypeId(TypeComboBoxButton), "");
static_assert(kPropertyTypes[TypeComboBoxIcons].kind == StorageKind::List && IsListTypeId(TypeComboBoxIcons), "");

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// One byte of FNV-1a.
inline uint32_t FnvStep(uint32_t hash, char byte) {
  return (hash ^ static_cast<unsigned char>(byte)) * kFnvPrime;
}

// The decimal text of a type id, as the layout hashes spell it.
const std::string& TypeIdText(uint16_t typeId) {
  static const auto texts = [] {
    std::array<std::string, PropertyTypeCount> table;
    for (size_t id = 0; id < table.size(); ++id) table[id] = std::to_string(id);
    return table;
  }();
  return texts[typeId];
}

// The prefix rules by which sizes and hashes have always classified a type text; the kinds of
// the exact names agree with their rows (the unit tests hold every name to it).
StorageKind KindByPrefix(std::string_view type, uint16_t typeId) {
  if (EqualsIgnoringAsciiCase(type, "Text") || EqualsIgnoringAsciiCase(type, "Edit button") || EqualsIgnoringAsciiCase(type, "Group") ||
      StartsWithNoCase(type, "Folder"))
    return StorageKind::Static;
  if (EqualsIgnoringAsciiCase(type, "Checkbox")) return StorageKind::Checkbox;
  if (StartsWithNoCase(type, "Editbox String") || EqualsIgnoringAsciiCase(type, "Editbox File") ||
      EqualsIgnoringAsciiCase(type, "Editbox Image File") || EqualsIgnoringAsciiCase(type, "URL button") ||
      EqualsIgnoringAsciiCase(type, "Editbox Folder"))
    return StorageKind::Text;
  if (StartsWithNoCase(type, "Combo Box")) return StorageKind::List;
  return kPropertyTypes[typeId].kind;
}

}  // namespace

int FindPropertyTypeId(std::string_view type) noexcept {
  // Every descriptor entry's type is looked up, several times over a start-up or an upgrade:
  // the names' hashes are compared first, without allocating.
  static const auto hashes = [] {
    std::array<uint32_t, PropertyTypeCount> table{};
    for (size_t id = 0; id < table.size(); ++id) table[id] = FoldedTitleHash(kPropertyTypes[id].name);
    return table;
  }();
  const uint32_t hash = FoldedTitleHash(type);
  for (int id = 1; id < PropertyTypeCount; ++id)
    if (hashes[static_cast<size_t>(id)] == hash && EqualsIgnoringAsciiCase(type, kPropertyTypes[id].name)) return id;
  return -1;
}

TypeFacts ClassifyTypeText(std::string_view type) noexcept {
  TypeFacts facts;
  const int id = FindPropertyTypeId(type);
  if (id > 0) {
    // An exact name's kind by prefix is its row's (the unit tests hold every name to it).
    facts.typeId = static_cast<uint16_t>(id);
    facts.kind = kPropertyTypes[id].kind;
    return facts;
  }
  if (StartsWithNoCase(type, "Custom")) facts.typeId = TypeCustom;
  facts.kind = KindByPrefix(type, facts.typeId);
  return facts;
}

bool IsStaticType(std::string_view type) noexcept {
  return ClassifyTypeText(type).IsStatic();
}

bool IsStaticOrCheckboxType(std::string_view type) noexcept {
  return ClassifyTypeText(type).IsStaticOrCheckbox();
}

bool IsStringType(std::string_view type, bool includeComboBoxes) noexcept {
  const TypeFacts facts = ClassifyTypeText(type);
  return facts.IsText() || (includeComboBoxes && facts.IsList());
}

std::string_view TypeTextOf(const Json::Value& entry) noexcept {
  const Json::Value& type = entry["Type"];
  return std::string_view(type.asString(), type.stringLength());
}

uint32_t Fnv1a32(const void* data, size_t size, uint32_t hash) noexcept {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= kFnvPrime;
  }
  return hash;
}

void LayoutHasher::Add(std::string_view title, std::string_view type, TypeFacts facts) noexcept {
  // The hashes are FNV-1a over the texts "title|typeId | " (title in ASCII lower case) and
  // "typeId|" of every entry in turn; FNV-1a runs byte by byte, so each piece is hashed as it
  // comes instead of the texts being built first.
  if (facts.IsStatic()) return;
  // The hash names a type by its exact name only ("CustomX" counts as 0, "Custom" as 18).
  const bool exact = facts.typeId != TypeCustom || EqualsIgnoringAsciiCase(type, kPropertyTypes[TypeCustom].name);
  const std::string& digits = TypeIdText(exact ? facts.typeId : 0);
  uint32_t propertyHash = hashes_.propertyListHash;
  uint32_t typeHash = hashes_.typeListHash;
  for (const char c : title) propertyHash = FnvStep(propertyHash, LowerAscii(c));
  propertyHash = FnvStep(propertyHash, '|');
  for (const char digit : digits) propertyHash = FnvStep(propertyHash, digit);
  for (const char c : std::string_view(" | ")) propertyHash = FnvStep(propertyHash, c);
  for (const char digit : digits) typeHash = FnvStep(typeHash, digit);
  hashes_.propertyListHash = propertyHash;
  hashes_.typeListHash = FnvStep(typeHash, '|');
}

PropertyHashes ComputePropertyHashes(const Json::Value& properties) {
  LayoutHasher hasher;
  const size_t count = properties.type() == Json::Type::Array ? properties.length() : 0;
  for (size_t i = 0; i < count; ++i) {
    const Json::Value& entry = properties[i];
    const std::string_view type = TypeTextOf(entry);
    const TypeFacts facts = ClassifyTypeText(type);
    if (facts.IsStatic()) continue;
    const Json::Value& title = entry["Title"];
    hasher.Add(std::string_view(title.asString(), title.stringLength()), type, facts);
  }
  return hasher.hashes();
}

int32_t JsonInt32OrZero(const Json::Value& value) {
  if (value.type() == Json::Type::Integer) {
    const int64_t n = value.asInteger();
    return n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  }
  if (value.type() != Json::Type::Double) return 0;
  const double d = std::trunc(value.asDouble());
  if (std::isnan(d)) return 0;
  return d < INT32_MIN ? INT32_MIN : d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
}

}  // namespace Kestrune::Properties
