// Stored blocks for tests, benchmarks and fuzz targets, made the product's one way: a model
// (read from a block, or of given records) written by BuildStoredBlock.
#pragma once

#include "properties/block/stored_block_builder.h"
#include "properties/block/stored_block_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QuilletTest {

// A new object's block holding `records`: the descriptor's hashes as computed (stored inverted),
// the identifier word given, every other word the model's default.
Kestrune::Properties::BuiltBlock BlockOfRecords(const std::vector<Kestrune::Properties::StoredRecord>& records,
                                                uint32_t propertyListHash, uint32_t typeListHash, uint32_t identifier);
// A copy of `block` (`size` readable bytes, read to its described size) whose record at
// `position` holds `value`: BlockUnreadable when no model can be read, RecordNotFound past the
// last record.
Kestrune::Properties::BuiltBlock WithValueAt(const void* block, size_t size, size_t position,
                                             const std::vector<uint8_t>& value);
// The same for the first record whose name has exactly the bytes of `name`.
Kestrune::Properties::BuiltBlock WithValueOf(const void* block, size_t size, const std::string& name,
                                             const std::vector<uint8_t>& value);

}  // namespace QuilletTest
