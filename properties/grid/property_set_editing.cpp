// Adding, deleting and showing entries of property sets. Each change reads the block's model,
// changes its records and hands the written block to the host only then, so a refused resize
// leaves the block exactly as it was.
#include "properties/grid/property_set_editing.h"

#include "core/json_reader.h"
#include "host/host_requests.h"
#include "properties/block/block_handover.h"
#include "properties/block/edit_data.h"
#include "properties/grid/grid_list_run.h"
#include "properties/upgrade/json_property_reader.h"
#include "properties/descriptor/property_context.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
#include "properties/block/stored_block_model.h"
#include "properties/grid/visibility.h"
#include "platform/platform.h"
#include "services/messages.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Kestrune::Properties {
namespace {

constexpr const char16_t* kBoxTitle = u"Property error";

// The records of one new copy of a set with the descriptor defaults, their checkbox bits
// included.
using NewCopy = std::vector<StoredRecord>;

StoredRecord MakeRecord(uint16_t typeId, size_t jsonIndex, const std::string& title, const void* value,
                        size_t valueSize) {
  StoredRecord record;
  record.typeId = typeId;
  record.jsonIndex = static_cast<uint16_t>(jsonIndex);
  record.name = title;
  if (valueSize > 0)
    record.value.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + valueSize);
  return record;
}

NewCopy BuildNewCopy(const PropertyContext& descriptor, const PropertySetDescriptor& set, const HostBlock& block) {
  const Json::Value& properties = descriptor.Properties();
  ConverterContext context;
  context.oldEditData = block.bytes;
  context.oldSize = block.size;
  context.oldPropertiesOffset = kSmartHeaderOffset;
  context.jsonProperties = &properties;
  context.propertyData = descriptor.Data();
  context.languageName = descriptor.LanguageName();
  JSONPropertyReader reader;
  reader.Bind(&context);

  NewCopy copy;
  const size_t n = static_cast<size_t>(set.endItem) - set.startItem + 1;
  std::vector<bool> checkboxPending(n, true);
  for (size_t k = 0; k < n; ++k) {
    const size_t j = set.startItem + k;
    const Json::Value& entry = properties[j];
    const std::string title = RecordTitle(entry);
    const Host::PropertyEntry* listEntry = descriptor.Data()->EntryOf(j);
    const uint16_t typeId =
        listEntry != nullptr ? static_cast<uint16_t>(listEntry->typeCode % 1000) : descriptor.Facts(j).typeId;
    ReaderResult result;
    reader.ReadProperty(j, result);
    if (result.status == ReaderStatus::Converted) {
      copy.push_back(MakeRecord(typeId, j, title, result.data, result.dataSize));
    } else {
      ErrorBox(kBoxTitle, u"Couldn't read initial value of property set for JSON ID %zu, title %s.", j,
               Platform::Utf8ToUtf16(title).c_str());
      // The record is still written, with its type's neutral value, so the copy keeps n records.
      const std::vector<uint8_t> neutral = NeutralValue(context, j);
      copy.push_back(MakeRecord(typeId, j, title, neutral.data(), neutral.size()));
    }
    if (result.status == ReaderStatus::Converted && result.checkboxState != -1) {
      copy[k].checked = result.checkboxState == 1;
      checkboxPending[k] = false;
    }
    result.Release();
  }
  for (size_t k = 0; k < n; ++k) {
    if (!checkboxPending[k]) continue;
    ReaderResult result;
    reader.ReadCheckbox(set.startItem + k, result);
    if (result.status == ReaderStatus::Converted)
      copy[k].checked = result.checkboxState == 1;
    else if (result.status != ReaderStatus::Delegate && result.status != ReaderStatus::Unset)
      ErrorBox(kBoxTitle, u"Couldn't read check box of some set properties.");
    result.Release();
  }
  return copy;
}

// Writes the changed model and hands it to the host, which resizes the block to it; false
// (block unchanged, after the box) when the host refused.
bool ReplaceBlock(Host::mV* mV, HostBlock& block, const StoredBlockModel& model) {
  const BuiltBlock built = BuildStoredBlock(model);
  const HandOverStatus handed = HandOverBlock(mV, block, built.bytes, HostHeader::KeptAsTheHostWrote);
  if (handed == HandOverStatus::ResizeRefused)
    ErrorBox(kBoxTitle, u"Couldn't resize EDITDATA to %zu bytes.", built.bytes.size());
  return handed == HandOverStatus::Done;
}

// Takes the run first..last of a set out of the grid and inserts it again, so the grid shows
// the entry the block selects; `built`, when given, is the block with the new selection, placed
// in between (the same size: in place); null when the block already holds the selection. Then
// refreshes the set's buttons and lists.
void ReshowSetRun(PropertyData& data, Host::mV* mV, HostBlock& block, size_t first, size_t last,
                  const std::vector<uint8_t>* built) {
  {
    TemporaryListEnd end(data, first, last);
    if (end.firstEntry() != nullptr) Host::RemoveProperties(mV, block.bytes, end.firstEntry());
    if (built != nullptr) HandOverBlock(mV, block, *built, HostHeader::KeptAsTheHostWrote);
    if (end.firstEntry() != nullptr) Host::InsertProperties(mV, block.bytes, end.firstEntry(), end.InsertAfterId(data));
  }
  for (const PropertySetDescriptor& set : data.sets) {
    if (set.startItem != first) continue;
    const std::pair<size_t, Host::HostWord> refreshes[] = {
        {set.addButton, 0}, {set.deleteButton, 0}, {set.entryList, 1}, {set.entryName, 1}};
    for (const auto& [index, flag] : refreshes)
      if (data.EntryOf(index) != nullptr) Host::RefreshProperty(mV, block.bytes, HostIdOf(index), flag);
    break;
  }
}

// The position of the counted record starting at `offset`; false when none starts there.
bool PositionAt(const StoredBlockView& view, size_t offset, size_t& position) {
  size_t at = view.firstRecordOffset();
  for (size_t p = 0; p < view.propCount(); ++p) {
    RecordView record;
    if (!view.RecordAt(at, record)) return false;
    if (at == offset) {
      position = p;
      return true;
    }
    at += record.recordSize;
  }
  return false;
}

uint32_t AddEntry(const PropertyContext& descriptor, Host::mV* mV, HostBlock& block, const PropertySetDescriptor& set) {
  const size_t size = block.size;
  const StoredBlockView view(block.bytes, size);
  if (view.version() != BlockVersion::V2 || set.endItem < set.startItem) return 0;
  const RecordLookup listLookup = Internal_DataAt(descriptor, view, set.entryList, true, WalkForm::Editing);
  PropSetView list;
  if (listLookup.status != LookupStatus::Found || !ReadPropSet(listLookup.search.record, list)) return 0;
  const size_t listPosition = listLookup.search.position;
  const uint16_t entries = list.entryCount;
  if (entries == 0 || entries == UINT16_MAX) return 0;
  StoredBlockModel model;
  if (!ReadStoredBlockModel(block.bytes, size, ModelEnd::Readable, model)) return 0;

  // The end of the last copy: the set's last record when the last entry is the selected one,
  // walked on a copy of the block whose name list selects it (the walk reads nothing else that
  // a rewrite would change).
  std::vector<uint8_t> probe(block.bytes, block.bytes + size);
  const size_t selectedAt = static_cast<size_t>(listLookup.search.record.value - block.bytes) + Layout::kSetSelectedEntry;
  WriteU16(probe.data() + selectedAt, static_cast<uint16_t>(entries - 1));
  const StoredBlockView probeView(probe.data(), probe.size());
  const RecordSearch last = FindRecordByJsonIndex(probeView, set.endItem, WalkForm::Editing);
  if (!last.found || !last.hasNameList || last.nameList.offset != listLookup.search.record.offset) return 0;

  NewCopy copy = BuildNewCopy(descriptor, set, block);
  const size_t count = model.records.size();
  if (count + copy.size() > UINT16_MAX) {
    size_t growth = CheckboxBytes(count + copy.size()) - CheckboxBytes(count);
    for (const StoredRecord& record : copy) growth += Layout::kRecordHeadSize + record.name.size() + record.value.size();
    ErrorBox(kBoxTitle, u"Couldn't resize EDITDATA to %zu bytes.", size + growth);
    return 0;
  }
  // Every existing record keeps its checkbox bit; the new copy follows the last copy.
  model.records.insert(model.records.begin() + static_cast<long>(last.position) + 1,
                       std::make_move_iterator(copy.begin()), std::make_move_iterator(copy.end()));
  SetPropSetEntries(model.records[listPosition], static_cast<uint16_t>(entries + 1), entries);

  if (!ReplaceBlock(mV, block, model)) return 0;
  ReshowSetRun(*descriptor.ListData(), mV, block, list.firstJsonIndex, list.lastJsonIndex, nullptr);
  RefreshVisibility(descriptor, mV, block, -1);
  return 1;
}

uint32_t DeleteShownEntry(const PropertyContext& descriptor, Host::mV* mV, HostBlock& block,
                          const PropertySetDescriptor& set) {
  const size_t size = block.size;
  const StoredBlockView view(block.bytes, size);
  if (view.version() != BlockVersion::V2) return 0;
  const RecordLookup shown = Internal_DataAt(descriptor, view, set.startItem, true, WalkForm::Editing);
  PropSetView list;
  if (shown.status != LookupStatus::Found || !shown.search.hasNameList || !ReadPropSet(shown.search.nameList, list))
    return 0;
  if (list.entryCount <= 1) return 0;  // the last entry stays
  StoredBlockModel model;
  if (!ReadStoredBlockModel(block.bytes, size, ModelEnd::Readable, model)) return 0;

  // The shown copy: from its first record up to and including its record of the end item,
  // counted on this copy itself.
  const size_t first = shown.search.position;
  size_t end = first;
  while (end < model.records.size() && model.records[end].jsonIndex != set.endItem) ++end;
  if (end == model.records.size()) return 0;
  // The name list lies before its copies, so its position stays.
  size_t listPosition = 0;
  if (!PositionAt(view, shown.search.nameList.offset, listPosition)) return 0;

  const uint16_t entries = static_cast<uint16_t>(list.entryCount - 1);
  const uint16_t show = std::min<uint16_t>(list.selectedEntry, static_cast<uint16_t>(entries - 1));
  model.records.erase(model.records.begin() + static_cast<long>(first),
                      model.records.begin() + static_cast<long>(end) + 1);
  SetPropSetEntries(model.records[listPosition], entries, show);

  if (!ReplaceBlock(mV, block, model)) return 0;
  ReshowSetRun(*descriptor.ListData(), mV, block, list.firstJsonIndex, list.lastJsonIndex, nullptr);
  RefreshVisibility(descriptor, mV, block, -1);
  return 1;
}

}  // namespace

uint32_t PropertySetButton(const PropertyContext& descriptor, Host::mV* mV, HostBlock& block, size_t jsonIndex) {
  if (descriptor.Data() == nullptr || block.bytes == nullptr) return 0;
  for (const PropertySetDescriptor& set : descriptor.Sets()) {
    if (set.addButton == jsonIndex) return AddEntry(descriptor, mV, block, set);
    if (set.deleteButton == jsonIndex) return DeleteShownEntry(descriptor, mV, block, set);
  }
  return 0;
}

void SelectSetEntry(const PropertyContext& descriptor, Host::mV* mV, HostBlock& block, size_t nameListOffset,
                    uint16_t entry) {
  PropertyData* data = descriptor.ListData();
  if (data == nullptr || block.bytes == nullptr) return;
  const size_t size = block.size;
  const StoredBlockView view(block.bytes, size);
  size_t position = 0;
  RecordView record;
  PropSetView list;
  if (!PositionAt(view, nameListOffset, position) || !view.RecordAt(nameListOffset, record) ||
      !ReadPropSet(record, list))
    return;
  // An entry the set does not have would leave the walks no copy to show.
  if (entry >= list.entryCount) return;
  StoredBlockModel model;
  if (!ReadStoredBlockModel(block.bytes, size, ModelEnd::Readable, model)) return;
  SetPropSetEntries(model.records[position], list.entryCount, entry);
  const BuiltBlock built = BuildStoredBlock(model);
  ReshowSetRun(*data, mV, block, list.firstJsonIndex, list.lastJsonIndex, &built.bytes);
}

}  // namespace Kestrune::Properties
