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
#include <vector>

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

// How a type keeps its value in a stored record: the one classification of a type.
enum class StorageKind : uint8_t {
  Static,    // no name, no value ("Text", "Folder", "FolderEnd", "Edit button", "Group")
  Checkbox,  // name, no value; the state is the record's checkbox bit
  Text,      // name + UTF-8 text
  List,      // name + "L" + item text, or a property-set value
  Number,    // name + signed 32-bit integer
  Real,      // name + 32-bit IEEE float
  Size,      // name + two signed 32-bit integers
  Images,    // name + 16-bit count + that many 16-bit image identifiers
  Font,      // begins with a 16-bit font identifier; no default and no known size
  Custom,    // a placeholder: no stored form
  Reserved,  // never accepted; also the kind of a text that names no type
};

// The host value class the grid answers a stored value with (GetProperty).
enum class GridValue : uint8_t {
  None,          // nothing (folders, groups, checkboxes)
  DefaultState,  // text of the descriptor's "DefaultState"; the type stores nothing
  Text,          // text of the UTF-8 value
  SignedInt,     // the 32-bit value
  Float,         // the 32-bit float
  Size,          // width and height
  Buffer,        // a copy of the value bytes
  ListIndex,     // the item's index in "Items", or a set's selected entry
  Unexpected,    // the grid cannot show the type
};

// What start-up hands the grid as an entry's create parameter.
enum class CreateParam : uint8_t {
  None,
  FolderStart,   // no parameter; opens a folder
  Caption,       // the "DefaultState" text, when not empty
  TextLimit,     // "MaxLength"; "Password" and "Case" give option bits
  TextLimitOnly, // "MaxLength"; "Password" and "Case" are warned about
  Range,         // {"Minimum", "Maximum"}
  Items,         // the "Items" texts (a set's name list gets its names at run time)
  PresetSizes,   // the "PresetSizes" pairs
  Checkbox,      // no parameter; the checkbox option
};

// How a descriptor default becomes a new object's value (JSONPropertyReader).
enum class DefaultForm : uint8_t {
  NoValue,     // nothing stored (the checkbox state is read apart)
  Text,        // "DefaultState" text, its "Case" applied
  Integer,     // "DefaultState" integer
  List,        // "L" + "DefaultState" text, or a set's name-list value
  Size,        // "DefaultState" [width, height]
  Real,        // "DefaultState" number as a float
  ImageCount,  // "NumImages" zero identifiers
  Delegate,    // no default: the next reader is asked
};

// One row per type: everything the framework needs to know of it. Adding a type is a row here
// (and its stored form where a new storage kind needs one).
struct PropertyTypeInfo {
  const char* name;  // the text a descriptor "Type" names it by
  StorageKind kind;
  uint8_t valueWidth;  // bytes of a fixed-width value; 0 when the width varies or nothing is stored
  GridValue gridValue;
  CreateParam createParam;
  DefaultForm defaultForm;
  bool textAtRunTime;   // GetPropertyStr answers its value as text
  const char* neutral;  // the value a record keeps when no reader supplied one
  uint8_t neutralSize;
};

// The type table, indexed by type id.
inline constexpr PropertyTypeInfo kPropertyTypes[PropertyTypeCount] = {
    // name, kind, width, grid value, create parameter, default, text at run time, neutral value
    {"!Start item", StorageKind::Reserved, 0, GridValue::Unexpected, CreateParam::None, DefaultForm::Delegate, false, "", 0},
    {"Text", StorageKind::Static, 0, GridValue::DefaultState, CreateParam::None, DefaultForm::NoValue, false, "", 0},
    {"Folder", StorageKind::Static, 0, GridValue::None, CreateParam::FolderStart, DefaultForm::NoValue, false, "", 0},
    {"FolderEnd", StorageKind::Static, 0, GridValue::None, CreateParam::None, DefaultForm::NoValue, false, "", 0},
    {"Edit button", StorageKind::Static, 0, GridValue::DefaultState, CreateParam::Caption, DefaultForm::NoValue, false, "", 0},
    {"Editbox String", StorageKind::Text, 0, GridValue::Text, CreateParam::TextLimit, DefaultForm::Text, true, "", 0},
    {"Editbox Number", StorageKind::Number, 4, GridValue::SignedInt, CreateParam::None, DefaultForm::Integer, false, "\0\0\0\0", 4},
    {"Combo Box", StorageKind::List, 0, GridValue::ListIndex, CreateParam::Items, DefaultForm::List, false, "L", 1},
    {"Size", StorageKind::Size, 8, GridValue::Size, CreateParam::PresetSizes, DefaultForm::Size, false, "\0\0\0\0\0\0\0\0", 8},
    {"Color", StorageKind::Number, 4, GridValue::SignedInt, CreateParam::None, DefaultForm::Integer, false, "\0\0\0\0", 4},
    {"Checkbox", StorageKind::Checkbox, 0, GridValue::None, CreateParam::Checkbox, DefaultForm::NoValue, false, "", 0},
    {"Edit slider", StorageKind::Number, 4, GridValue::SignedInt, CreateParam::Range, DefaultForm::Integer, false, "\0\0\0\0", 4},
    {"Edit spin", StorageKind::Number, 4, GridValue::SignedInt, CreateParam::Range, DefaultForm::Integer, false, "\0\0\0\0", 4},
    {"Edit direction", StorageKind::Number, 4, GridValue::SignedInt, CreateParam::None, DefaultForm::Integer, false, "\0\0\0\0", 4},
    {"Group", StorageKind::Static, 0, GridValue::None, CreateParam::None, DefaultForm::NoValue, false, "", 0},
    {"!List button", StorageKind::Reserved, 0, GridValue::Unexpected, CreateParam::None, DefaultForm::Delegate, false, "", 0},
    {"Editbox File", StorageKind::Text, 0, GridValue::Text, CreateParam::None, DefaultForm::Text, true, "", 0},
    {"Font", StorageKind::Font, 0, GridValue::Unexpected, CreateParam::None, DefaultForm::Delegate, false, "", 0},
    {"Custom", StorageKind::Custom, 0, GridValue::Unexpected, CreateParam::None, DefaultForm::Delegate, false, "", 0},
    {"Editbox Image File", StorageKind::Text, 0, GridValue::Text, CreateParam::None, DefaultForm::Text, true, "", 0},
    {"Combo Box Button", StorageKind::List, 0, GridValue::ListIndex, CreateParam::Items, DefaultForm::List, false, "L", 1},
    {"Editbox Float", StorageKind::Real, 4, GridValue::Float, CreateParam::None, DefaultForm::Real, false, "\0\0\0\0", 4},
    {"Editbox String Multiline", StorageKind::Text, 0, GridValue::Text, CreateParam::TextLimitOnly, DefaultForm::Text, true, "", 0},
    {"Image List", StorageKind::Images, 0, GridValue::Buffer, CreateParam::None, DefaultForm::ImageCount, false, "\0\0", 2},
    {"Combo Box Icons", StorageKind::List, 0, GridValue::ListIndex, CreateParam::None, DefaultForm::List, false, "L", 1},
    // A URL is text in the grid but not a text GetPropertyStr answers.
    {"URL button", StorageKind::Text, 0, GridValue::Text, CreateParam::None, DefaultForm::Text, false, "", 0},
    {"Editbox Folder", StorageKind::Text, 0, GridValue::Text, CreateParam::TextLimitOnly, DefaultForm::Text, true, "", 0},
    {"Edit spin float", StorageKind::Real, 4, GridValue::Float, CreateParam::None, DefaultForm::Real, false, "\0\0\0\0", 4},
};

// Id (1..27) of the type named exactly `type` (ASCII case ignored); -1 when none is.
int FindPropertyTypeId(std::string_view type) noexcept;

// What a descriptor "Type" text means, classified once: the type id its records store and the
// storage kind by which sizes, hashes and the grid treat it. The two differ only for texts that
// name no type but begin like one ("FolderX" is static, "Editbox StringX" text, "Combo BoxX" a
// list, each of type id 0): stored data sizes and hashes have always classified by these prefixes.
struct TypeFacts {
  uint16_t typeId = TypeStartItem;  // 1..27 by exact name; 18 for any text beginning with "Custom"; else 0
  StorageKind kind = StorageKind::Reserved;

  const PropertyTypeInfo& Row() const { return kPropertyTypes[typeId]; }
  bool IsStatic() const { return kind == StorageKind::Static; }
  bool IsStaticOrCheckbox() const { return kind == StorageKind::Static || kind == StorageKind::Checkbox; }
  bool IsText() const { return kind == StorageKind::Text; }
  bool IsList() const { return kind == StorageKind::List; }
};
TypeFacts ClassifyTypeText(std::string_view type) noexcept;

// The type predicates by their names in the descriptor rules, as look-ups of the classification:
// "Text", "Edit button", "Group", or any text of 6+ characters beginning with "Folder".
bool IsStaticType(std::string_view type) noexcept;
// "Checkbox", or IsStaticType.
bool IsStaticOrCheckboxType(std::string_view type) noexcept;
// A text-valued type: "Editbox String..." (prefix), "Editbox File", "Editbox Image File",
// "URL button", "Editbox Folder"; with includeComboBoxes also any "Combo Box..." (prefix).
bool IsStringType(std::string_view type, bool includeComboBoxes) noexcept;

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

// The same hashes built one entry at a time, in JSON order, for a caller that already walks the
// entries (so the hashing overlaps its other work instead of walking them again).
class LayoutHasher {
 public:
  // Adds the entry titled `title` (its bytes; empty when it has no string "Title") whose "Type"
  // text `type` has `facts` (the text is read only when the facts say custom).
  void Add(std::string_view title, std::string_view type, TypeFacts facts) noexcept;
  const PropertyHashes& hashes() const noexcept { return hashes_; }

 private:
  PropertyHashes hashes_;
};

// A descriptor number as a 32-bit integer: an integer held to the 32-bit range, a real number
// truncated toward zero (held to the range; NaN gives 0), anything else 0.
int32_t JsonInt32OrZero(const Json::Value& value);

}  // namespace Properties
}  // namespace Kestrune
