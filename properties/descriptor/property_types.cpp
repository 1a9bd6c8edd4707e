// Type predicates and layout hashes over descriptor "Type" texts. Relies on the JSON reader
// answering the none value (an empty string) for missing keys and indices.
#include "properties/descriptor/property_types.h"

#include "core/json_reader.h"
#include "properties/block/stored_block.h"

#include <cmath>
#include <string>

namespace Kestrune::Properties {

// The stored-block walks know the list types by id without this table; keep both in step.
static_assert(kPropertyTypes[TypeComboBox].kind == StorageKind::List && IsListTypeId(TypeComboBox), "");
static_assert(kPropertyTypes[TypeComboBoxButton].kind == StorageKind::List && IsListTypeId(TypeComboBoxButton), "");
static_assert(kPropertyTypes[TypeComboBoxIcons].kind == StorageKind::List && IsListTypeId(TypeComboBoxIcons), "");

namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The prefix rules by which sizes and hashes have always classified a type text; the kinds of
// the exact names agree with their rows (the unit tests hold every name to it).
StorageKind KindByPrefix(std::string_view type, uint16_t typeId) {
  if (EqualsNoCase(type, "Text") || EqualsNoCase(type, "Edit button") || EqualsNoCase(type, "Group") ||
      StartsWithNoCase(type, "Folder"))
    return StorageKind::Static;
  if (EqualsNoCase(type, "Checkbox")) return StorageKind::Checkbox;
  if (StartsWithNoCase(type, "Editbox String") || EqualsNoCase(type, "Editbox File") ||
      EqualsNoCase(type, "Editbox Image File") || EqualsNoCase(type, "URL button") ||
      EqualsNoCase(type, "Editbox Folder"))
    return StorageKind::Text;
  if (StartsWithNoCase(type, "Combo Box")) return StorageKind::List;
  return kPropertyTypes[typeId].kind;
}

}  // namespace

int FindPropertyTypeId(std::string_view type) noexcept {
  for (int id = 1; id < PropertyTypeCount; ++id)
    if (EqualsNoCase(type, kPropertyTypes[id].name)) return id;
  return -1;
}

TypeFacts ClassifyTypeText(std::string_view type) noexcept {
  TypeFacts facts;
  const int id = FindPropertyTypeId(type);
  if (id > 0)
    facts.typeId = static_cast<uint16_t>(id);
  else if (StartsWithNoCase(type, "Custom"))
    facts.typeId = TypeCustom;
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

PropertyHashes ComputePropertyHashes(const Json::Value& properties) {
  std::string propertyText, typeText;
  const size_t count = properties.type() == Json::Type::Array ? properties.length() : 0;
  for (size_t i = 0; i < count; ++i) {
    const Json::Value& entry = properties[i];
    const std::string_view type = TypeTextOf(entry);
    if (ClassifyTypeText(type).IsStatic()) continue;
    // The hash names a type by its exact name only ("CustomX" counts as 0, "Custom" as 18).
    const int found = FindPropertyTypeId(type);
    const std::string typeId = std::to_string(found < 0 ? 0 : found);

    const Json::Value& title = entry["Title"];
    for (size_t c = 0; c < title.stringLength(); ++c) propertyText += LowerAscii(title.asString()[c]);
    propertyText += '|';
    propertyText += typeId;
    propertyText += " | ";

    typeText += typeId;
    typeText += '|';
  }
  PropertyHashes hashes;
  hashes.propertyListHash = Fnv1a32(propertyText.data(), propertyText.size());
  hashes.typeListHash = Fnv1a32(typeText.data(), typeText.size());
  return hashes;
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
