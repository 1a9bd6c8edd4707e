// A new object's stored block: the upgrade engine run without old data, so that a new object
// and an upgraded one are built by the same code, written over the host's freshly allocated
// block.
#include "core/json_reader.h"
#include "host/host_interface.h"
#include "host/host_interface.h"
#include "properties/block/block_handover.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_context.h"
#include "properties/descriptor/property_types.h"
#include "properties/upgrade/upgrade_engine.h"
#include "services/messages.h"

#include <cstdint>

namespace Kestrune::Properties {
namespace {

constexpr int kInitialisationErrorResize = 12;

UpgradeInputs NewBlockInputs(const PropertyContext& context, Host::mV* mV, PropertyReader* userConverter) {
  UpgradeInputs inputs = UpgradeInputsFor(context, mV, nullptr);
  inputs.userConverter = userConverter;
  return inputs;
}

}  // namespace

BuiltBlock BuildDefaultBlock(const PropertyContext& context, uint32_t identifier) {
  UpgradeInputs inputs = NewBlockInputs(context, nullptr, nullptr);
  inputs.measureOnly = true;
  UpgradeOutcome outcome = UpgradeEditData(inputs);
  BuiltBlock built;
  if (!outcome.built) {
    built.status = BuildStatus::TooManyRecords;
    return built;
  }
  outcome.model.identifier = identifier;
  return BuildStoredBlock(outcome.model);
}

int CreateObjectData(const PropertyContext& context, Host::mV* mV, HostBlock hostBlock, PropertyReader* userConverter) {
  if (hostBlock.bytes == nullptr) return -1;
  UpgradeOutcome outcome = UpgradeEditData(NewBlockInputs(context, mV, userConverter));
  if (!outcome.built) return -1;
  // The host's identifier of the object's data stays (a block too short to hold one has none,
  // and is resized below).
  outcome.model.identifier =
      hostBlock.size >= Layout::kHostHeaderSize ? ReadU32(hostBlock.bytes + Layout::kIdentifierWord) : 0;
  const std::vector<uint8_t> built = BuildStoredBlock(outcome.model).bytes;

  const size_t sizeBytes = built.size();
  const size_t hostSize = hostBlock.size;
  if (hostSize == sizeBytes)
    return HandOverBlock(mV, hostBlock, built, HostHeader::WrittenByFramework) == HandOverStatus::Done ? 0 : -1;

  ErrorBox(u"EDITDATA size mismatch",
           u"Fusion provided an EDITDATA of %zu bytes, Props sizeBytes is %zu, but GetEDITDATASizeFromJSON calculation "
           u"was %hu bytes expected.\nThis is a Kestrune bug!",
           hostSize, sizeBytes, static_cast<unsigned>(GetEDITDATASizeFromJSON(context)));
  const HandOverStatus handed = HandOverBlock(mV, hostBlock, built, HostHeader::WrittenByFramework);
  if (handed == HandOverStatus::ResizeRefused)
    ErrorBox(u"Initialisation failure", u"Initialising extension failed: error %d.", kInitialisationErrorResize);
  return handed == HandOverStatus::Done ? 0 : -1;
}

}  // namespace Kestrune::Properties
