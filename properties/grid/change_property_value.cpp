// The record is found with the set-aware walk and checked against the descriptor's type before
// anything is written, so a value never lands in a record of another property or type. Nothing
// is written before the host has granted a resize, so a refused resize leaves the block as it
// was.
#include "properties/grid/change_property_value.h"

#include "properties/block/block_handover.h"

#include "core/json_reader.h"
#include "host/host_numbers.h"
#include "host/host_requests.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_context.h"
#include "properties/descriptor/property_list.h"
#include "properties/grid/property_set_editing.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block.h"
#include "services/messages.h"
#include "platform/platform.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace Kestrune::Properties {
namespace {

// Values are stored with a 32-bit record size but must stay loadable: the upgrade takes values
// below 65535 bytes only.
constexpr size_t kMaxValueBytes = 65534;

struct Target {
  size_t jsonIndex;
  std::u16string title;
  std::string type;
};

// The bytes a list property stores for item `index` of "Items"; none when no such text item.
std::optional<std::vector<uint8_t>> ListItemValue(const Json::Value& entry, uint32_t index) {
  const Json::Value& items = entry["Items"];
  if (items.type() != Json::Type::Array || index >= items.length()) return std::nullopt;
  const Json::Value& item = items[static_cast<size_t>(index)];
  if (item.type() != Json::Type::String) return std::nullopt;
  std::vector<uint8_t> value{kListMarkerItem};
  value.insert(value.end(), item.asString(), item.asString() + item.stringLength());
  return value;
}

// Whether `size` value bytes fit the stored form of the property's type.
bool SizeFitsType(const TypeFacts& facts, const uint8_t* bytes, size_t size) {
  if (size > kMaxValueBytes) return false;
  if (facts.Row().valueWidth != 0) return size == facts.Row().valueWidth;
  if (facts.IsStaticOrCheckbox()) return size == 0;  // static types and checkboxes store no value
  if (facts.kind == StorageKind::Images) return size >= 2 && size == 2 + 2 * static_cast<size_t>(ReadU16(bytes));
  return true;
}

// The JSON index of the name list of the set whose entries property `jsonIndex` names.
std::optional<uint16_t> NameListNamedBy(const PropertyContext& context, size_t jsonIndex) {
  for (const PropertySetDescriptor& set : context.Sets())
    if (set.entryName == jsonIndex) return set.entryList;
  return std::nullopt;
}

void RefreshNameList(Host::mV* mV, const HostBlock& block, std::optional<uint16_t> nameList) {
  if (nameList) Host::RefreshProperty(mV, block.bytes, Host::kFirstPropertyId + *nameList, 1);
}

}  // namespace

bool ChangePropertyValue(const PropertyContext& context, Host::mV* mV, HostBlock& block, size_t jsonIndex,
                         const void* bytes, size_t size) {
  if (context.Data() == nullptr || (bytes == nullptr && size > 0)) return false;
  const TypeFacts facts = context.Facts(jsonIndex);
  const std::string type(context.TypeText(jsonIndex));
  const std::u16string title = context.Title(jsonIndex);
  const size_t available = block.size;
  const StoredBlockView view(block.bytes, available);

  const RecordLookup lookup = Internal_DataAt(context, view, jsonIndex, true, WalkForm::Editing);
  if (lookup.status != LookupStatus::Found || lookup.search.record.typeId != facts.typeId) {
    ErrorBox(u"Kestrune property error", u"Couldn't find property %s (JSON type %hs), failed to edit it.",
             title.c_str(), type.c_str());
    return false;
  }
  const RecordView record = lookup.search.record;
  const uint8_t* newBytes = static_cast<const uint8_t*>(bytes);
  std::vector<uint8_t> listValue;

  if (IsListTypeId(record.typeId)) {
    const uint32_t index = size >= 4 ? ReadU32(newBytes) : UINT32_MAX;
    PropSetView set;
    if (ReadPropSet(record, set)) {
      SelectSetEntry(context, mV, block, record.offset, static_cast<uint16_t>(index));
      return true;
    }
    std::optional<std::vector<uint8_t>> item = ListItemValue(context.Entry(jsonIndex), index);
    if (!item) {
      ErrorBox(u"Property error",
               u"Item %u is not among the \"Items\" of Combo Box property \"%s\"; nothing was changed.",
               static_cast<unsigned>(index), title.c_str());
      return false;
    }
    listValue = std::move(*item);
    newBytes = listValue.data();
    size = listValue.size();
  } else {
    if (size == 0 && !facts.IsText()) {
      ErrorBox(u"Kestrune property error", u"Property size of property %s (JSON type %hs) is 0!", title.c_str(),
               type.c_str());
      return false;
    }
    if (!SizeFitsType(facts, newBytes, size)) {
      ErrorBox(u"Kestrune property error",
               u"Property %s (JSON type %hs) cannot hold a value of %zu bytes; nothing was changed.", title.c_str(),
               type.c_str(), size);
      return false;
    }
  }

  const std::optional<uint16_t> nameList = NameListNamedBy(context, jsonIndex);
  if (size == 0 && record.valueSize != 0 && nameList) {
    ErrorBox(u"Kestrune property error", u"Set names cannot be blank.");
    return false;
  }
  // A value of another size moves every later record: the block's described size must then be
  // the host's, or the user chooses the host's. A value of the same size keeps every offset.
  if (size != record.valueSize && view.sizeBytes() != available) {
    const int answer =
        YesNoBox(u"Kestrune property warning",
                 u"Change to property \"%s\" (JSON type \"%hs\") caused reserved size to be different to "
                 u"actual size. Press Yes to set it to Fusion's size (may corrupt properties).\nPress No "
                 u"to cancel property change.",
                 title.c_str(), type.c_str());
    if (answer != Platform::AnswerYes) return false;
  }
  // The same bytes as the block's model with the new value written whole and handed over, but
  // only the changed record and what follows it are written.
  HandOverStatus handed = HandOverStatus::Unreadable;
  try {
    handed = HandOverValueChange(mV, block, lookup.search.position, newBytes, size);
  } catch (const std::bad_alloc&) {
    ErrorBox(u"Kestrune property error", u"Out of memory attempting to rewrite properties!");
    return false;
  }
  if (handed == HandOverStatus::Unreadable) {
    ErrorBox(u"Kestrune property error", u"Couldn't find property %s (JSON type %hs), failed to edit it.",
             title.c_str(), type.c_str());
    return false;
  }
  if (handed == HandOverStatus::ResizeRefused)
    ErrorBox(u"Property Error", u"NULL returned from EDITDATA reallocation. Property changed cancelled.");
  if (handed != HandOverStatus::Done) return false;
  RefreshNameList(mV, block, nameList);
  return true;
}

}  // namespace Kestrune::Properties
