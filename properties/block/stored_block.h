// The stored edit-time block (EDITDATA) as it lies in the project file: its layout, a read-only
// view over one block, and the walks that find a property record by position, by JSON index
// (aware of property sets) and by title.
//
// Words used across properties/:
//   edit data      the block of bytes the host keeps for one object in the project file and
//                  hands to every edit-time routine; its first 20 bytes are the host's header.
//   host block     the edit data's address with the size the host gave it (host_block.h): what
//                  the grid's routines and the hand-over take, so none reads past the host's bytes.
//   stored block   the edit data as this framework lays it out: the host header, the
//                  smart-property header, checkbox bits and one record per property.
//   generations    how older edit data is laid out: an object's own structure from before the
//                  framework (read by the object's reader); the pre-smart layout (private-data
//                  word 0: an end offset, checkbox bits, then each value in descriptor order);
//                  version 1 ("1TSK": a 20-byte header and record heads without a JSON index);
//                  version 2 ("2TSK", below), the only one written. Upgrading turns any of them
//                  into a version-2 block.
//   block model    the records and header words of a block, read from a view and written
//                  whole by BuildStoredBlock (stored_block_model.h); the only way to change one.
//
// Relies on nothing but the C++ standard library (the host simulator compiles this file into
// itself). A stored block is outside input: every field is read with byte shifts from
// little-endian, unaligned bytes, and every walk checks each record against the block's end
// before reading it. A malformed block never causes a read out of bounds; the walk answers
// "not found" instead.
//
// Layout (all integers little-endian, nothing aligned; offsets from the start of the block):
//
//   Host header, 20 bytes
//     0   4  size word            total size of the block in bytes
//     4   4  maximum-size word    largest size the block has had
//     8   4  extVersion           0x102: version 2 with the smart-property flag 0x100
//    12   4  identifier word      the host's identifier of the object's data
//    16   4  private-data word    offset of the smart-property header (20)
//   Smart-property header, version 2, 28 bytes (at 20; offsets below from the header start)
//     0   4  versionTag           the bytes "2TSK" ("1TSK": version 1, 20-byte header that ends
//                                 after sizeBytes; its records are not walked here)
//     4   4  propertyListHash     bitwise NOT of the descriptor's property-list hash
//     8   4  typeListHash         bitwise NOT of the descriptor's type-list hash
//    12   2  propCount            number of records stored
//    14   2  (zero)
//    16   4  sizeBytes            total size of the block the header describes
//    20   4  visibilitySlot       in memory only; meaningless when stored
//    24   4  reserved             zero
//    28   ceil(propCount / 8)     checkbox bits: record p is bit p % 8 of byte p / 8
//    then propCount records
//   Property record (9 + nameLength + value bytes)
//     0   4  recordSize           whole record; the next record starts this far on
//     4   2  typeId               property type id
//     6   2  jsonIndex            index in the descriptor's "Properties"
//     8   1  nameLength
//     9   nameLength              name: the "Title" in UTF-8, no terminator
//     9 + nameLength              value: the rest of the record
//   Property record of version 1 (7 + nameLength + value bytes; no JSON index)
//     0   4  recordSize
//     4   2  typeId
//     6   1  nameLength
//     7   nameLength              name
//     7 + nameLength              value
//   RuntimePropSet (the value of a property set's name-list combo box; offsets in the value)
//     0   1  setMarker            'S'
//     1   2  entryCount
//     3   2  lastJsonIndex
//     5   2  firstJsonIndex
//     7   2  nameJsonIndex
//     9   2  selectedEntry
//    11   rest                    setName, UTF-8
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kestrune::Properties {

// ---------------------------------------------------------------------------------------------
// Layout constants
// ---------------------------------------------------------------------------------------------
namespace Layout {
// Host header.
constexpr size_t kSizeWord = 0;
constexpr size_t kMaxSizeWord = 4;
constexpr size_t kExtVersion = 8;
constexpr size_t kIdentifierWord = 12;
constexpr size_t kPrivateDataWord = 16;
constexpr size_t kHostHeaderSize = 20;
// Smart-property header, from its start.
constexpr size_t kVersionTag = 0;
constexpr size_t kPropertyListHash = 4;
constexpr size_t kTypeListHash = 8;
constexpr size_t kPropCount = 12;
constexpr size_t kPropCountPad = 14;
constexpr size_t kSizeBytes = 16;
constexpr size_t kVisibilitySlot = 20;
constexpr size_t kReserved = 24;
constexpr size_t kHeaderSizeV1 = 20;
constexpr size_t kHeaderSizeV2 = 28;
// Property record.
constexpr size_t kRecordSize = 0;
constexpr size_t kRecordTypeId = 4;
constexpr size_t kRecordJsonIndex = 6;
constexpr size_t kRecordNameLength = 8;
constexpr size_t kRecordHeadSize = 9;
// Property record of version 1.
constexpr size_t kRecordSizeV1 = 0;
constexpr size_t kRecordTypeIdV1 = 4;
constexpr size_t kRecordNameLengthV1 = 6;
constexpr size_t kRecordHeadSizeV1 = 7;
// RuntimePropSet, from the start of the value.
constexpr size_t kSetMarker = 0;
constexpr size_t kSetEntryCount = 1;
constexpr size_t kSetLastJsonIndex = 3;
constexpr size_t kSetFirstJsonIndex = 5;
constexpr size_t kSetNameJsonIndex = 7;
constexpr size_t kSetSelectedEntry = 9;
constexpr size_t kSetName = 11;
}  // namespace Layout

// Where the smart-property header lies in a block the framework wrote (the private-data word).
constexpr size_t kSmartHeaderOffset = Layout::kHostHeaderSize;
// Size of a version-2 block with no records (and so no checkbox bytes).
constexpr size_t kEmptyBlockSize = kSmartHeaderOffset + Layout::kHeaderSizeV2;
// extVersion of a block the framework writes.
constexpr uint32_t kSmartExtVersion = 0x102;
// The version tags as 32-bit words read little-endian from the bytes "2TSK" and "1TSK".
constexpr uint32_t kVersionTagV2 = 0x4B535432u;
constexpr uint32_t kVersionTagV1 = 0x4B535431u;
// The two value markers of a list (combo box) record.
constexpr uint8_t kListMarkerItem = 'L';
constexpr uint8_t kListMarkerSet = 'S';

// The list (combo box) type ids 7, 20 and 24, whose value may hold a RuntimePropSet.
constexpr bool IsListTypeId(uint16_t typeId) {
  return typeId == 7 || typeId == 20 || typeId == 24;
}

// Checkbox bytes needed for `records` records.
constexpr size_t CheckboxBytes(size_t records) {
  return (records + 7) / 8;
}

// Little-endian field access at any byte offset.
inline uint16_t ReadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void WriteU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// ---------------------------------------------------------------------------------------------
// Read-only view
// ---------------------------------------------------------------------------------------------

// One record, checked to lie wholly inside the block. Pointers point into the viewed bytes.
struct RecordView {
  size_t offset = 0;  // from the start of the block
  uint32_t recordSize = 0;
  uint16_t typeId = 0;
  uint16_t jsonIndex = 0;
  const uint8_t* name = nullptr;
  uint8_t nameLength = 0;
  const uint8_t* value = nullptr;
  size_t valueSize = 0;
};

// The fields of a RuntimePropSet value.
struct PropSetView {
  uint16_t entryCount = 0;
  uint16_t lastJsonIndex = 0;
  uint16_t firstJsonIndex = 0;
  uint16_t nameJsonIndex = 0;
  uint16_t selectedEntry = 0;
  const uint8_t* setName = nullptr;
  size_t setNameLength = 0;
};
// Reads the RuntimePropSet of a list record whose value starts with 'S'; false for any other
// record and for a set value shorter than its 11 fixed bytes.
bool ReadPropSet(const RecordView& record, PropSetView& set);

enum class BlockVersion : uint8_t { Unreadable = 0, V1 = 1, V2 = 2 };

// A read-only view over one stored block given as pointer + readable size. The block is
// readable when its smart-property header lies inside both the readable size and sizeBytes,
// carries a known tag, and its checkbox bytes fit before the end. The end of the records is the
// smaller of the readable size and sizeBytes.
class StoredBlockView {
 public:
  StoredBlockView(const void* block, size_t available, size_t headerOffset = kSmartHeaderOffset) noexcept;

  // Unreadable when the header is cut short, its tag is unknown or propCount's checkbox bytes
  // do not fit.
  BlockVersion version() const noexcept { return version_; }
  bool readable() const noexcept { return version_ != BlockVersion::Unreadable; }
  // Header fields; 0 when unreadable.
  uint16_t propCount() const noexcept { return propCount_; }
  uint32_t sizeBytes() const noexcept { return sizeBytes_; }
  uint32_t storedPropertyListHash() const noexcept { return storedPropertyListHash_; }
  uint32_t storedTypeListHash() const noexcept { return storedTypeListHash_; }
  // Offset of the checkbox bits and of the first record; 0 when unreadable.
  size_t checkboxOffset() const noexcept { return checkboxOffset_; }
  size_t firstRecordOffset() const noexcept { return firstRecordOffset_; }
  // Offset just past the last byte a walk may read; 0 when unreadable.
  size_t end() const noexcept { return end_; }
  const uint8_t* data() const noexcept { return data_; }

  // The record starting at `offset` when its head, name and value lie inside the block and its
  // recordSize is at least 9 + nameLength; false otherwise. Version-2 records only.
  bool RecordAt(size_t offset, RecordView& record) const noexcept;
  // The checkbox bit of record position p; false for p at or beyond propCount.
  bool CheckboxAt(size_t position) const noexcept;

 private:
  const uint8_t* data_ = nullptr;
  BlockVersion version_ = BlockVersion::Unreadable;
  uint16_t propCount_ = 0;
  uint32_t sizeBytes_ = 0;
  uint32_t storedPropertyListHash_ = 0;
  uint32_t storedTypeListHash_ = 0;
  size_t checkboxOffset_ = 0;
  size_t firstRecordOffset_ = 0;
  size_t end_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Walks
// ---------------------------------------------------------------------------------------------

// The editing form skips all copies of a property set that lies before the sought property;
// the read-only form skips the first copy and lets the ordinary walk pass the others.
enum class WalkForm : uint8_t { Editing, ReadOnly };

// Answer of a record walk.
struct RecordSearch {
  bool found = false;
  size_t position = 0;       // found: the record's position; else the position the walk reached
  RecordView record;         // found only
  bool hasNameList = false;  // found inside a property set whose name-list record was passed
  RecordView nameList;       // that name-list record
};

// The record at `position`; not found when position >= propCount or the walk meets a
// malformed record first. Version-2 blocks only (an unreadable or version-1 view: not found).
RecordSearch FindRecordByPosition(const StoredBlockView& view, size_t position);
// The record carrying `jsonIndex`, walking in stored order and, inside a property set, going to
// the copy of the set's selected entry. Not found when no record within propCount carries it,
// or when the walk meets a malformed record or set value.
RecordSearch FindRecordByJsonIndex(const StoredBlockView& view, size_t jsonIndex, WalkForm form);

// The records of one block by JSON index, from one walk: Find answers what FindRecordByJsonIndex
// answers in the editing form, without walking again, so a pass that looks up every property
// stays linear. A block that holds a property set's name list is walked per look-up instead,
// since there the walk takes a different path for each JSON index sought. Relies on the block's
// bytes staying as they were while the index is used.
class RecordIndex {
 public:
  explicit RecordIndex(const StoredBlockView& view);
  const StoredBlockView& view() const noexcept { return view_; }
  // FindRecordByJsonIndex(view(), jsonIndex, WalkForm::Editing).
  RecordSearch Find(size_t jsonIndex) const;

 private:
  StoredBlockView view_;
  bool walkPerLookup_ = false;
  std::vector<uint32_t> firstPosition_;  // per JSON index: position + 1 of its first record, 0 for none
  std::vector<size_t> offsets_;          // per position walked: the record's offset
  size_t reached_ = 0;                   // the position the walk stopped at
};

// Answer of a title walk.
struct NameSearch {
  bool found = false;
  uint16_t jsonIndex = 0;
  size_t position = 0;
  RecordView record;
};
// The first of the first propCount records whose name has exactly the title's bytes
// (case-sensitive); not found when none has or a malformed record ends the walk.
NameSearch FindJsonIndexByName(const StoredBlockView& view, const char* title, size_t titleLength);

// What the caller knows of the descriptor for an Internal_DataAt look-up.
struct PropertyFacts {
  bool propertiesValid = false;  // the descriptor's "Properties" is an array
  bool noValueToRead = false;    // the property at the number (as a JSON index) is static or a checkbox
};

enum class LookupStatus : uint8_t {
  Found,
  PropertiesNotValid,  // "Properties" is not an array
  NoValueToRead,       // read-only form, static or checkbox property: nothing to report
  InvalidNumber,       // number at or beyond propCount, or a position the walk cannot reach
  NotFound,            // no record carries the JSON index (or the walk met a malformed record)
};

// Answer of Internal_DataAt, with what a report of the failure needs.
struct RecordLookup {
  LookupStatus status = LookupStatus::NotFound;
  size_t number = 0;
  bool isJsonIndex = false;
  WalkForm form = WalkForm::Editing;
  uint16_t propCount = 0;
  RecordSearch search;  // search.record when Found; search.position is the position reached
};

// The record of `number` (a JSON index or a record position). The read-only form answers
// NoValueToRead at once for static and checkbox properties. Never reports; see RecordLookup.
RecordLookup Internal_DataAt(const StoredBlockView& view, size_t number, bool isJsonIndex, WalkForm form,
                             const PropertyFacts& facts);
// The same for JSON index `jsonIndex` in the editing form, found through `records`.
RecordLookup Internal_DataAt(const RecordIndex& records, size_t jsonIndex, const PropertyFacts& facts);

}  // namespace Kestrune::Properties
