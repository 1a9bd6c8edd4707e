// A new object's stored block: the upgrade engine run without old data, so that a new object
// and an upgraded one are built by the same code, written over the host's freshly allocated
// block.
#include "core/framework_state.h"
#include "core/json_reader.h"
#include "host/edit_time_requests.h"
#include "host/host_interface.h"
#include "properties/block_handover.h"
#include "properties/edit_data.h"
#include "properties/property_types.h"
#include "properties/upgrade_engine.h"
#include "services/messages.h"

#include <cstdint>
#include <cstring>

namespace Kestrune::Properties {
namespace {

constexpr int kInitialisationErrorResize = 12;

// The property data of the published state when `properties` is its "Properties" (hashes and
// sets); null otherwise (hashes are then computed, and no sets exist).
const PropertyData* PropertyDataFor(const Json::Value& properties) {
  if (SDK && SDK->language && &(*SDK->language)["Properties"] == &properties) return &SDK->properties;
  return nullptr;
}

UpgradeInputs NewBlockInputs(const Json::Value& properties, Host::mV* mV, PropertyReader* userConverter) {
  UpgradeInputs inputs;
  inputs.mV = mV;
  inputs.properties = &properties;
  inputs.propertyData = PropertyDataFor(properties);
  inputs.userConverter = userConverter;
  return inputs;
}

}  // namespace

BuiltBlock BuildDefaultBlock(const Json::Value& properties, uint32_t identifier) {
  UpgradeInputs inputs = NewBlockInputs(properties, nullptr, nullptr);
  inputs.measureOnly = true;
  UpgradeOutcome outcome = UpgradeEditData(inputs);
  BuiltBlock built;
  if (!outcome.built) {
    built.status = BuildStatus::TooManyRecords;
    return built;
  }
  WriteU32(outcome.block.data() + Layout::kIdentifierWord, identifier);
  built.bytes = std::move(outcome.block);
  return built;
}

int CreateObjectDataFromProperties(const Json::Value& properties, Host::mV* mV, void* editData,
                                   PropertyReader* userConverter) {
  if (editData == nullptr) return -1;
  uint8_t* hostBlock = static_cast<uint8_t*>(editData);
  UpgradeOutcome outcome = UpgradeEditData(NewBlockInputs(properties, mV, userConverter));
  if (!outcome.built) return -1;
  std::vector<uint8_t>& built = outcome.block;
  // The host's identifier of the object's data stays.
  std::memcpy(built.data() + Layout::kIdentifierWord, hostBlock + Layout::kIdentifierWord, 4);

  const size_t sizeBytes = built.size();
  const uint32_t hostSize = ReadU32(hostBlock + Layout::kSizeWord);
  if (hostSize == sizeBytes)
    return HandOverBlock(mV, hostBlock, built, HostHeader::WrittenByFramework) == HandOverStatus::Done ? 0 : -1;

  ErrorBox(u"EDITDATA size mismatch",
           u"Fusion provided an EDITDATA of %zu bytes, Props sizeBytes is %zu, but GetEDITDATASizeFromJSON calculation "
           u"was %hu bytes expected.\nThis is a Kestrune bug!",
           static_cast<size_t>(hostSize), sizeBytes, static_cast<unsigned>(GetEDITDATASizeFromProperties(properties)));
  const HandOverStatus handed = HandOverBlock(mV, hostBlock, built, HostHeader::WrittenByFramework);
  if (handed == HandOverStatus::ResizeRefused)
    ErrorBox(u"Initialisation failure", u"Initialising extension failed: error %d.", kInitialisationErrorResize);
  return handed == HandOverStatus::Done ? 0 : -1;
}

int CreateObjectData(Host::mV* mV, void* editData, PropertyReader* userConverter) {
  return CreateObjectDataFromProperties(CurrentLanguage()["Properties"], mV, editData, userConverter);
}

}  // namespace Kestrune::Properties
