// The property upgrade engine: builds a version-2 block for the current descriptor by asking a
// chain of readers for each property, from old data of any generation or from nothing (a new
// object), then tells the user what happened to the values.
#pragma once

#include "core/json_reader.h"
#include "core/property_data.h"
#include "host/host_interface.h"
#include "properties/upgrade/property_reader.h"
#include "properties/block/stored_block_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestrune::Properties {

class PropertyContext;

// Carries the extension's own fields (if it has any in front of the properties) from the old
// block into the new one; false abandons the upgrade.
using UpgradeExtraRoutine = bool (*)(Host::mV* mV, const void* oldEditData, void* newEditData);

struct UpgradeInputs {
  Host::mV* mV = nullptr;
  uint8_t* oldEditData = nullptr;              // null: a new object's block
  size_t oldSize = 0;                          // readable bytes of the old data (at least its 20-byte header)
  const Json::Value* properties = nullptr;     // "Properties" of the current language block
  const PropertyData* propertyData = nullptr;  // hashes and property sets
  std::u16string languageName = u"<default>";  // the language block's name, which the boxes quote
  PropertyReader* userConverter = nullptr;     // the extension's reader; may be null
  UpgradeExtraRoutine upgradeExtraEditData = nullptr;
  // Measuring a new block's size: no box, no size limit.
  bool measureOnly = false;
};

struct UpgradeOutcome {
  bool built = false;          // false: keep the old data (or creation failed)
  std::vector<uint8_t> block;  // the new block when built
  StoredBlockModel model;      // the model `block` was written from (before the extension's own fields)
};

// The whole upgrade (or creation, without old data) as UpdateEditStructure runs it, but
// answering the bytes. For unchanged properties, hands the old block back to the host with this
// build's version word (HandOverBlock, VersionWordOnly) and builds nothing.
UpgradeOutcome UpgradeEditData(const UpgradeInputs& inputs);
// The same, answering a fixed global-memory block the host takes over, or null.
void* UpgradeEditDataToGlobalMemory(const UpgradeInputs& inputs);

// The inputs for a property context (its "Properties", property data and language name).
UpgradeInputs UpgradeInputsFor(const PropertyContext& descriptor, Host::mV* mV, void* oldEditData);

}  // namespace Kestrune::Properties
