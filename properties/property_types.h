// The edit-time property types: the table of the 28 type names and ids, the predicates that
// classify a descriptor "Type" text, and the two FNV-1a hashes that identify a property layout.
//
// Owns: the constant type table. Relies on: the descriptor JSON reader for the hash
// computation (only declared here). Type texts are compared byte by byte, ASCII letters
// without regard to case; nothing here allocates except the hash text builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Kestrune {
namespace Json {
class Value;
}

namespace Properties {

// Type ids as records store them; the host receives 1000 + id.
enum PropertyTypeId : uint16_t {
  TypeStartItem = 0,  // reserved
  TypeText = 1,
  TypeFolder = 2,
  TypeFolderEnd = 3,
  TypeEditButton = 4,
  TypeEditboxString = 5,
  TypeEditboxNumber = 6,
  TypeComboBox = 7,
  TypeSize = 8,
  TypeColor = 9,
  TypeCheckbox = 10,
  TypeEditSlider = 11,
  TypeEditSpin = 12,
  TypeEditDirection = 13,
  TypeGroup = 14,
  TypeListButton = 15,  // reserved
  TypeEditboxFile = 16,
  TypeFont = 17,
  TypeCustom = 18,
  TypeEditboxImageFile = 19,
  TypeComboBoxButton = 20,
  TypeEditboxFloat = 21,
  TypeEditboxStringMultiline = 22,
  TypeImageList = 23,
  TypeComboBoxIcons = 24,
  TypeUrlButton = 25,
  TypeEditboxFolder = 26,
  TypeEditSpinFloat = 27,
  PropertyTypeCount = 28
};

// What a type keeps in its stored record.
enum class PropertyKind : uint8_t {
  Reserved,  // never accepted
  Static,    // no value
  Text,      // UTF-8 text
  Number,    // signed 32-bit integer
  List,      // "L" + item text, or a property-set value
  Size,      // two signed 32-bit integers
  Checkbox,  // no value; the checkbox bit
  Font,      // starts with a 16-bit font identifier
  Custom,    // placeholder
  Real,      // 32-bit IEEE float
  Images,    // 16-bit count + 16-bit identifiers
};

struct PropertyTypeInfo {
  const char* name;  // the text a descriptor "Type" names it by
  PropertyKind kind;
};

// The type table, indexed by type id.
inline constexpr PropertyTypeInfo kPropertyTypes[PropertyTypeCount] = {
    {"!Start item", PropertyKind::Reserved},
    {"Text", PropertyKind::Static},
    {"Folder", PropertyKind::Static},
    {"FolderEnd", PropertyKind::Static},
    {"Edit button", PropertyKind::Static},
    {"Editbox String", PropertyKind::Text},
    {"Editbox Number", PropertyKind::Number},
    {"Combo Box", PropertyKind::List},
    {"Size", PropertyKind::Size},
    {"Color", PropertyKind::Number},
    {"Checkbox", PropertyKind::Checkbox},
    {"Edit slider", PropertyKind::Number},
    {"Edit spin", PropertyKind::Number},
    {"Edit direction", PropertyKind::Number},
    {"Group", PropertyKind::Static},
    {"!List button", PropertyKind::Reserved},
    {"Editbox File", PropertyKind::Text},
    {"Font", PropertyKind::Font},
    {"Custom", PropertyKind::Custom},
    {"Editbox Image File", PropertyKind::Text},
    {"Combo Box Button", PropertyKind::List},
    {"Editbox Float", PropertyKind::Real},
    {"Editbox String Multiline", PropertyKind::Text},
    {"Image List", PropertyKind::Images},
    {"Combo Box Icons", PropertyKind::List},
    {"URL button", PropertyKind::Text},
    {"Editbox Folder", PropertyKind::Text},
    {"Edit spin float", PropertyKind::Real},
};

// Id (1..27) of the type named exactly `type` (ASCII case ignored); -1 when none is.
int FindPropertyTypeId(std::string_view type) noexcept;

// "Text", "Edit button", "Group", or any text of 6+ characters beginning with "Folder".
bool IsStaticType(std::string_view type) noexcept;
// "Checkbox", or IsStaticType.
bool IsStaticOrCheckboxType(std::string_view type) noexcept;
// A text-valued type: "Editbox String..." (prefix), "Editbox File", "Editbox Image File",
// "URL button", "Editbox Folder"; with includeComboBoxes also any "Combo Box..." (prefix).
bool IsStringType(std::string_view type, bool includeComboBoxes) noexcept;
// Any text beginning with "Combo Box" (so "Combo Box Button" and "Combo Box Icons" too).
bool IsComboBoxType(std::string_view type) noexcept;

// How a new object's record stores the value of a type text, as the size computation and the
// descriptor defaults both classify it (prefix rules of the predicates above included).
enum class StoredValueKind : uint8_t {
  None,      // static types: no name, no value
  Checkbox,  // name, no value; the checkbox bit
  Text,      // name + UTF-8 text (IsStringType without combo boxes)
  List,      // name + 'L' + item text (any "Combo Box..." type)
  Number,    // name + 4 bytes: "Editbox Number", "Edit spin", "Edit slider", "Color", "Edit direction"
  Real,      // name + 4 bytes: "Editbox Float", "Edit spin float"
  Size,      // name + 8 bytes
  Images,    // name + 16-bit count + count 16-bit identifiers
  Unknown,   // name, no value: a type without a known stored size ("Font", "Custom", unknown texts)
};
StoredValueKind StoredValueKindOf(std::string_view type) noexcept;

// The "Type" text of a descriptor entry; empty when the entry has no string "Type".
std::string_view TypeTextOf(const Json::Value& entry) noexcept;

// 32-bit FNV-1a of `size` bytes continuing from `hash` (start with kFnvOffsetBasis).
constexpr uint32_t kFnvOffsetBasis = 0x811C9DC5u;
constexpr uint32_t kFnvPrime = 0x01000193u;
uint32_t Fnv1a32(const void* data, size_t size, uint32_t hash = kFnvOffsetBasis) noexcept;

// The two layout hashes of a "Properties" array (as computed, not inverted). Entries whose
// "Type" is static are skipped; a type text that names no table type counts as type id 0.
// A missing or non-array "Properties" gives the offset basis for both.
struct PropertyHashes {
  uint32_t propertyListHash = kFnvOffsetBasis;
  uint32_t typeListHash = kFnvOffsetBasis;
};
PropertyHashes ComputePropertyHashes(const Json::Value& properties);

// A descriptor number as a 32-bit integer: an integer held to the 32-bit range, a real number
// truncated toward zero (held to the range; NaN gives 0), anything else 0.
int32_t JsonInt32OrZero(const Json::Value& value);

}  // namespace Properties
}  // namespace Kestrune
