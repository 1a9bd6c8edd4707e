// Descriptor defaults by type. A default the reader cannot use is reported for that property
// only (ErrorDelegate): the reader stays in the chain for every later property, and the engine
// then stores the type's neutral value, so a new block's size never depends on which defaults
// were usable.
#include "properties/upgrade/json_property_reader.h"

#include "core/ascii_case.h"
#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block_builder.h"
#include "services/messages.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace Kestrune::Properties {
namespace {

// The longest Properties array Initialize accepts; a longer array is refused like one of the wrong
// type.
constexpr size_t kMaxPropertyCount = 1000;
// The limit applies to the default text before any "L" prefix is added, and is checked inside
// textDefault.
constexpr size_t kMaxDefaultTextBytes = 4095;

// A view of a JSON string by its pointer and stringLength; it is tied to the value it was taken
// from.
std::string_view TextOf(const Json::Value& value) {
  return std::string_view(value.asString(), value.stringLength());
}

}  // namespace

// The name a record stores: empty for static types, otherwise the "Title" text cut to
// kMaxStoredTitleBytes. When the cut falls inside a multi-byte character, for instance title[cut]
// is the second byte of a two-byte character, cut steps back to that character's lead byte,
// leaving the whole character out.
std::string RecordTitle(const Json::Value& entry) {
  if (ClassifyTypeText(TypeTextOf(entry)).IsStatic()) return std::string();
  std::string_view title = TextOf(entry["Title"]);
  if (title.size() > kMaxStoredTitleBytes) {
    size_t cut = kMaxStoredTitleBytes;
    // Back off continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<uint8_t>(title[cut]) & 0xC0) == 0x80) --cut;
    title = title.substr(0, cut);
  }
  return std::string(title);
}

// A new set name list's value has a set marker, one entry, the set's last and first JSON indices,
// the JSON index of the entry-name property, selected entry 0, and then the set's name bytes.
// Bytes the writes skip keep the vector's zero fill.
std::vector<uint8_t> NewSetNameListValue(const PropertySetDescriptor& set) {
  std::vector<uint8_t> value(Layout::kSetName + set.name.size(), 0);
  value[Layout::kSetMarker] = kListMarkerSet;
  WriteU16(&value[Layout::kSetEntryCount], 1);
  WriteU16(&value[Layout::kSetLastJsonIndex], set.endItem);
  WriteU16(&value[Layout::kSetFirstJsonIndex], set.startItem);
  WriteU16(&value[Layout::kSetNameJsonIndex], set.entryName);
  WriteU16(&value[Layout::kSetSelectedEntry], 0);
  std::memcpy(value.data() + Layout::kSetName, set.name.data(), set.name.size());
  return value;
}

// The value stored when no reader supplied one. A set name list gets a fresh one-entry set value;
// every other type gets its table row's neutral bytes, so the record keeps the type's full stored
// size.
std::vector<uint8_t> NeutralValue(const ConverterContext& context, size_t index) {
  const PropertyTypeInfo& row = ClassifyTypeText(TypeTextOf((*context.jsonProperties)[index])).Row();
  if (row.kind == StorageKind::List)
    if (const PropertySetDescriptor* set = context.SetOfNameList(index)) return NewSetNameListValue(*set);
  const auto* neutral = reinterpret_cast<const uint8_t*>(row.neutral);
  return std::vector<uint8_t>(neutral, neutral + row.neutralSize);
}

// Bind comes first, so context_ is set even when the reader is then excluded. An absent Properties
// or an array of at most kMaxPropertyCount entries converts to nothing; any other value gets a
// message and Excluded status.
void JSONPropertyReader::Initialize(ConverterContext* context, ReaderResult& result) {
  Bind(context);
  const Json::Value& properties = *context->jsonProperties;
  if (properties.isNone() || (properties.type() == Json::Type::Array && properties.length() <= kMaxPropertyCount)) {
    result.SetConverted(nullptr, 0, nullptr, -1);
    return;
  }
  ErrorBox(u"Property error", u"JSONPropertyReader: Properties is the wrong type, expected an array.\n");
  result.status = ReaderStatus::Excluded;
}

// Adds one bullet line per property index to the context's reset list. listed_ grows on demand, so
// an index whose checkbox and value both come from defaults is listed and counted in resetCount
// once.
void JSONPropertyReader::AddResetLine(size_t index, const std::string& title) {
  if (index >= listed_.size()) listed_.resize(index + 1, false);
  if (listed_[index]) return;
  listed_[index] = true;
  context_->resetList += "\xE2\x80\xA2 ";
  context_->resetList += title;
  context_->resetList += '\n';
  ++context_->resetCount;
}

// nullptr means result already holds one of the two caller-given errors: index past the array, or
// an entry that is not an object.
const Json::Value* JSONPropertyReader::EntryOrError(size_t index, ReaderResult& result, const char16_t* noItem,
                                                    const char16_t* notObject) const {
  const size_t length = context_->PropertyCount();
  if (index >= length) {
    result.SetError(noItem, index, static_cast<unsigned>(length));
    return nullptr;
  }
  const Json::Value& entry = (*context_->jsonProperties)[index];
  if (entry.type() != Json::Type::Object) {
    result.SetError(notObject, index);
    return nullptr;
  }
  return &entry;
}

namespace {
// The title used in messages and reset lines; a missing or non-string "Title" gives the
// placeholder text.
std::string TitleOrMissing(const Json::Value& entry) {
  return entry["Title"].type() == Json::Type::String ? std::string(TextOf(entry["Title"]))
                                                     : std::string("<missing title>");
}
}  // namespace

// Text, list and image-list defaults are built in local buffers, so they are copied and the result
// owns the copy, freed by FreeCopiedValue. When the copy fails, the property gets an error and no
// reset line.
void JSONPropertyReader::SupplyCopy(size_t index, const std::string& title, const void* bytes, size_t size,
                                    ReaderResult& result) {
  void* copy = CopyValue(bytes, size);
  if (!copy) {
    result.SetError(u"JSONPropertyReader: out of memory for the default of JSON item %s, ID %zu.",
                    Platform::Utf8ToUtf16(title).c_str(), index);
    return;
  }
  AddResetLine(index, title);
  result.SetConverted(copy, size, FreeCopiedValue, -1);
}

void JSONPropertyReader::ReadProperty(size_t index, ReaderResult& result) {
  const Json::Value* found =
      EntryOrError(index, result, u"JSONPropertyReader: no JSON item for property %zu, only %u items are stored",
                   u"JSDNPropertyReader: Index %zu is not a json_object (but within Properties array)");
  if (!found) return;
  const Json::Value& entry = *found;
  const std::string title = TitleOrMissing(entry);
  const std::u16string wideTitle = Platform::Utf8ToUtf16(title);
  const char16_t* language = context_->languageName.c_str();
  const Json::Value& defaultState = entry["DefaultState"];
  const TypeFacts facts = ClassifyTypeText(TypeTextOf(entry));
  const PropertyTypeInfo& row = facts.Row();

  // Shared by text and list defaults. The length check and any case change happen before the
  // prefix is inserted. A "Case" of Lower or Upper, matched ignoring ASCII case, changes only
  // ASCII letters and only for Text rows, never list items: DefaultState "Ab1" with Case "upper"
  // stores "AB1".
  auto textDefault = [&](std::string_view prefix) {
    std::string text(TextOf(defaultState));
    if (text.size() > kMaxDefaultTextBytes) {
      result.SetError(
          u"JSONPropertyReader: JSON item %s, ID %zu, language %s has a default text of %zu bytes, more "
          u"than the %zu bytes a default may hold.",
          wideTitle.c_str(), index, language, text.size(), kMaxDefaultTextBytes);
      return;
    }
    const std::string_view textCase = TextOf(entry["Case"]);
    if (row.defaultForm == DefaultForm::Text && (EqualsIgnoringAsciiCase(textCase, "Lower") || EqualsIgnoringAsciiCase(textCase, "Upper"))) {
      const bool upper = EqualsIgnoringAsciiCase(textCase, "Upper");
      for (char& c : text) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
    }
    text.insert(0, prefix);
    SupplyCopy(index, title, text.data(), text.size(), result);
  };

  // The reading is chosen by the table row's defaultForm for the entry's "Type" text.
  switch (row.defaultForm) {
    case DefaultForm::NoValue:
      result.SetConverted(nullptr, 0, nullptr, -1);
      return;
    case DefaultForm::Text:
      textDefault("");
      return;
    case DefaultForm::Integer: {
      // Only a JSON integer is accepted, so a real number such as 3.0 is an error here, unlike the
      // Real form.
      if (defaultState.type() != Json::Type::Integer) {
        result.SetError(u"JSONPropertyReader: JSON item %s, ID %zu, language %s has no default value.",
                        wideTitle.c_str(), index, language);
        return;
      }
      const int64_t value = defaultState.asInteger();
      // A value such as 3000000000 is refused instead of wrapping. An accepted value goes into the
      // reader's number_ buffer, which the next integer, size or real default overwrites.
      if (value < INT32_MIN || value > INT32_MAX) {
        result.SetError(
            u"JSONPropertyReader: JSON item %s, ID %zu, language %s has default value that can't be "
            u"stored in 32-bit int (value is %lld).",
            wideTitle.c_str(), index, language, static_cast<long long>(value));
        return;
      }
      WriteU32(number_, static_cast<uint32_t>(static_cast<int32_t>(value)));
      AddResetLine(index, title);
      result.SetConverted(number_, 4, nullptr, -1);
      return;
    }
    case DefaultForm::List: {
      const Json::Value& items = entry["Items"];
      // A property-set name list ignores "Items", with only a warning, and gets a fresh set value.
      // For other lists, an "Items" that is present but is neither an array nor null passes the
      // property on to the next reader.
      if (const PropertySetDescriptor* set = context_->SetOfNameList(index)) {
        if (!items.isNone())
          ErrorBox(u"Property error",
                   u"JSONPropertyReader: combo box name list %s has Items, which should not be used for a property "
                   u"set name list.",
                   wideTitle.c_str());
        const std::vector<uint8_t> value = NewSetNameListValue(*set);
        SupplyCopy(index, title, value.data(), value.size(), result);
        return;
      }
      // A combo box without "Items" is valid (the grid asks for its list when it shows it).
      if (!items.isNone() && items.type() != Json::Type::Array && items.type() != Json::Type::Null) {
        result.status = ReaderStatus::Delegate;
        return;
      }
      textDefault("L");
      return;
    }
    case DefaultForm::Size: {
      // The default must be a two-element array. Each element goes through JsonInt32OrZero, so
      // [12.7, "x"] stores width 12 and height 0.
      if (defaultState.type() != Json::Type::Array || defaultState.length() != 2) {
        result.SetError(
            u"JSONPropertyReader: JSON item %s, ID %zu, language %s has a default size that is not "
            u"[width, height].",
            wideTitle.c_str(), index, language);
        return;
      }
      WriteU32(number_, static_cast<uint32_t>(JsonInt32OrZero(defaultState[0])));
      WriteU32(number_ + 4, static_cast<uint32_t>(JsonInt32OrZero(defaultState[1])));
      AddResetLine(index, title);
      result.SetConverted(number_, 8, nullptr, -1);
      return;
    }
    case DefaultForm::Real: {
      // An integer default is accepted too; it is read through asDouble and narrowed to float
      // before encoding.
      if (defaultState.type() != Json::Type::Double && defaultState.type() != Json::Type::Integer) {
        result.SetError(u"JSONPropertyReader: JSON item %s, ID %zu, language %s has no default value.",
                        wideTitle.c_str(), index, language);
        return;
      }
      const std::vector<uint8_t> bits = EncodeFloatValue(static_cast<float>(defaultState.asDouble()));
      std::memcpy(number_, bits.data(), 4);
      AddResetLine(index, title);
      result.SetConverted(number_, 4, nullptr, -1);
      return;
    }
    case DefaultForm::ImageCount: {
      // Image lists take no DefaultState. The count comes from DefaultImageCount(entry), and the
      // value is that count followed by that many zero identifiers.
      if (!defaultState.isNone()) {
        result.SetError(
            u"JSONPropertyReader: JSON item %s, ID %zu, language %s has a default value, and shouldn't "
            u"have one.",
            wideTitle.c_str(), index, language);
        return;
      }
      const std::vector<uint8_t> value = EncodeImageListValue(DefaultImageCount(entry));
      SupplyCopy(index, title, value.data(), value.size(), result);
      return;
    }
    // Custom and other delegated forms are only logged; the next reader in the chain decides the
    // value, or the engine stores the neutral one.
    case DefaultForm::Delegate:
      VerboseLog(
          u"JSONPropertyReader: Custom property name %s, ID %zu, language %s, type ID %d. Passing on, hopefully "
          u"to user converter.\n",
          wideTitle.c_str(), index, language, static_cast<int>(facts.typeId));
      result.status = ReaderStatus::Delegate;
      return;
  }
}

// Sets only the checkbox bit, with no value bytes. A Checkbox type needs a boolean DefaultState.
// Any other type reads CheckboxDefaultState: absent passes the property on, a non-boolean is an
// error, and true or false gives 1 or 0.
void JSONPropertyReader::ReadCheckbox(size_t index, ReaderResult& result) {
  const Json::Value* found =
      EntryOrError(index, result, u"JSONPropertyReader: no JSON item for property %zu, only %u items are stored.\n",
                   u"JSDNPropertyReader: Index %zu is not a json_object (but within Properties array).\n");
  if (!found) return;
  const Json::Value& entry = *found;
  const std::string title = TitleOrMissing(entry);
  const std::u16string wideTitle = Platform::Utf8ToUtf16(title);
  if (ClassifyTypeText(TypeTextOf(entry)).typeId == TypeCheckbox) {
    const Json::Value& state = entry["DefaultState"];
    if (state.type() != Json::Type::Boolean) {
      result.SetError(
          u"JSONPropertyReader: DefaultState is not set for checkbox property. Property %s, ID %zu "
          u"(language %s). Erroring.\n",
          wideTitle.c_str(), index, context_->languageName.c_str());
      return;
    }
    AddResetLine(index, title);
    result.SetConverted(nullptr, 0, nullptr, state.asBool() ? 1 : 0);
    return;
  }
  const Json::Value& state = entry["CheckboxDefaultState"];
  if (state.isNone()) {
    result.status = ReaderStatus::Delegate;
    return;
  }
  if (state.type() != Json::Type::Boolean) {
    result.SetError(
        u"JSONPropertyReader: the CheckboxDefaultState is not set for property with checkbox flag. "
        u"Property %s, ID %u (language %s). Erroring.\n",
        wideTitle.c_str(), static_cast<unsigned>(index), context_->languageName.c_str());
    return;
  }
  AddResetLine(index, title);
  result.SetConverted(nullptr, 0, nullptr, state.asBool() ? 1 : 0);
}

}  // namespace Kestrune::Properties
