// Reading a stored block: the header check of the view, the record check, and the walks by
// position, by JSON index and by title. Standard library only.
//
// Every walk moves through a Cursor that loads a record only when its position is below
// propCount and the record lies wholly inside the block; a record of at least 9 bytes is the
// only way forward, so each walk ends after at most (end - first record) / 9 steps.
#include "properties/block/stored_block.h"

#include <algorithm>
#include <cstring>

namespace Kestrune::Properties {

// Answers false, leaving `set` untouched, unless the record is of a list type, its value starts
// with the set marker at kSetMarker, and the value reaches at least kSetName bytes, so every fixed
// field lies inside the value. The set name is whatever follows those fields, which may be zero
// bytes long.
bool ReadPropSet(const RecordView& record, PropSetView& set) {
  if (!IsListTypeId(record.typeId) || record.valueSize < Layout::kSetName || record.value == nullptr ||
      record.value[Layout::kSetMarker] != kListMarkerSet)
    return false;
  const uint8_t* v = record.value;
  set.entryCount = ReadU16(v + Layout::kSetEntryCount);
  set.lastJsonIndex = ReadU16(v + Layout::kSetLastJsonIndex);
  set.firstJsonIndex = ReadU16(v + Layout::kSetFirstJsonIndex);
  set.nameJsonIndex = ReadU16(v + Layout::kSetNameJsonIndex);
  set.selectedEntry = ReadU16(v + Layout::kSetSelectedEntry);
  set.setName = v + Layout::kSetName;
  set.setNameLength = record.valueSize - Layout::kSetName;
  return true;
}

StoredBlockView::StoredBlockView(const void* block, size_t available, size_t headerOffset) noexcept {
  // Any early return leaves the view unreadable. `headerOffset > available` is tested first so
  // that `available - headerOffset` cannot wrap.
  if (block == nullptr || headerOffset > available || available - headerOffset < Layout::kHeaderSizeV1) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(block);
  const uint8_t* header = bytes + headerOffset;
  const uint32_t tag = ReadU32(header + Layout::kVersionTag);
  size_t headerSize = 0;
  BlockVersion version = BlockVersion::Unreadable;
  if (tag == kVersionTagV2) {
    headerSize = Layout::kHeaderSizeV2;
    version = BlockVersion::V2;
  } else if (tag == kVersionTagV1) {
    headerSize = Layout::kHeaderSizeV1;
    version = BlockVersion::V1;
  } else {
    return;
  }
  // The tag only decides the header size, so the header of that size must also fit in the
  // available bytes.
  if (available - headerOffset < headerSize) return;

  const uint16_t propCount = ReadU16(header + Layout::kPropCount);
  const uint32_t sizeBytes = ReadU32(header + Layout::kSizeBytes);
  // A size word that claims more than the host gave is clipped: with available 100 and sizeBytes
  // 120, end is 100, and every later read stays below it.
  const size_t end = std::min<size_t>(available, sizeBytes);
  const size_t checkboxOffset = headerOffset + headerSize;
  // `end < checkboxOffset` is tested before the subtraction so it cannot wrap. The checkbox bytes
  // for every counted property must then fit before end.
  if (end < checkboxOffset || end - checkboxOffset < CheckboxBytes(propCount)) return;

  data_ = bytes;
  version_ = version;
  propCount_ = propCount;
  sizeBytes_ = sizeBytes;
  storedPropertyListHash_ = ReadU32(header + Layout::kPropertyListHash);
  storedTypeListHash_ = ReadU32(header + Layout::kTypeListHash);
  checkboxOffset_ = checkboxOffset;
  firstRecordOffset_ = checkboxOffset + CheckboxBytes(propCount);
  end_ = end;
}

bool StoredBlockView::RecordAt(size_t offset, RecordView& record) const noexcept {
  // Only version-2 blocks have readable records. `offset > end_` is checked before `end_ - offset`
  // so the room left for the record head is never computed from a wrapped value.
  if (version_ != BlockVersion::V2 || offset < firstRecordOffset_ || offset > end_ ||
      end_ - offset < Layout::kRecordHeadSize)
    return false;
  const uint8_t* p = data_ + offset;
  const uint32_t recordSize = ReadU32(p + Layout::kRecordSize);
  const uint8_t nameLength = p[Layout::kRecordNameLength];
  // The record must cover its head and name and must not pass end, so the value is the remainder
  // and may be empty; for example, recordSize 30 with name length 5 leaves 30 - kRecordHeadSize -
  // 5 bytes of value.
  if (recordSize < Layout::kRecordHeadSize + nameLength || recordSize > end_ - offset) return false;
  record.offset = offset;
  record.recordSize = recordSize;
  record.typeId = ReadU16(p + Layout::kRecordTypeId);
  record.jsonIndex = ReadU16(p + Layout::kRecordJsonIndex);
  record.name = p + Layout::kRecordHeadSize;
  record.nameLength = nameLength;
  record.value = record.name + nameLength;
  record.valueSize = recordSize - Layout::kRecordHeadSize - nameLength;
  return true;
}

bool StoredBlockView::CheckboxAt(size_t position) const noexcept {
  if (!readable() || position >= propCount_) return false;
  // The bits run least significant first: position 10 reads bit 2 of checkbox byte 1.
  return ((data_[checkboxOffset_ + position / 8] >> (position % 8)) & 1u) != 0;
}

namespace {

// A position in a walk and the record loaded there.
class Cursor {
 public:
  // Loads the record at position 0 right away. The cursor keeps a reference to `view`, so the view
  // must outlive it.
  explicit Cursor(const StoredBlockView& view) : view_(view), offset_(view.firstRecordOffset()) { Load(); }
  // Whether the current position holds a well-formed record below propCount.
  bool valid() const { return valid_; }
  const RecordView& record() const { return record_; }
  size_t position() const { return position_; }
  // Moves to the next record; false (and stays invalid) when there is none.
  bool Advance() {
    if (!valid_) return false;
    offset_ += record_.recordSize;
    ++position_;
    return Load();
  }

 private:
  bool Load() {
    // The position is tested first, so bytes after the last counted record are never read as a
    // record, even when the block has room for more.
    valid_ = position_ < view_.propCount() && view_.RecordAt(offset_, record_);
    return valid_;
  }
  const StoredBlockView& view_;
  size_t offset_;
  size_t position_ = 0;
  RecordView record_;
  bool valid_ = false;
};

RecordSearch NotFoundAt(size_t position) {
  RecordSearch search;
  search.position = position;
  return search;
}

}  // namespace

// An out-of-range position reports position 0. A malformed record before `position` ends the walk,
// and the miss carries the position where it stopped.
RecordSearch FindRecordByPosition(const StoredBlockView& view, size_t position) {
  if (position >= view.propCount()) return NotFoundAt(0);
  Cursor cursor(view);
  while (cursor.valid() && cursor.position() < position) cursor.Advance();
  if (!cursor.valid()) return NotFoundAt(cursor.position());
  RecordSearch search;
  search.found = true;
  search.position = position;
  search.record = cursor.record();
  return search;
}

// A list record whose first value byte is the set marker opens a set, whose entries follow as
// copies of its records from firstJsonIndex to lastJsonIndex. The walk skips copies for later
// indices and jumps into the selected copy for indices inside the range.
RecordSearch FindRecordByJsonIndex(const StoredBlockView& view, size_t jsonIndex, WalkForm form) {
  Cursor cursor(view);
  RecordSearch search;
  // Checking the position before reading a record keeps the walk inside the counted records.
  while (cursor.valid()) {
    const RecordView& record = cursor.record();
    if (record.jsonIndex == jsonIndex) {
      search.found = true;
      search.position = cursor.position();
      search.record = record;
      return search;
    }
    const bool setValue = IsListTypeId(record.typeId) && record.valueSize > 0 && record.value[0] == kListMarkerSet;
    if (!setValue) {
      cursor.Advance();
      continue;
    }
    PropSetView set;
    // A set value too short for its fixed fields ends the whole walk as not found, instead of
    // guessing how far to skip.
    if (!ReadPropSet(record, set)) return NotFoundAt(cursor.position());  // set value cut short

    if (jsonIndex > set.lastJsonIndex) {
      // Skip the set's copies: each ends with its record of lastJsonIndex. A set without
      // entries has no copies; the walk moves past its name-list record.
      size_t copies = form == WalkForm::Editing ? set.entryCount : std::min<size_t>(set.entryCount, 1);
      if (copies == 0) cursor.Advance();
      for (size_t k = 0; k < copies && cursor.valid(); ++k) {
        while (cursor.valid() && cursor.record().jsonIndex != set.lastJsonIndex) cursor.Advance();
        cursor.Advance();
      }
    } else if (jsonIndex >= set.firstJsonIndex) {
      // Inside the set: go to the first record of the copy of the selected entry.
      search.hasNameList = true;
      search.nameList = record;
      if (set.selectedEntry == 0) {
        cursor.Advance();
      } else {
        // With selectedEntry 2, the walk counts two records of lastJsonIndex, steps past the
        // second, and stops on the first record of the third copy.
        size_t copiesPassed = 0;
        while (cursor.Advance()) {
          if (cursor.record().jsonIndex == set.lastJsonIndex && ++copiesPassed == set.selectedEntry) {
            cursor.Advance();
            break;
          }
        }
      }
    } else {
      cursor.Advance();
    }
  }
  // A miss clears hasNameList, even when an in-set jump had set it.
  search.found = false;
  search.position = cursor.position();
  search.hasNameList = false;
  return search;
}

// One walk records each JSON index's first position, stored plus one so that 0 means absent (index
// 7 at position 3 stores 4), and each position's offset. A set record abandons the table, because
// set copies repeat JSON indices and only a walk picks the selected copy.
RecordIndex::RecordIndex(const StoredBlockView& view) : view_(view) {
  Cursor cursor(view_);
  for (; cursor.valid(); cursor.Advance()) {
    const RecordView& record = cursor.record();
    if (IsListTypeId(record.typeId) && record.valueSize > 0 && record.value[0] == kListMarkerSet) {
      walkPerLookup_ = true;
      firstPosition_.clear();
      offsets_.clear();
      return;
    }
    // JSON indices are 16-bit, so the table never exceeds 65536 entries.
    if (record.jsonIndex >= firstPosition_.size()) firstPosition_.resize(size_t{record.jsonIndex} + 1, 0);
    if (firstPosition_[record.jsonIndex] == 0) firstPosition_[record.jsonIndex] = static_cast<uint32_t>(cursor.position() + 1);
    offsets_.push_back(record.offset);
  }
  // Misses report the position where the building walk stopped.
  reached_ = cursor.position();
}

RecordSearch RecordIndex::Find(size_t jsonIndex) const {
  if (walkPerLookup_) return FindRecordByJsonIndex(view_, jsonIndex, WalkForm::Editing);
  if (jsonIndex >= firstPosition_.size() || firstPosition_[jsonIndex] == 0) return NotFoundAt(reached_);
  RecordSearch search;
  search.position = firstPosition_[jsonIndex] - 1;
  // Offsets were pushed in position order, so the stored position indexes them. The record is read
  // again through RecordAt, which sets `found`.
  search.found = view_.RecordAt(offsets_[search.position], search.record);
  return search;
}

NameSearch FindJsonIndexByName(const StoredBlockView& view, const char* title, size_t titleLength) {
  NameSearch search;
  // A null title with a nonzero length finds nothing. An empty title matches the first record with
  // an empty name.
  if (title == nullptr && titleLength != 0) return search;
  for (Cursor cursor(view); cursor.valid(); cursor.Advance()) {
    const RecordView& record = cursor.record();
    // The match is exact and case-sensitive: the lengths must be equal and then the bytes must
    // compare equal.
    if (record.nameLength == titleLength && (titleLength == 0 || std::memcmp(record.name, title, titleLength) == 0)) {
      search.found = true;
      search.jsonIndex = record.jsonIndex;
      search.position = cursor.position();
      search.record = record;
      return search;
    }
  }
  return search;
}

namespace {

// Internal_DataAt through `records` when given, else through a walk of `view`.
RecordLookup LookUp(const StoredBlockView& view, const RecordIndex* records, size_t number, bool isJsonIndex,
                    WalkForm form, const PropertyFacts& facts) {
  RecordLookup lookup;
  lookup.number = number;
  lookup.isJsonIndex = isJsonIndex;
  lookup.form = form;
  lookup.propCount = view.propCount();
  // The checks run in a fixed order: descriptor validity, then the read-only case with nothing to
  // read, then the range, so a bad number is reported only once the facts pass.
  if (!facts.propertiesValid) {
    lookup.status = LookupStatus::PropertiesNotValid;
    return lookup;
  }
  if (form == WalkForm::ReadOnly && facts.noValueToRead) {
    lookup.status = LookupStatus::NoValueToRead;
    return lookup;
  }
  // JSON indices are also bounded by propCount here.
  if (number >= view.propCount()) {
    lookup.status = LookupStatus::InvalidNumber;
    return lookup;
  }
  if (isJsonIndex) {
    lookup.search = records != nullptr ? records->Find(number) : FindRecordByJsonIndex(view, number, form);
    lookup.status = lookup.search.found ? LookupStatus::Found : LookupStatus::NotFound;
  } else {
    lookup.search = FindRecordByPosition(view, number);
    // A missing position counts as an invalid number, while a missing JSON index is NotFound.
    lookup.status = lookup.search.found ? LookupStatus::Found : LookupStatus::InvalidNumber;
  }
  return lookup;
}

}  // namespace

RecordLookup Internal_DataAt(const StoredBlockView& view, size_t number, bool isJsonIndex, WalkForm form,
                             const PropertyFacts& facts) {
  return LookUp(view, nullptr, number, isJsonIndex, form, facts);
}

RecordLookup Internal_DataAt(const RecordIndex& records, size_t jsonIndex, const PropertyFacts& facts) {
  // Lookups through an index always use the editing form.
  return LookUp(records.view(), &records, jsonIndex, true, WalkForm::Editing, facts);
}

}  // namespace Kestrune::Properties
