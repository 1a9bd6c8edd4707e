// Adding, deleting and showing entries of property sets. Adding and deleting build the whole
// resulting block first and only then ask the host for the new size, so a refused resize
// leaves the block exactly as it was; the result is copied into the block the host answers.
#include "properties/property_set_editing.h"

#include "core/json_reader.h"
#include "host/edit_time_requests.h"
#include "properties/block_handover.h"
#include "properties/edit_data.h"
#include "properties/grid_list_run.h"
#include "properties/json_property_reader.h"
#include "properties/property_context.h"
#include "properties/stored_block.h"
#include "properties/visibility.h"
#include "platform/platform.h"
#include "services/messages.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Kestrune::Properties {
namespace {

// Title of every error box this file shows.
constexpr const char16_t* kBoxTitle = u"Property error";

// A set's name-list record in a block: where it lies and what it holds.
struct NameList {
  // Offset of the name-list record's head in the block; after an edit it moves by the change in
  // checkbox bytes before it is passed to SelectSetEntry.
  size_t recordOffset = 0;
  size_t valueOffset = 0;  // of its RuntimePropSet, from the start of the block
  PropSetView set;
};

// False, with the offsets left unset, when the record's value does not read as a set; the value
// offset is a pointer difference, so `record` must point into `view`.
bool ReadNameList(const StoredBlockView& view, const RecordView& record, NameList& list) {
  if (!ReadPropSet(record, list.set)) return false;
  list.recordOffset = record.offset;
  list.valueOffset = static_cast<size_t>(record.value - view.data());
  return true;
}

// Bit 0 is the low bit of byte 0: position 10 is bit 2 (mask 0x04) of byte 1.
bool CheckboxBit(const std::vector<uint8_t>& bits, size_t position) {
  return (bits[position / 8] >> (position % 8)) & 1;
}
// Only sets bits, so the callers start `bits` all zero.
void SetCheckboxBit(std::vector<uint8_t>& bits, size_t position) {
  bits[position / 8] = static_cast<uint8_t>(bits[position / 8] | (1u << (position % 8)));
}

// Appends a record head, then the title bytes with no terminator, then the value; the size word
// counts all three, so a 5-byte title and a 4-byte value give kRecordHeadSize + 9.
void AppendRecord(std::vector<uint8_t>& out, uint16_t typeId, size_t jsonIndex, const std::string& title,
                  const uint8_t* value, size_t valueSize) {
  uint8_t head[Layout::kRecordHeadSize];
  WriteU32(head + Layout::kRecordSize, static_cast<uint32_t>(Layout::kRecordHeadSize + title.size() + valueSize));
  WriteU16(head + Layout::kRecordTypeId, typeId);
  WriteU16(head + Layout::kRecordJsonIndex, static_cast<uint16_t>(jsonIndex));
  head[Layout::kRecordNameLength] = static_cast<uint8_t>(title.size());
  out.insert(out.end(), head, head + sizeof head);
  out.insert(out.end(), title.begin(), title.end());
  // A zero-size value appends nothing, so a null `value` is never read.
  if (valueSize > 0) out.insert(out.end(), value, value + valueSize);
}

// The records of one new copy of `set` with the descriptor defaults, and their checkbox bits.
struct NewCopy {
  std::vector<uint8_t> records;
  // One per record in `records`, in the same order; true where that record's checkbox starts
  // ticked.
  std::vector<bool> ticked;
};

// Builds a fresh copy of every property from startItem to endItem through a JSON reader bound to
// the current block, one record per JSON index in order. The checkbox states that the property
// reads leave unsettled are read in a second pass.
NewCopy BuildNewCopy(const PropertyContext& descriptor, const PropertySetDescriptor& set, uint8_t* block,
                     size_t size) {
  const Json::Value& properties = descriptor.Properties();
  ConverterContext context;
  context.oldEditData = block;
  context.oldSize = size;
  context.oldPropertiesOffset = kSmartHeaderOffset;
  context.jsonProperties = &properties;
  context.propertyData = descriptor.Data();
  context.languageName = descriptor.LanguageName();
  JSONPropertyReader reader;
  reader.Bind(&context);

  NewCopy copy;
  // The set runs from startItem through endItem inclusive: items 4..6 give n = 3; AddEntry has
  // already refused endItem < startItem.
  const size_t n = static_cast<size_t>(set.endItem) - set.startItem + 1;
  copy.ticked.assign(n, false);
  std::vector<bool> checkboxPending(n, true);
  for (size_t k = 0; k < n; ++k) {
    const size_t j = set.startItem + k;
    const Json::Value& entry = properties[j];
    const std::string title = RecordTitle(entry);
    const Host::PropertyEntry* listEntry = descriptor.Data()->EntryOf(j);
    // The list's type code is kept modulo 1000, so 2005 gives 5; an entry the list left out falls
    // back to the descriptor's type.
    const uint16_t typeId =
        listEntry != nullptr ? static_cast<uint16_t>(listEntry->typeCode % 1000) : descriptor.Facts(j).typeId;
    ReaderResult result;
    reader.ReadProperty(j, result);
    if (result.status == ReaderStatus::Converted) {
      AppendRecord(copy.records, typeId, j, title, static_cast<const uint8_t*>(result.data), result.dataSize);
    } else {
      ErrorBox(kBoxTitle, u"Couldn't read initial value of property set for JSON ID %zu, title %s.", j,
               Platform::Utf8ToUtf16(title).c_str());
      // The record is still written, with its type's neutral value, so the copy keeps n records.
      const std::vector<uint8_t> neutral = NeutralValue(context, j);
      AppendRecord(copy.records, typeId, j, title, neutral.data(), neutral.size());
    }
    // Only a converted read with a state other than -1 settles the box; the rest wait for
    // ReadCheckbox below.
    if (result.status == ReaderStatus::Converted && result.checkboxState != -1) {
      copy.ticked[k] = result.checkboxState == 1;
      checkboxPending[k] = false;
    }
    // The data was copied into copy.records above, so the reader's buffer can go.
    result.Release();
  }
  for (size_t k = 0; k < n; ++k) {
    if (!checkboxPending[k]) continue;
    ReaderResult result;
    reader.ReadCheckbox(set.startItem + k, result);
    if (result.status == ReaderStatus::Converted)
      copy.ticked[k] = result.checkboxState == 1;
    else if (result.status != ReaderStatus::Delegate && result.status != ReaderStatus::Unset)
      ErrorBox(kBoxTitle, u"Couldn't read check box of some set properties.");
    result.Release();
  }
  return copy;
}

// Copies the built block into the block the host resized to its size; false (block unchanged,
// after the box) when the host refused.
bool ReplaceBlock(Host::mV* mV, uint8_t*& block, const std::vector<uint8_t>& built) {
  // Only Done counts as success; the box is shown for a refused resize alone.
  const HandOverStatus handed = HandOverBlock(mV, block, built, HostHeader::KeptAsTheHostWrote);
  if (handed == HandOverStatus::ResizeRefused)
    ErrorBox(kBoxTitle, u"Couldn't resize EDITDATA to %zu bytes.", built.size());
  return handed == HandOverStatus::Done;
}

// Adds one entry to `set` after its last one and selects it. The new copy's records go in after
// the last copy, and the checkbox bits are rebuilt for the moved positions. The header counts and
// the name list's entry count and selection are also rewritten, all in `built`, before the host
// sees anything. Answers 1 on success, else 0 with `block` as it was.
uint32_t AddEntry(const PropertyContext& descriptor, Host::mV* mV, uint8_t*& block, const PropertySetDescriptor& set) {
  const size_t size = ReadU32(block + Layout::kSizeWord);
  const StoredBlockView view(block, size);
  if (view.version() != BlockVersion::V2 || set.endItem < set.startItem) return 0;
  const RecordLookup listLookup = Internal_DataAt(descriptor, view, set.entryList, true, WalkForm::Editing);
  NameList list;
  if (listLookup.status != LookupStatus::Found || !ReadNameList(view, listLookup.search.record, list)) return 0;
  const uint16_t entries = list.set.entryCount;
  // With 0 entries there is no copy to append after; at UINT16_MAX the new count would not fit its
  // 16-bit field.
  if (entries == 0 || entries == UINT16_MAX) return 0;

  // The end of the last copy: the set's last record when the last entry is the selected one.
  std::vector<uint8_t> probe(block, block + size);
  // Written only into the probe; `block` keeps its selection until the built block replaces it.
  WriteU16(probe.data() + list.valueOffset + Layout::kSetSelectedEntry, static_cast<uint16_t>(entries - 1));
  const StoredBlockView probeView(probe.data(), size);
  const RecordSearch last = FindRecordByJsonIndex(probeView, set.endItem, WalkForm::Editing);
  // The end item found must belong to this set's name list, or the insert point would lie in
  // another set.
  if (!last.found || !last.hasNameList || last.nameList.offset != list.recordOffset) return 0;
  const size_t lastPosition = last.position;
  // Just past the last copy's record of the end item.
  const size_t insertAt = last.record.offset + last.record.recordSize;

  const NewCopy copy = BuildNewCopy(descriptor, set, block, size);
  const size_t n = copy.ticked.size();
  const size_t count = view.propCount();
  const size_t oldBits = CheckboxBytes(count), newBits = CheckboxBytes(count + n);
  const size_t growth = copy.records.size() + newBits - oldBits;
  const size_t newSize = size + growth;
  // The record count is stored in 16 bits (see the header write below), so a larger total is
  // refused before anything is built.
  if (count + n > UINT16_MAX) {
    ErrorBox(kBoxTitle, u"Couldn't resize EDITDATA to %zu bytes.", newSize);
    return 0;
  }

  // Every existing record keeps its checkbox bit; the new copy's bits follow the last copy.
  std::vector<uint8_t> oldBitBytes(view.data() + view.checkboxOffset(), view.data() + view.checkboxOffset() + oldBits);
  std::vector<uint8_t> bits(newBits, 0);
  for (size_t q = 0; q < count; ++q)
    if (CheckboxBit(oldBitBytes, q)) SetCheckboxBit(bits, q <= lastPosition ? q : q + n);
  for (size_t k = 0; k < n; ++k)
    if (copy.ticked[k]) SetCheckboxBit(bits, lastPosition + 1 + k);

  // Layout of the new block: everything before the checkbox bits unchanged, the rebuilt bits, the
  // records up to insertAt, the new copy, then the rest.
  std::vector<uint8_t> built(block, block + view.checkboxOffset());
  built.insert(built.end(), bits.begin(), bits.end());
  built.insert(built.end(), block + view.firstRecordOffset(), block + insertAt);
  built.insert(built.end(), copy.records.begin(), copy.records.end());
  built.insert(built.end(), block + insertAt, block + size);
  uint8_t* header = built.data() + kSmartHeaderOffset;
  WriteU32(built.data() + Layout::kSizeWord, static_cast<uint32_t>(newSize));
  WriteU16(header + Layout::kPropCount, static_cast<uint16_t>(count + n));
  // The header's byte count grows by exactly what the whole block grows by.
  WriteU32(header + Layout::kSizeBytes, static_cast<uint32_t>(view.sizeBytes() + growth));
  // The name list lies after the checkbox bits, so its value shifts by the change in their size.
  const size_t listValue = list.valueOffset + newBits - oldBits;
  WriteU16(built.data() + listValue + Layout::kSetEntryCount, static_cast<uint16_t>(entries + 1));
  // Selects the new last entry: with 2 entries, the count becomes 3 and the selection becomes 2.
  WriteU16(built.data() + listValue + Layout::kSetSelectedEntry, entries);

  if (!ReplaceBlock(mV, block, built)) return 0;
  // Uses the block the host answered, since `block` may now point elsewhere.
  SelectSetEntry(descriptor, mV, block, list.recordOffset + newBits - oldBits, entries);
  // The new copy's records may fall under "ShowIf" conditions, so visibility is refreshed after
  // the switch.
  RefreshVisibility(descriptor, mV, block, -1);
  return 1;
}

// Removes the copy the name list currently shows. That copy runs from the walk's record of
// startItem up to and including the first following record of endItem. Then the entry at the old
// selection, or the new last entry, is shown.
uint32_t DeleteShownEntry(const PropertyContext& descriptor, Host::mV* mV, uint8_t*& block,
                          const PropertySetDescriptor& set) {
  const size_t size = ReadU32(block + Layout::kSizeWord);
  const StoredBlockView view(block, size);
  if (view.version() != BlockVersion::V2) return 0;
  const RecordLookup shown = Internal_DataAt(descriptor, view, set.startItem, true, WalkForm::Editing);
  NameList list;
  if (shown.status != LookupStatus::Found || !shown.search.hasNameList ||
      !ReadNameList(view, shown.search.nameList, list))
    return 0;
  if (list.set.entryCount <= 1) return 0;  // the last entry stays

  // The shown copy: from its first record up to and including its record of the end item,
  // counted on this copy itself.
  const size_t count = view.propCount();
  const size_t first = shown.search.position;
  const size_t copyBegin = shown.search.record.offset;
  size_t n = 0, copyEnd = copyBegin;
  for (;;) {
    RecordView record;
    // Answers 0, with nothing removed, when the records run out before the end item is reached.
    if (first + n >= count || !view.RecordAt(copyEnd, record)) return 0;
    ++n;
    copyEnd += record.recordSize;
    if (record.jsonIndex == set.endItem) break;
  }

  const size_t oldBits = CheckboxBytes(count), newBits = CheckboxBytes(count - n);
  const size_t shrink = oldBits - newBits;
  const size_t removed = copyEnd - copyBegin;
  const uint16_t entries = static_cast<uint16_t>(list.set.entryCount - 1);
  // Deleting entry 2 of 3 leaves 2 entries and shows min(2, 1) = 1; deleting entry 0 keeps
  // selection 0, which is now the former entry 1.
  const uint16_t show = std::min<uint16_t>(list.set.selectedEntry, static_cast<uint16_t>(entries - 1));

  std::vector<uint8_t> oldBitBytes(view.data() + view.checkboxOffset(), view.data() + view.checkboxOffset() + oldBits);
  std::vector<uint8_t> bits(newBits, 0);
  for (size_t q = 0; q < count; ++q) {
    // The removed copy's bits are dropped; the bits after it move down by n.
    if (q >= first && q < first + n) continue;
    if (CheckboxBit(oldBitBytes, q)) SetCheckboxBit(bits, q < first ? q : q - n);
  }

  std::vector<uint8_t> built(block, block + view.checkboxOffset());
  built.insert(built.end(), bits.begin(), bits.end());
  built.insert(built.end(), block + view.firstRecordOffset(), block + copyBegin);
  built.insert(built.end(), block + copyEnd, block + size);
  uint8_t* header = built.data() + kSmartHeaderOffset;
  // Equals size minus the removed records and the saved checkbox bytes.
  WriteU32(built.data() + Layout::kSizeWord, static_cast<uint32_t>(built.size()));
  WriteU16(header + Layout::kPropCount, static_cast<uint16_t>(count - n));
  WriteU32(header + Layout::kSizeBytes, static_cast<uint32_t>(view.sizeBytes() - removed - shrink));
  // Only the saved checkbox bytes move the name list's value.
  const size_t listValue = list.valueOffset - shrink;
  WriteU16(built.data() + listValue + Layout::kSetEntryCount, entries);
  WriteU16(built.data() + listValue + Layout::kSetSelectedEntry, show);

  if (!ReplaceBlock(mV, block, built)) return 0;
  // Uses the block the host answered, with the name-list offset moved like its value.
  SelectSetEntry(descriptor, mV, block, list.recordOffset - shrink, show);
  RefreshVisibility(descriptor, mV, block, -1);
  return 1;
}

}  // namespace

// The first set whose add or delete button is `jsonIndex` handles the click, with add tested
// before delete within each set; 0 when no set owns the button.
uint32_t PropertySetButton(const PropertyContext& descriptor, Host::mV* mV, uint8_t*& block, size_t jsonIndex) {
  if (descriptor.Data() == nullptr || block == nullptr) return 0;
  for (const PropertySetDescriptor& set : descriptor.Sets()) {
    if (set.addButton == jsonIndex) return AddEntry(descriptor, mV, block, set);
    if (set.deleteButton == jsonIndex) return DeleteShownEntry(descriptor, mV, block, set);
  }
  return 0;
}

// Switches the shown entry of the set whose name-list record lies at `nameListOffset`. The set's
// grid entries are taken out, the selection is written straight into `block` with no resize, and
// the entries are inserted again. The set's buttons, entry list and entry name are then refreshed.
void SelectSetEntry(const PropertyContext& descriptor, Host::mV* mV, uint8_t* block, size_t nameListOffset,
                    uint16_t entry) {
  PropertyData* data = descriptor.ListData();
  if (data == nullptr || block == nullptr) return;
  const StoredBlockView view(block, ReadU32(block + Layout::kSizeWord));
  RecordView record;
  NameList list;
  // Only a list-typed record that reads as a set is switched.
  if (!view.RecordAt(nameListOffset, record) || !IsListTypeId(record.typeId) || !ReadNameList(view, record, list))
    return;
  // An entry the set does not have would leave the walks no copy to show.
  if (entry >= list.set.entryCount) return;
  const size_t first = list.set.firstJsonIndex, last = list.set.lastJsonIndex;
  {
    TemporaryListEnd end(*data, first, last);
    const auto address = reinterpret_cast<Host::HostWord>(end.firstEntry());
    // Removal is requested while the old selection is still in the block, and insertion only after
    // the new one is written.
    if (end.firstEntry() != nullptr) SendGridRequest(mV, Host::kRequestRemoveProperties, block, address, 0, 0);
    WriteU16(block + list.valueOffset + Layout::kSetSelectedEntry, entry);
    if (end.firstEntry() != nullptr)
      SendGridRequest(mV, Host::kRequestInsertProperties, block, address, end.InsertAfterId(*data), 1);
  }
  // Only the set starting at the name list's first JSON index is refreshed: flag 0 for its
  // buttons, 1 for its list and name entries, each only if the grid lists it.
  for (const PropertySetDescriptor& set : data->sets) {
    if (set.startItem != first) continue;
    const std::pair<size_t, Host::HostWord> refreshes[] = {
        {set.addButton, 0}, {set.deleteButton, 0}, {set.entryList, 1}, {set.entryName, 1}};
    for (const auto& [index, flag] : refreshes)
      if (data->EntryOf(index) != nullptr)
        SendGridRequest(mV, Host::kRequestRefreshProperty, block, HostIdOf(index), flag, 0);
    break;
  }
}

}  // namespace Kestrune::Properties
