/*
 * Makes test blocks the product's way, by editing a StoredBlockModel and writing it with
 * BuildStoredBlock. BlockOfRecords fills a fresh model from given records; WithValueAt and
 * WithValueOf first read an existing block's model up to its described size, replace one record's
 * value, then rebuild. A failure before building returns a block that carries only its status.
 */
#include "support/stored_block_edits.h"

namespace QuilletTest {

using namespace Kestrune::Properties;

namespace {

// Only the status is set; the rest of the block keeps its default-constructed value.
BuiltBlock Failed(BuildStatus status) {
  BuiltBlock built;
  built.status = status;
  return built;
}

}  // namespace

BuiltBlock BlockOfRecords(const std::vector<StoredRecord>& records, uint32_t propertyListHash, uint32_t typeListHash,
                          uint32_t identifier) {
  StoredBlockModel model;
  model.identifier = identifier;
  // The model holds the hashes inverted, so a computed hash of 0 is stored as 0xFFFFFFFF.
  model.storedPropertyListHash = ~propertyListHash;
  model.storedTypeListHash = ~typeListHash;
  model.records = records;
  return BuildStoredBlock(model);
}

BuiltBlock WithValueAt(const void* block, size_t size, size_t position, const std::vector<uint8_t>& value) {
  StoredBlockModel model;
  if (!ReadStoredBlockModel(block, size, ModelEnd::Described, model)) return Failed(BuildStatus::BlockUnreadable);
  // A position equal to the record count is already past the last record.
  if (position >= model.records.size()) return Failed(BuildStatus::RecordNotFound);
  model.records[position].value = value;
  return BuildStoredBlock(model);
}

BuiltBlock WithValueOf(const void* block, size_t size, const std::string& name, const std::vector<uint8_t>& value) {
  StoredBlockModel model;
  if (!ReadStoredBlockModel(block, size, ModelEnd::Described, model)) return Failed(BuildStatus::BlockUnreadable);
  // Only the first record with a matching name is replaced; any later record of that name keeps
  // its value.
  for (size_t position = 0; position < model.records.size(); ++position) {
    if (model.records[position].name != name) continue;
    model.records[position].value = value;
    return BuildStoredBlock(model);
  }
  return Failed(BuildStatus::RecordNotFound);
}

}  // namespace QuilletTest
