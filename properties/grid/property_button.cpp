#include "properties/grid/property_button.h"

#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_context.h"
#include "properties/grid/image_list_editing.h"
#include "properties/grid/property_set_editing.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block.h"
#include "services/messages.h"

#include <string>

namespace Kestrune::Properties {

uint32_t PressPropertyButton(const PropertyContext& context, Host::mV* mV, HostBlock& block, size_t jsonIndex) {
  const Json::Value& properties = context.Properties();
  const size_t available = block.size;
  const StoredBlockView view(block.bytes, available);
  const RecordLookup lookup = Internal_DataAt(context, view, jsonIndex, true, WalkForm::Editing);
  if (lookup.status != LookupStatus::Found) return 0;
  const RecordView& record = lookup.search.record;
  const Json::Value& entry = properties[static_cast<size_t>(record.jsonIndex)];
  if (entry.type() != Json::Type::Object) {
    const std::u16string name = Platform::Utf8ToUtf16(reinterpret_cast<const char*>(record.name), record.nameLength);
    ErrorBox(u"Property error", u"Property ID %u (%s) is not correctly formatted.", static_cast<unsigned>(jsonIndex),
             name.c_str());
    return 0;
  }
  // The record must be the kind of property the descriptor declares: a button click never
  // edits a record the descriptor gives another type.
  if (record.typeId != context.Facts(jsonIndex).typeId) return 0;
  // The two kinds of property a click means something for: an image list opens the image
  // editor, an edit button may be a set's button.
  if (record.typeId == TypeImageList) return EditImageListProperty(context, mV, block, jsonIndex, record, entry);
  if (record.typeId == TypeEditButton) return PropertySetButton(context, mV, block, jsonIndex);
  return 0;
}

}  // namespace Kestrune::Properties
