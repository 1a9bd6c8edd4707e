// Writing stored blocks: BuildStoredBlock is the one writer of a block's bytes (host header,
// smart-property header, checkbox bits, records), from the editable model of
// stored_block_model.h; a change reads the model, changes its records and writes it again. Also
// the value encodings of the types whose values are numbers.
//
// Pure: relies only on the C++ standard library and the layout in stored_block.h (the host
// simulator compiles this file into itself to write blocks for its scenarios). Nothing here
// touches a host block in place; every function answers a new byte vector.
#pragma once

#include "properties/block/stored_block.h"
#include "properties/block/stored_block_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestrune::Properties {

enum class BuildStatus : uint8_t {
  Ok,
  TooManyRecords,   // more than 65535 records
  NameTooLong,      // a name of more than 255 bytes
  BlockTooLarge,    // the block would not fit the 32-bit size fields
  BlockUnreadable,  // (a caller's edit) no readable version-2 model to change
  RecordNotFound,   // (a caller's edit) no such record in the model
};

struct BuiltBlock {
  BuildStatus status = BuildStatus::Ok;
  std::vector<uint8_t> bytes;  // empty unless status is Ok
};

// The version-2 block of `model`: its records in order, then its tail. The size word and
// sizeBytes are the total size, propCount the number of records, the maximum-size word the
// larger of the model's and the total, the private-data word 20; the other words are the
// model's. TooManyRecords / NameTooLong / BlockTooLarge with no bytes when it cannot be stored.
BuiltBlock BuildStoredBlock(const StoredBlockModel& model);
// Value encodings: 4-byte signed integer; 4-byte IEEE float; width then height; the list
// marker 'L' and the item text; a 16-bit count and that many zero image identifiers.
std::vector<uint8_t> EncodeInt32Value(int32_t number);
std::vector<uint8_t> EncodeFloatValue(float number);
std::vector<uint8_t> EncodeSizeValue(int32_t width, int32_t height);
std::vector<uint8_t> EncodeListItemValue(const std::string& itemText);
std::vector<uint8_t> EncodeImageListValue(uint16_t count);

}  // namespace Kestrune::Properties
