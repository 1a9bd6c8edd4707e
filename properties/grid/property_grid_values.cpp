// Host values are read with the host's layouts (host/prop_value.h) after their class code, which
// the object's own routine answers. Text crosses as UTF-16; records hold UTF-8.
#include "properties/grid/property_grid_values.h"

#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/grid/prop_value_classes.h"
#include "properties/descriptor/property_context.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block.h"
#include "services/messages.h"

#include <cstring>
#include <string>
#include <string_view>

namespace Kestrune::Properties {
namespace {

std::u16string Wide(const uint8_t* bytes, size_t length) {
  return Platform::Utf8ToUtf16(reinterpret_cast<const char*>(bytes), length);
}

// Any JSON value that is not a string gives empty text rather than a box, so a non-string "Title"
// or "DefaultState" shows as blank.
std::u16string Wide(const Json::Value& text) {
  if (text.type() != Json::Type::String) return std::u16string();
  return Platform::Utf8ToUtf16(text.asString(), text.stringLength());
}

void WarnCorrupt() {
  WarningBox(
      u"Kestrune property error",
      u"Warning: Returned null Data. Properties are corrupt; replace the existing Quillet, by creating a new one "
      u"and using \"Replace by another object\" in event editor.");
}

// The same four bytes as ReadU32, taken as a two's-complement value.
int32_t ReadI32(const uint8_t* p) {
  return static_cast<int32_t>(ReadU32(p));
}

// A record that reads as property-set data answers its selected entry. Any other record's value is
// one leading byte and then the item's UTF-8 text, which is matched byte for byte against the
// string entries of the descriptor's "Items". The answer is the index of the first match.
Host::PropValue* ListValue(const PropertyContext& context, const RecordView& record, size_t jsonIndex) {
  PropSetView set;
  if (ReadPropSet(record, set)) return Prop_UInt::New(set.selectedEntry);
  const Json::Value& entry = context.Entry(jsonIndex);
  const Json::Value& items = entry["Items"];
  const std::u16string title = Wide(entry["Title"]);
  if (items.type() != Json::Type::Array) {
    ErrorBox(u"Property error",
             u"GetProperty error: JSON Items not valid in Combo Box property \"%s\", ID %i, language %s.",
             title.c_str(), static_cast<int>(jsonIndex), context.LanguageName().c_str());
    return nullptr;
  }
  // An empty value gives empty text instead of stepping past its end. For example, a value of 4
  // bytes gives the 3 text bytes after the first one.
  const uint8_t* text = record.valueSize > 0 ? record.value + 1 : record.value;
  const size_t length = record.valueSize > 0 ? record.valueSize - 1 : 0;
  // The first matching item wins, so a duplicated item always answers its lower index. Items that
  // are not strings never match.
  for (size_t i = 0; i < items.length(); ++i) {
    const Json::Value& item = items[i];
    if (item.type() == Json::Type::String && item.stringLength() == length &&
        (length == 0 || std::memcmp(item.asString(), text, length) == 0))
      return Prop_UInt::New(static_cast<uint32_t>(i));
  }
  ErrorBox(u"Property error",
           u"GetProperty error: JSON Items does not contain given value %s (Combo Box property \"%s\", ID %zu, JSON "
           u"language %s).",
           Wide(text, length).c_str(), title.c_str(), jsonIndex, context.LanguageName().c_str());
  return nullptr;
}

// The UTF-16 text at the start of `bytes`: up to its terminator, never past `size` bytes.
std::u16string TextInBuffer(const uint8_t* bytes, size_t size) {
  std::u16string text;
  // i + 1 < size keeps both bytes of each unit inside the buffer. For example, a size of 5 reads
  // the units at 0 and 2 and drops the odd last byte. A null buffer gives empty text.
  for (size_t i = 0; bytes != nullptr && i + 1 < size; i += 2) {
    char16_t unit;
    // The unit is copied, so the buffer needs no char16_t alignment.
    std::memcpy(&unit, bytes + i, sizeof unit);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

void Append(std::vector<uint8_t>& bytes, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + size);
}

void AppendUtf8(std::vector<uint8_t>& bytes, const std::u16string& text) {
  const std::string utf8 = Platform::Utf16ToUtf8(text);
  Append(bytes, utf8.data(), utf8.size());
}

}  // namespace

Host::PropValue* GetProperty(const PropertyContext& context, const HostBlock& block, size_t jsonIndex) {
  const size_t available = block.size;
  const size_t header = kSmartHeaderOffset;
  // The header must hold its size field and the 32-bit field after it. A zero in that field means
  // the properties were not set up yet.
  const bool headerInside = available >= header + Layout::kSizeBytes + 4;
  if (!headerInside || ReadU32(block.bytes + header + Layout::kSizeBytes) == 0) {
    ErrorBox(u"Premature function call", u"GetProperty() called without edPtr->Props being valid.");
    return nullptr;
  }
  const TypeFacts facts = context.Facts(jsonIndex);
  const StoredBlockView view(block.bytes, available);
  const RecordLookup lookup = Internal_DataAt(context, view, jsonIndex, true, WalkForm::Editing);
  // A record of another type than the descriptor's is not this property's value.
  if (lookup.status != LookupStatus::Found || lookup.search.record.typeId != facts.typeId) {
    WarnCorrupt();
    return nullptr;
  }
  const RecordView& record = lookup.search.record;
  const PropertyTypeInfo& row = facts.Row();
  // Records shorter than the type's fixed width are damaged.
  if (record.valueSize < row.valueWidth) {
    WarnCorrupt();
    return nullptr;
  }
  // The type's row decides how the value is presented, not the record's own bytes.
  switch (row.gridValue) {
    case GridValue::DefaultState: {
      // Shows the descriptor's "DefaultState" text, whatever the record holds.
      const std::u16string text = Wide(context.Entry(jsonIndex)["DefaultState"]);
      return Prop_WStr::New(text.data(), text.size());
    }
    case GridValue::None:
      return nullptr;
    case GridValue::Text: {
      const std::u16string text = Wide(record.value, record.valueSize);
      return Prop_WStr::New(text.data(), text.size());
    }
    case GridValue::ListIndex:
      return ListValue(context, record, jsonIndex);
    case GridValue::SignedInt:
      return Prop_SInt::New(ReadI32(record.value));
    case GridValue::Float: {
      // The bits go through memcpy into the float, avoiding a type-punning cast.
      const uint32_t bits = ReadU32(record.value);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return Prop_Float::New(value);
    }
    case GridValue::Size:
      return Prop_Size::New(ReadI32(record.value), ReadI32(record.value + 4));
    case GridValue::Buffer:
      return Prop_Buff::New(record.value, static_cast<uint32_t>(record.valueSize));
    // Breaks out to the box below. No other case reaches it, because each of them returns.
    case GridValue::Unexpected:
      break;
  }
  ErrorBox(u"Property error", u"GetProperty error: JSON property type \"%hs\" is unexpected.",
           std::string(context.TypeText(jsonIndex)).c_str());
  return nullptr;
}

bool RecordBytesOfHostValue(const PropertyContext& context, const Host::PropValue* value, size_t jsonIndex,
                            std::vector<uint8_t>& bytes) {
  // Cleared first, so every false answer leaves `bytes` empty.
  bytes.clear();
  const uint32_t code = ClassCodeOf(value);
  switch (code) {
    case Host::kClassSInt:
    case Host::kClassUInt:
    case Host::kClassFloat:
      // The three share the layout: a 32-bit field after the table pointer.
      Append(bytes, &reinterpret_cast<const Host::PropUIntLayout*>(value)->value, 4);
      return true;
    case Host::kClassSize: {
      const auto* size = reinterpret_cast<const Host::PropSizeLayout*>(value);
      Append(bytes, &size->width, 4);
      Append(bytes, &size->height, 4);
      return true;
    }
    case Host::kClassDouble:
    case Host::kClassInt64:
      // Both 64-bit classes are stored as their raw 8 bytes.
      Append(bytes, reinterpret_cast<const Host::PropWideLayout*>(value)->value, 8);
      return true;
    case Host::kClassWStr: {
      const char16_t* text = reinterpret_cast<const Host::PropWStrLayout*>(value)->text;
      AppendUtf8(bytes, std::u16string(text != nullptr ? text : u"", Platform::Utf16Length(text)));
      return true;
    }
    case Host::kClassAStr: {
      const char* text = reinterpret_cast<const Host::PropAStrLayout*>(value)->text;
      // Narrow text is taken in the code page, widened, and then stored as UTF-8 like wide text.
      AppendUtf8(bytes, Platform::CodePageToUtf16(text, text != nullptr ? std::strlen(text) : 0));
      return true;
    }
    case Host::kClassBuff: {
      const auto* buffer = reinterpret_cast<const Host::PropBuffLayout*>(value);
      const TypeFacts facts = context.Facts(jsonIndex);
      // A buffer handed to a text property holds UTF-16 and is stored as UTF-8 up to its
      // terminator.
      if (facts.IsText()) {
        AppendUtf8(bytes, TextInBuffer(buffer->bytes, buffer->size));
        return true;
      }
      if (facts.kind == StorageKind::Images) {
        // A null image buffer still answers true, with an empty record value.
        if (buffer->bytes != nullptr) Append(bytes, buffer->bytes, buffer->size);
        return true;
      }
      ErrorBox(u"Kestrune property error", u"Got Buff type for non-string property \"%s\".",
               context.Title(jsonIndex).c_str());
      return false;
    }
    // Any class code not listed gives a box and stores nothing.
    default:
      InfoBox(u"Custom property", u"Assuming class ID %i is custom - but no custom code yet written.",
              static_cast<int>(code));
      return false;
  }
}

}  // namespace Kestrune::Properties
