// Reading the editable model of a block through the view's record check, so the model never
// holds a record the view would not walk. Standard library only.
#include "properties/block/stored_block_model.h"

namespace Kestrune::Properties {

// Each record passes through RecordAt's bounds check. The header words the view does not expose
// are read directly, which stays inside the block because a version-2 view has its header within
// the readable size. The size word, sizeBytes and propCount are not kept, since the writer derives
// them.
bool ReadStoredBlockModel(const void* block, size_t available, ModelEnd end, StoredBlockModel& model) {
  const StoredBlockView view(block, available);
  if (view.version() != BlockVersion::V2) return false;
  const uint8_t* bytes = view.data();
  const uint8_t* header = bytes + kSmartHeaderOffset;
  model.maxSizeWord = ReadU32(bytes + Layout::kMaxSizeWord);
  model.extVersion = ReadU32(bytes + Layout::kExtVersion);
  model.identifier = ReadU32(bytes + Layout::kIdentifierWord);
  model.storedPropertyListHash = view.storedPropertyListHash();
  model.storedTypeListHash = view.storedTypeListHash();
  model.visibilitySlot = ReadU32(header + Layout::kVisibilitySlot);
  model.reserved = ReadU32(header + Layout::kReserved);

  // Clearing first lets a model be reused. A failure part-way leaves the records read so far.
  model.records.clear();
  model.records.reserve(view.propCount());
  size_t offset = view.firstRecordOffset();
  for (size_t position = 0; position < view.propCount(); ++position) {
    RecordView record;
    if (!view.RecordAt(offset, record)) return false;
    StoredRecord stored;
    stored.typeId = record.typeId;
    stored.jsonIndex = record.jsonIndex;
    stored.name.assign(reinterpret_cast<const char*>(record.name), record.nameLength);
    stored.value.assign(record.value, record.value + record.valueSize);
    stored.checked = view.CheckboxAt(position);
    model.records.push_back(std::move(stored));
    offset += record.recordSize;
  }
  // For example, with 60 readable bytes and records ending at 56, the Readable end keeps a 4-byte
  // tail. When the records reach or pass the end, the tail is empty.
  const size_t last = end == ModelEnd::Readable ? available : view.end();
  model.tail.assign(bytes + offset, bytes + (last > offset ? last : offset));
  return true;
}

// The value must hold all 11 fixed bytes, so both 16-bit fields lie inside it; the set name and
// the JSON indexes are untouched.
bool SetPropSetEntries(StoredRecord& nameList, uint16_t entryCount, uint16_t selectedEntry) {
  if (!IsListTypeId(nameList.typeId) || nameList.value.size() < Layout::kSetName ||
      nameList.value[Layout::kSetMarker] != kListMarkerSet)
    return false;
  WriteU16(nameList.value.data() + Layout::kSetEntryCount, entryCount);
  WriteU16(nameList.value.data() + Layout::kSetSelectedEntry, selectedEntry);
  return true;
}

}  // namespace Kestrune::Properties
