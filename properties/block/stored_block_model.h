// The editable form of a stored version-2 block: the header words a rewrite keeps and the
// records in stored order, each with its checkbox bit. Every change of a stored block goes
// read (ReadStoredBlockModel) -> change records -> write (BuildStoredBlock, the only writer of
// stored bytes) -> hand over to the host (HandOverBlock).
//
// Pure: relies only on the C++ standard library and the layout in stored_block.h (the host
// simulator compiles this file into itself).
#pragma once

#include "properties/block/stored_block.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestrune::Properties {

// One record: its head fields, its name and its value (already encoded for the type).
struct StoredRecord {
  uint16_t typeId = 0;
  uint16_t jsonIndex = 0;
  std::string name;            // UTF-8, at most 255 bytes
  std::vector<uint8_t> value;  // already encoded for the type
  bool checked = false;        // the record's checkbox bit
};

// A whole block but its sizes, which the writer derives from the records: the size word,
// sizeBytes and propCount are never kept here, so an edit cannot leave them stale.
struct StoredBlockModel {
  // Host header words. The maximum-size word is written as the larger of this and the size.
  uint32_t maxSizeWord = 0;
  uint32_t extVersion = kSmartExtVersion;
  uint32_t identifier = 0;
  // Smart-property header words as they are stored: the hashes already inverted. The grid keeps
  // its visibility flags' address in the slot while the block is shown, so a rewrite of a shown
  // block keeps it.
  uint32_t storedPropertyListHash = 0;
  uint32_t storedTypeListHash = 0;
  uint32_t visibilitySlot = 0;
  uint32_t reserved = 0;
  std::vector<StoredRecord> records;
  // Bytes after the last record that the block's size still covers; kept as they are.
  std::vector<uint8_t> tail;
};

// How far a read model reaches: the block's described size (sizeBytes, held to the readable
// size, as the view's end) or every readable byte (the host's size word is then the truth).
enum class ModelEnd : uint8_t { Described, Readable };

// The model of the version-2 block at `block` (`available` readable bytes, header at 20).
// False, leaving `model` unspecified, when the view is not version 2 or any of its propCount
// records does not lie wholly inside the block. Checkbox bits past the last record are not kept.
bool ReadStoredBlockModel(const void* block, size_t available, ModelEnd end, StoredBlockModel& model);

// The list-record value of a property set with its entry count and shown entry replaced; false
// (value unchanged) when the value is not a RuntimePropSet.
bool SetPropSetEntries(StoredRecord& nameList, uint16_t entryCount, uint16_t selectedEntry);

}  // namespace Kestrune::Properties
