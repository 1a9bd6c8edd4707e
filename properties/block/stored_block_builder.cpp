// The one writer of stored blocks. Standard library only; every field is written byte by byte,
// little-endian, at whatever offset it falls.
#include "properties/block/stored_block_builder.h"

#include <cstring>
#include <limits>

namespace Kestrune::Properties {
namespace {

// The largest total the 32-bit size word and sizeBytes can hold; the total is summed in 64 bits so
// a block past this is caught before any narrowing cast.
constexpr uint64_t kMaxBlockSize = std::numeric_limits<uint32_t>::max();

// Answers only a failure status, with the bytes left empty as BuiltBlock promises for any status
// but Ok.
BuiltBlock Failed(BuildStatus status) {
  BuiltBlock built;
  built.status = status;
  return built;
}

// Both the size word and sizeBytes get totalSize, and the pad after propCount is always zero. The
// maximum-size word never shrinks: a model word of 100 with a total of 64 stays 100, while a model
// word of 0 becomes 64. The 16-bit propCount cast keeps its value because BuildStoredBlock refuses
// more than 65535 records first.
void WriteHeaders(uint8_t* block, const StoredBlockModel& model, uint32_t totalSize) {
  WriteU32(block + Layout::kSizeWord, totalSize);
  WriteU32(block + Layout::kMaxSizeWord, model.maxSizeWord > totalSize ? model.maxSizeWord : totalSize);
  WriteU32(block + Layout::kExtVersion, model.extVersion);
  WriteU32(block + Layout::kIdentifierWord, model.identifier);
  WriteU32(block + Layout::kPrivateDataWord, static_cast<uint32_t>(kSmartHeaderOffset));
  uint8_t* header = block + kSmartHeaderOffset;
  WriteU32(header + Layout::kVersionTag, kVersionTagV2);
  WriteU32(header + Layout::kPropertyListHash, model.storedPropertyListHash);
  WriteU32(header + Layout::kTypeListHash, model.storedTypeListHash);
  WriteU16(header + Layout::kPropCount, static_cast<uint16_t>(model.records.size()));
  WriteU16(header + Layout::kPropCountPad, 0);
  WriteU32(header + Layout::kSizeBytes, totalSize);
  WriteU32(header + Layout::kVisibilitySlot, model.visibilitySlot);
  WriteU32(header + Layout::kReserved, model.reserved);
}

}  // namespace

// Every size is checked and summed before anything is allocated, so a failing model returns with
// no bytes.
BuiltBlock BuildStoredBlock(const StoredBlockModel& model) {
  const std::vector<StoredRecord>& records = model.records;
  if (records.size() > std::numeric_limits<uint16_t>::max()) return Failed(BuildStatus::TooManyRecords);
  // For example, 9 records need 2 checkbox bytes, so with an empty tail the fixed part is 48 + 2 =
  // 50 bytes before any record.
  uint64_t total = kEmptyBlockSize + CheckboxBytes(records.size()) + uint64_t{model.tail.size()};
  for (const StoredRecord& record : records) {
    if (record.name.size() > std::numeric_limits<uint8_t>::max()) return Failed(BuildStatus::NameTooLong);
    total += Layout::kRecordHeadSize + uint64_t{record.name.size()} + record.value.size();
    // The total is checked after each record, so the running sum stays far below 64-bit overflow.
    if (total > kMaxBlockSize) return Failed(BuildStatus::BlockTooLarge);
  }

  BuiltBlock built;
  // The block starts zero-filled, so checkbox bytes begin cleared and only set bits need writing.
  built.bytes.assign(static_cast<size_t>(total), 0);
  uint8_t* block = built.bytes.data();
  WriteHeaders(block, model, static_cast<uint32_t>(total));

  // The checkbox bits sit right after the 28-byte smart header, at offset 48; the records follow
  // them.
  uint8_t* checkboxBits = block + kEmptyBlockSize;
  size_t offset = kEmptyBlockSize + CheckboxBytes(records.size());
  for (size_t position = 0; position < records.size(); ++position) {
    const StoredRecord& record = records[position];
    // Position 10, when checked, sets bit 2 of byte 1.
    if (record.checked)
      checkboxBits[position / 8] = static_cast<uint8_t>(checkboxBits[position / 8] | (1u << (position % 8)));
    // This is the same sum as in the sizing loop, so after the last record the offset equals the
    // total minus the tail. It also meets the view's rule that recordSize is at least 9 +
    // nameLength.
    const size_t recordSize = Layout::kRecordHeadSize + record.name.size() + record.value.size();
    uint8_t* p = block + offset;
    WriteU32(p + Layout::kRecordSize, static_cast<uint32_t>(recordSize));
    WriteU16(p + Layout::kRecordTypeId, record.typeId);
    WriteU16(p + Layout::kRecordJsonIndex, record.jsonIndex);
    p[Layout::kRecordNameLength] = static_cast<uint8_t>(record.name.size());
    if (!record.name.empty()) std::memcpy(p + Layout::kRecordHeadSize, record.name.data(), record.name.size());
    if (!record.value.empty())
      std::memcpy(p + Layout::kRecordHeadSize + record.name.size(), record.value.data(), record.value.size());
    offset += recordSize;
  }
  // The tail goes back byte for byte after the last record, inside the size counted above.
  if (!model.tail.empty()) std::memcpy(block + offset, model.tail.data(), model.tail.size());
  return built;
}

// The number is stored as two's complement, so -1 becomes FF FF FF FF.
std::vector<uint8_t> EncodeInt32Value(int32_t number) {
  std::vector<uint8_t> value(4);
  WriteU32(value.data(), static_cast<uint32_t>(number));
  return value;
}

// The float's bits are copied unchanged: 1.0f is 0x3F800000, stored as 00 00 80 3F.
std::vector<uint8_t> EncodeFloatValue(float number) {
  static_assert(sizeof(float) == 4, "IEEE single");
  uint32_t bits;
  std::memcpy(&bits, &number, sizeof bits);
  std::vector<uint8_t> value(4);
  WriteU32(value.data(), bits);
  return value;
}

std::vector<uint8_t> EncodeSizeValue(int32_t width, int32_t height) {
  std::vector<uint8_t> value(8);
  WriteU32(value.data(), static_cast<uint32_t>(width));
  WriteU32(value.data() + 4, static_cast<uint32_t>(height));
  return value;
}

std::vector<uint8_t> EncodeListItemValue(const std::string& itemText) {
  std::vector<uint8_t> value(1 + itemText.size());
  value[0] = kListMarkerItem;
  if (!itemText.empty()) std::memcpy(value.data() + 1, itemText.data(), itemText.size());
  return value;
}

// A count of 3 gives 8 bytes: 03 00, then six zero bytes.
std::vector<uint8_t> EncodeImageListValue(uint16_t count) {
  std::vector<uint8_t> value(2 + 2 * size_t{count}, 0);
  WriteU16(value.data(), count);
  return value;
}

}  // namespace Kestrune::Properties
