// Stored-block creation and property rewriting. Relies on properties/block/stored_block.h for the
// layout and walks, and on the block model and its writer for the rewrite (all pure).
#include "hostsim/editor/stored_properties.h"

#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
#include "properties/block/stored_block_model.h"

#include <cstring>

namespace HostSim {

namespace Props = Kestrune::Properties;

namespace {

// Stands for the editor's level-object record handed to CreateObject.
uint64_t levelObject[32];

// The kinds that decide which script value a record accepts and how that value is encoded.
// Unsupported covers every type id the switch below does not list, and SetStoredProperty refuses
// those rather than rewriting them.
enum class StoredKind { Text, Integer, Float, ListItem, Checkbox, Unsupported };

// Groups a record's type id into a kind. Several ids share one encoding, and any id outside the
// listed cases, such as 8, becomes Unsupported.
StoredKind KindOfType(uint16_t typeId) {
  switch (typeId) {
    case 5:
    case 16:
    case 19:
    case 22:
    case 25:
    case 26:
      return StoredKind::Text;
    case 6:
    case 9:
    case 11:
    case 12:
    case 13:
      return StoredKind::Integer;
    case 21:
    case 27:
      return StoredKind::Float;
    case 7:
    case 20:
    case 24:
      return StoredKind::ListItem;
    case 10:
      return StoredKind::Checkbox;
    default:
      return StoredKind::Unsupported;
  }
}

}  // namespace

bool CreateStoredBlock(const ExtensionApi& api, HostProcess& process, uint16_t editDataSize, std::string& error) {
  // A block smaller than the host header could not hold the header the walks read, so the size is
  // refused before anything is allocated.
  if (editDataSize < Props::Layout::kHostHeaderSize) {
    error = "the extension asks for an edit-time block of " + std::to_string(editDataSize) +
            " bytes, less than the 20-byte host header";
    return false;
  }
  if (!process.NewEditData(editDataSize)) {
    error = "out of memory for the edit-time block";
    return false;
  }
  // The shared record is zeroed on every call, so fields from one creation never reach the next.
  std::memset(levelObject, 0, sizeof levelObject);
  const int answer = api.createObject(process.descriptor(), reinterpret_cast<LevelObject*>(levelObject),
                                      reinterpret_cast<EDITDATA*>(process.editData()));
  // A nonzero answer releases the block that was just allocated, so the process does not keep a
  // block the library never filled.
  if (answer != 0) {
    error = "CreateObject answered " + std::to_string(answer);
    process.ReleaseEditData();
    return false;
  }
  return true;
}

bool SetStoredProperty(HostProcess& process, const std::string& title, const Value& value, std::string& error) {
  const Props::StoredBlockView view(process.editData(), process.editDataSize());
  // Records can only be found by title in a version-2 block. Any other version stops here before
  // the title is looked up.
  if (view.version() != Props::BlockVersion::V2) {
    error = "the object's edit-time block holds no readable properties";
    return false;
  }
  const Props::NameSearch found = Props::FindJsonIndexByName(view, title.data(), title.size());
  if (!found.found) {
    error = "the extension has no property titled \"" + title + "\"";
    return false;
  }
  const std::string what = "property \"" + title + "\"";
  const StoredKind kind = KindOfType(found.record.typeId);
  std::vector<uint8_t> encoded;
  switch (kind) {
    case StoredKind::Text:
    case StoredKind::ListItem:
      if (value.type != ValueType::Text) {
        error = what + " takes text";
        return false;
      }
      // A list-item record whose first value byte is the set marker belongs to a property set, and
      // is refused. The valueSize check keeps the read of value[0] inside the record.
      if (kind == StoredKind::ListItem && found.record.valueSize > 0 &&
          found.record.value[0] == Props::kListMarkerSet) {
        error = what + " is the list of a property set, which quillet-host cannot set";
        return false;
      }
      encoded = kind == StoredKind::Text ? std::vector<uint8_t>(value.text.begin(), value.text.end())
                                         : Props::EncodeListItemValue(value.text);
      break;
    case StoredKind::Integer:
      if (value.type != ValueType::Integer) {
        error = what + " takes an integer";
        return false;
      }
      encoded = Props::EncodeInt32Value(value.integer);
      break;
    case StoredKind::Float:
      // Float properties also take an integer, which is converted: 3 is stored as 3.0f.
      if (value.type == ValueType::Text) {
        error = what + " takes a number";
        return false;
      }
      encoded =
          Props::EncodeFloatValue(value.type == ValueType::Float ? value.real : static_cast<float>(value.integer));
      break;
    case StoredKind::Checkbox: {
      // The checkbox state is the record's checked flag, not its value bytes. So this case reads
      // the model, flips the flag and writes the block itself, returning before the shared value
      // rewrite below.
      if (value.type != ValueType::Integer || (value.integer != 0 && value.integer != 1)) {
        error = what + " is a checkbox and takes 0 or 1";
        return false;
      }
      Props::StoredBlockModel model;
      if (!Props::ReadStoredBlockModel(process.editData(), process.editDataSize(), Props::ModelEnd::Described, model)) {
        error = "the object's edit-time block has a record that does not fit it";
        return false;
      }
      model.records[found.position].checked = value.integer != 0;
      if (!process.ReplaceEditData(Props::BuildStoredBlock(model).bytes)) {
        error = "out of memory for the edit-time block";
        return false;
      }
      return true;
    }
    case StoredKind::Unsupported:
      error = what + " has type " + std::to_string(found.record.typeId) + ", which quillet-host cannot set";
      return false;
  }
  // Reaching this point means `encoded` holds the new value. The whole block is read into a model,
  // and found.position is used to pick the same record in model.records.
  Props::StoredBlockModel model;
  if (!Props::ReadStoredBlockModel(process.editData(), process.editDataSize(), Props::ModelEnd::Described, model)) {
    error = "the object's edit-time block has a record that does not fit it";
    return false;
  }
  model.records[found.position].value = encoded;
  const Props::BuiltBlock built = Props::BuildStoredBlock(model);
  // Any status other than Ok returns before ReplaceEditData, so the process keeps its current
  // block unchanged.
  if (built.status != Props::BuildStatus::Ok) {
    error = "cannot rewrite " + what + " in the edit-time block (status " +
            std::to_string(static_cast<int>(built.status)) + ")";
    return false;
  }
  if (!process.ReplaceEditData(built.bytes)) {
    error = "out of memory for the edit-time block";
    return false;
  }
  return true;
}

}  // namespace HostSim
