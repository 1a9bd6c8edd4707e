// Writing stored blocks: a complete version-2 block (host header, smart-property header,
// checkbox bits, records) from a list of records, and a copy of a block with one record's value
// replaced. Also the value encodings of the types whose values are numbers.
//
// Pure: relies only on the C++ standard library and the layout in stored_block.h (the host
// simulator compiles this file into itself to write blocks for its scenarios). Nothing here
// touches a host block in place; every function answers a new byte vector.
#pragma once

#include "properties/stored_block.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestrune::Properties {

// One record to write.
struct StoredRecord {
  uint16_t typeId = 0;
  uint16_t jsonIndex = 0;
  std::string name;            // UTF-8, at most 255 bytes
  std::vector<uint8_t> value;  // already encoded for the type
  bool checked = false;        // the record's checkbox bit
};

enum class BuildStatus : uint8_t {
  Ok,
  TooManyRecords,   // more than 65535 records
  NameTooLong,      // a name of more than 255 bytes
  BlockTooLarge,    // the block would not fit the 32-bit size fields
  BlockUnreadable,  // (replacing) the given block has no readable version-2 header
  RecordNotFound,   // (replacing) no such record within propCount
};

struct BuiltBlock {
  BuildStatus status = BuildStatus::Ok;
  std::vector<uint8_t> bytes;  // empty unless status is Ok
};

// A version-2 block holding the records in the given order. The size word, the maximum-size
// word and sizeBytes are the total size; extVersion 0x102; private-data word 20; the stored
// hashes are the bitwise NOT of the descriptor hashes given; visibility slot and reserved 0.
BuiltBlock BuildStoredBlock(const std::vector<StoredRecord>& records, uint32_t propertyListHash, uint32_t typeListHash,
                            uint32_t identifier);

// A copy of `block` (readable `size` bytes, cut to its sizeBytes) in which the record at
// `position` holds `value` instead; recordSize, the size word, sizeBytes and (when it grows
// beyond it) the maximum-size word follow. BlockUnreadable / RecordNotFound / BlockTooLarge
// with no bytes on failure.
BuiltBlock ReplaceRecordValueAt(const void* block, size_t size, size_t position, const std::vector<uint8_t>& value);
// The same for the first record (in stored order) whose name has exactly the given bytes.
BuiltBlock ReplaceRecordValueByName(const void* block, size_t size, const std::string& name,
                                    const std::vector<uint8_t>& value);

// Value encodings: 4-byte signed integer; 4-byte IEEE float; width then height; the list
// marker 'L' and the item text; a 16-bit count and that many zero image identifiers.
std::vector<uint8_t> EncodeInt32Value(int32_t number);
std::vector<uint8_t> EncodeFloatValue(float number);
std::vector<uint8_t> EncodeSizeValue(int32_t width, int32_t height);
std::vector<uint8_t> EncodeListItemValue(const std::string& itemText);
std::vector<uint8_t> EncodeImageListValue(uint16_t count);

}  // namespace Kestrune::Properties
