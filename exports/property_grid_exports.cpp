// The editor's property grid: the entry points through which the host fills its grid, reads
// and writes values and checkboxes, reports button clicks, duplicates an object and enumerates
// the fonts and images an object uses.
//
// Every entry point takes the published property context and passes it down; every id goes
// through its GridJsonIndex first: the host's own ids, ids past "Properties" and ids of entries
// left out of the list are ignored (answer 0, false, null or nothing), and so is every id before
// a state is published. No exception
// leaves an entry point. A block is only written where the stored-block view found a readable
// version-2 header, and only inside its records.
#include "exports/exports.h"

#include "core/framework_state.h"
#include "core/host_boundary.h"
#include "host/host_requests.h"
#include "properties/grid/change_property_value.h"
#include "properties/block/edit_data.h"
#include "properties/grid/element_enumeration.h"
#include "properties/grid/property_button.h"
#include "properties/grid/property_checkbox.h"
#include "properties/descriptor/property_context.h"
#include "properties/grid/property_grid_values.h"
#include "properties/grid/set_name_table.h"
#include "properties/block/stored_block.h"
#include "properties/grid/visibility.h"
#include "properties/grid/visibility_flags.h"
#include "services/messages.h"

#include <cstring>
#include <vector>

using namespace Kestrune;
using namespace Kestrune::Properties;

namespace {

// The published property context; null before a state is published.
const PropertyContext* Published() {
  return SDK != nullptr ? SDK->propertyContext.get() : nullptr;
}

// The JSON index host id `id` names, with the context it belongs to; none without a context.
struct GridTarget {
  const PropertyContext* context = nullptr;
  size_t jsonIndex = 0;
  explicit operator bool() const { return context != nullptr; }
};
GridTarget TargetOf(uint32_t id) {
  GridTarget target;
  const PropertyContext* context = Published();
  if (context == nullptr) return target;
  if (const std::optional<size_t> jsonIndex = context->GridJsonIndex(id)) {
    target.context = context;
    target.jsonIndex = *jsonIndex;
  }
  return target;
}

// The host's block with the size the host gave it: the one reading of its size word.
HostBlock BlockOf(EDITDATA* edPtr) {
  return HostBlock::OfEditData(edPtr);
}

// The stored version must be this build's: older blocks should have been converted by
// UpdateEditStructure, newer ones belong to a newer extension. Shows why when it is not.
bool StoredVersionMatches(const HostBlock& block) {
  if (block.bytes == nullptr || block.size < kSmartHeaderOffset) return false;
  const uint32_t stored = ReadU32(block.bytes + Layout::kExtVersion);
  const unsigned long shown = stored & ~0x100u;
  if (stored < kSmartExtVersion) {
    ErrorBox(u"Version upgrade failure",
             u"Extension version mismatch (MFA is %lu, real ext is %i). Fusion should have called "
             u"UpdateEditStructure, but didn't.",
             shown, 2);
    return false;
  }
  if (stored > kSmartExtVersion) {
    ErrorBox(u"Version upgrade failure",
             u"Extension version mismatch (MFA is %lu, real ext is %i). You should update the %s extension "
             u"immediately, WITHOUT saving the MFA first.",
             shown, 2, u"Quillet");
    return false;
  }
  if (ReadU32(block.bytes + Layout::kPrivateDataWord) == 0) {
    ErrorBox(u"No smart properties",
             u"MFA ext version %lu was saved WITHOUT smart properties, but current extension has same version %d WITH "
             u"smart properties.\n\nDid the extension developer upgrade the extension to smart properties without "
             u"incrementing Extension::Version?",
             shown, 2);
    return false;
  }
  return true;
}

// The delete button of a set stays usable only while the set has another entry to show.
bool DeleteButtonUsable(const PropertyContext& context, const HostBlock& block, size_t jsonIndex,
                        bool& isDeleteButton) {
  isDeleteButton = false;
  for (const PropertySetDescriptor& set : context.Sets()) {
    if (set.deleteButton != jsonIndex) continue;
    isDeleteButton = true;
    const StoredBlockView view = block.View();
    const RecordLookup nameList = Internal_DataAt(context, view, set.entryList, true, WalkForm::Editing);
    PropSetView entries;
    return nameList.status == LookupStatus::Found && ReadPropSet(nameList.search.record, entries) &&
           entries.entryCount > 1;
  }
  return true;
}

}  // namespace

int KESTRUNE_HOSTCALL GetProperties(mV* mV, EDITDATA* edPtr, int) {
  return GuardHostCall(u"GetProperties", 1, [&] {
    HostBlock block = BlockOf(edPtr);
    const PropertyContext* context = Published();
    if (context == nullptr)
      ErrorBox(u"Property error", u"Call to DLL_GetProperties without valid EdittimeProperties.");
    const StoredBlockView view = block.View();
    if (view.version() != BlockVersion::V2) {
      ErrorBox(u"Kestrune property error", u"Kestrune smart properties were not created correctly.");
    } else if (uint8_t* flags = VisibilityFlags(block, true, context != nullptr ? context->Count() : 0)) {
      std::memset(flags, 1, VisibilityFlagCount(block));
    }
    // The whole list goes in after id 1, as the host's grid expects it when it opens.
    if (context != nullptr) Host::InsertProperties(mV, block.bytes, context->Data()->list.data(), 1);
    if (context != nullptr) RefreshVisibility(*context, mV, block, -1);
    return 1;
  });
}

void KESTRUNE_HOSTCALL ReleaseProperties(mV*, EDITDATA*, int) {}

void* KESTRUNE_HOSTCALL GetPropCreateParam(mV*, EDITDATA* edPtr, uint32_t id) {
  return GuardHostCall(u"GetPropCreateParam", static_cast<void*>(nullptr), [&]() -> void* {
    const GridTarget target = TargetOf(id);
    return target ? BuildSetNameTable(*target.context, BlockOf(edPtr), target.jsonIndex) : nullptr;
  });
}

void KESTRUNE_HOSTCALL ReleasePropCreateParam(mV*, EDITDATA*, uint32_t id, void* param) {
  GuardHostCall(u"ReleasePropCreateParam", [&] {
    const GridTarget target = TargetOf(id);
    if (target && target.context->SetOfNameList(target.jsonIndex) != nullptr) FreeSetNameTable(param);
  });
}

Kestrune::Host::PropValue* KESTRUNE_HOSTCALL GetPropValue(mV*, EDITDATA* edPtr, uint32_t id) {
  return GuardHostCall(u"GetPropValue", static_cast<Host::PropValue*>(nullptr), [&]() -> Host::PropValue* {
    const GridTarget target = TargetOf(id);
    const HostBlock block = BlockOf(edPtr);
    if (!target || !StoredVersionMatches(block)) return nullptr;
    return GetProperty(*target.context, block, target.jsonIndex);
  });
}

void KESTRUNE_HOSTCALL SetPropValue(mV* mV, EDITDATA* edPtr, uint32_t id, Kestrune::Host::PropValue* value) {
  GuardHostCall(u"SetPropValue", [&] {
    const GridTarget target = TargetOf(id);
    if (!target || value == nullptr) return;
    const PropertyContext& context = *target.context;
    HostBlock block = BlockOf(edPtr);
    std::vector<uint8_t> bytes;
    if (RecordBytesOfHostValue(context, value, target.jsonIndex, bytes))
      ChangePropertyValue(context, mV, block, target.jsonIndex, bytes.data(), bytes.size());
    RefreshVisibility(context, mV, block, static_cast<int32_t>(target.jsonIndex));
  });
}

int KESTRUNE_HOSTCALL GetPropCheck(mV*, EDITDATA* edPtr, uint32_t id) {
  return GuardHostCall(u"GetPropCheck", 0, [&] {
    const GridTarget target = TargetOf(id);
    return target && ReadPropertyCheckbox(BlockOf(edPtr), target.jsonIndex) ? 1 : 0;
  });
}

void KESTRUNE_HOSTCALL SetPropCheck(mV* mV, EDITDATA* edPtr, uint32_t id, int checked) {
  GuardHostCall(u"SetPropCheck", [&] {
    const GridTarget target = TargetOf(id);
    if (!target) return;
    const HostBlock block = BlockOf(edPtr);
    if (WritePropertyCheckbox(block, target.jsonIndex, checked != 0))
      RefreshVisibility(*target.context, mV, block, static_cast<int32_t>(target.jsonIndex));
  });
}

int KESTRUNE_HOSTCALL IsPropEnabled(mV*, EDITDATA* edPtr, uint32_t id) {
  return GuardHostCall(u"IsPropEnabled", 0, [&] {
    const GridTarget target = TargetOf(id);
    const HostBlock block = BlockOf(edPtr);
    if (!target || block.size < kSmartHeaderOffset + 4) return 0;
    if (ReadU32(block.bytes + kSmartHeaderOffset + Layout::kVersionTag) == 0) return 0;
    const int32_t enabled = EvaluateCondition(*target.context, block, target.jsonIndex, "EnableIf");
    if (enabled == -1) return 1;
    if (enabled == 0) return 0;
    bool isDeleteButton;
    const bool usable = DeleteButtonUsable(*target.context, block, target.jsonIndex, isDeleteButton);
    return !isDeleteButton || usable ? 1 : 0;
  });
}

int KESTRUNE_HOSTCALL EditProp(mV* mV, EDITDATA* edPtr, uint32_t id) {
  return GuardHostCall(u"EditProp", 0, [&] {
    const GridTarget target = TargetOf(id);
    if (!target) return 0;
    HostBlock block = BlockOf(edPtr);
    return static_cast<int>(PressPropertyButton(*target.context, mV, block, target.jsonIndex));
  });
}

void KESTRUNE_HOSTCALL DuplicateObject(mV*, ObjectInfo*, EDITDATA* edPtr) {
  GuardHostCall(u"DuplicateObject", [&] {
    HostBlock block = BlockOf(edPtr);
    const StoredBlockView view = block.View();
    if (view.version() != BlockVersion::V2) {
      ErrorBox(u"Kestrune property error", u"Kestrune smart properties were not created correctly.");
      return;
    }
    // The copy's slot still names the source's flags, which the source keeps and frees itself.
    WriteU32(block.bytes + kSmartHeaderOffset + Layout::kVisibilitySlot, 0);
  });
}

int KESTRUNE_HOSTCALL EnumElts(mV*, EDITDATA* edPtr, EnumEltRoutine enumProc, EnumEltRoutine undoProc, HostWord lp1,
                               HostWord lp2) {
  return GuardHostCall(u"EnumElts", 0, [&] { return EnumerateElements(BlockOf(edPtr), enumProc, undoProc, lp1, lp2); });
}
