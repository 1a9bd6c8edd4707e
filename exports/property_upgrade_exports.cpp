// UpdateEditStructure: the host hands over an object's stored edit data of another version when
// a project is opened, and takes the block that comes back in its place (null: keep the old).
#include "exports/exports.h"

#include "core/framework_state.h"
#include "core/host_boundary.h"
#include "properties/descriptor/property_context.h"
#include "properties/upgrade/upgrade_engine.h"
#include "xml_object/legacy_prop_reader.h"

void* KESTRUNE_HOSTCALL UpdateEditStructure(mV* mV, void* oldEditData) {
  using namespace Kestrune;
  // A fault keeps the old data (null), as a failed upgrade does; it is logged, not boxed.
  return GuardHostCallQuietly(u"UpdateEditStructure", static_cast<void*>(nullptr), [&]() -> void* {
    if (!SDK || !SDK->propertyContext || !oldEditData) return nullptr;
    Properties::UpgradeInputs inputs = Properties::UpgradeInputsFor(*SDK->propertyContext, mV, oldEditData);
    inputs.userConverter = GetUserConverter();
    inputs.upgradeExtraEditData = UpgradeExtraEditData;
    return Properties::UpgradeEditDataToGlobalMemory(inputs);
  });
}
