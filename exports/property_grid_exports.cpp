// The editor's property grid: the entry points through which the host fills its grid, reads
// and writes values and checkboxes, reports button clicks, duplicates an object and enumerates
// the fonts and images an object uses.
//
// Every id goes through GridJsonIndex first: the host's own ids, ids past "Properties" and ids
// of entries left out of the list are ignored (answer 0, false, null or nothing). No exception
// leaves an entry point. A block is only written where the stored-block view found a readable
// version-2 header, and only inside its records.
#include "exports/exports.h"

#include "core/framework_state.h"
#include "core/host_boundary.h"
#include "host/edit_time_requests.h"
#include "properties/change_property_value.h"
#include "properties/edit_data.h"
#include "properties/element_enumeration.h"
#include "properties/grid_ids.h"
#include "properties/property_button.h"
#include "properties/property_checkbox.h"
#include "properties/property_grid_values.h"
#include "properties/set_name_table.h"
#include "properties/stored_block.h"
#include "properties/visibility.h"
#include "properties/visibility_flags.h"
#include "services/messages.h"

#include <cstring>
#include <vector>

using namespace Kestrune;
using namespace Kestrune::Properties;

namespace {

uint8_t* BlockOf(EDITDATA* edPtr) {
  return reinterpret_cast<uint8_t*>(edPtr);
}

size_t ReadableSize(const uint8_t* block) {
  return block != nullptr ? ReadU32(block + Layout::kSizeWord) : 0;
}

// The stored version must be this build's: older blocks should have been converted by
// UpdateEditStructure, newer ones belong to a newer extension. Shows why when it is not.
bool StoredVersionMatches(const uint8_t* block) {
  if (block == nullptr || ReadableSize(block) < kSmartHeaderOffset) return false;
  const uint32_t stored = ReadU32(block + Layout::kExtVersion);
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
  if (ReadU32(block + Layout::kPrivateDataWord) == 0) {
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
bool DeleteButtonUsable(const uint8_t* block, size_t jsonIndex, bool& isDeleteButton) {
  isDeleteButton = false;
  for (const PropertySetDescriptor& set : SDK->properties.sets) {
    if (set.deleteButton != jsonIndex) continue;
    isDeleteButton = true;
    const StoredBlockView view(block, ReadableSize(block));
    const RecordLookup nameList = Internal_DataAt(GridProperties(), view, set.entryList, true, WalkForm::Editing);
    PropSetView entries;
    return nameList.status == LookupStatus::Found && ReadPropSet(nameList.search.record, entries) &&
           entries.entryCount > 1;
  }
  return true;
}

}  // namespace

int KESTRUNE_HOSTCALL GetProperties(mV* mV, EDITDATA* edPtr, int) {
  return GuardHostCall(u"GetProperties", 1, [&] {
    uint8_t* block = BlockOf(edPtr);
    if (SDK == nullptr) ErrorBox(u"Property error", u"Call to DLL_GetProperties without valid EdittimeProperties.");
    const StoredBlockView view(block, ReadableSize(block));
    if (view.version() != BlockVersion::V2) {
      ErrorBox(u"Kestrune property error", u"Kestrune smart properties were not created correctly.");
    } else if (uint8_t* flags = VisibilityFlags(block, true)) {
      std::memset(flags, 1, VisibilityFlagCount(block));
    }
    if (SDK != nullptr && mV != nullptr && mV->request != nullptr)
      mV->request(mV, Host::kRequestInsertProperties, block, reinterpret_cast<HostWord>(SDK->properties.list.data()), 1,
                  1);
    RefreshVisibility(mV, block, -1);
    return 1;
  });
}

void KESTRUNE_HOSTCALL ReleaseProperties(mV*, EDITDATA*, int) {}

void* KESTRUNE_HOSTCALL GetPropCreateParam(mV*, EDITDATA* edPtr, uint32_t id) {
  return GuardHostCall(u"GetPropCreateParam", static_cast<void*>(nullptr), [&]() -> void* {
    const std::optional<size_t> jsonIndex = GridJsonIndex(id);
    return jsonIndex ? BuildSetNameTable(BlockOf(edPtr), *jsonIndex) : nullptr;
  });
}

void KESTRUNE_HOSTCALL ReleasePropCreateParam(mV*, EDITDATA*, uint32_t id, void* param) {
  GuardHostCall(u"ReleasePropCreateParam", [&] {
    const std::optional<size_t> jsonIndex = GridJsonIndex(id);
    if (jsonIndex && SDK->properties.SetOfNameList(*jsonIndex) != nullptr) FreeSetNameTable(param);
  });
}

Kestrune::Host::PropValue* KESTRUNE_HOSTCALL GetPropValue(mV*, EDITDATA* edPtr, uint32_t id) {
  return GuardHostCall(u"GetPropValue", static_cast<Host::PropValue*>(nullptr), [&]() -> Host::PropValue* {
    const std::optional<size_t> jsonIndex = GridJsonIndex(id);
    if (!jsonIndex || !StoredVersionMatches(BlockOf(edPtr))) return nullptr;
    return GetProperty(BlockOf(edPtr), *jsonIndex);
  });
}

void KESTRUNE_HOSTCALL SetPropValue(mV* mV, EDITDATA* edPtr, uint32_t id, Kestrune::Host::PropValue* value) {
  GuardHostCall(u"SetPropValue", [&] {
    const std::optional<size_t> jsonIndex = GridJsonIndex(id);
    if (!jsonIndex || value == nullptr) return;
    uint8_t* block = BlockOf(edPtr);
    std::vector<uint8_t> bytes;
    if (RecordBytesOfHostValue(value, *jsonIndex, bytes))
      ChangePropertyValue(mV, block, *jsonIndex, bytes.data(), bytes.size());
    RefreshVisibility(mV, block, static_cast<int32_t>(*jsonIndex));
  });
}

int KESTRUNE_HOSTCALL GetPropCheck(mV*, EDITDATA* edPtr, uint32_t id) {
  return GuardHostCall(u"GetPropCheck", 0, [&] {
    const std::optional<size_t> jsonIndex = GridJsonIndex(id);
    return jsonIndex && ReadPropertyCheckbox(BlockOf(edPtr), *jsonIndex) ? 1 : 0;
  });
}

void KESTRUNE_HOSTCALL SetPropCheck(mV* mV, EDITDATA* edPtr, uint32_t id, int checked) {
  GuardHostCall(u"SetPropCheck", [&] {
    const std::optional<size_t> jsonIndex = GridJsonIndex(id);
    if (!jsonIndex) return;
    if (WritePropertyCheckbox(BlockOf(edPtr), *jsonIndex, checked != 0))
      RefreshVisibility(mV, BlockOf(edPtr), static_cast<int32_t>(*jsonIndex));
  });
}

int KESTRUNE_HOSTCALL IsPropEnabled(mV*, EDITDATA* edPtr, uint32_t id) {
  return GuardHostCall(u"IsPropEnabled", 0, [&] {
    const std::optional<size_t> jsonIndex = GridJsonIndex(id);
    const uint8_t* block = BlockOf(edPtr);
    if (!jsonIndex || ReadableSize(block) < kSmartHeaderOffset + 4) return 0;
    if (ReadU32(block + kSmartHeaderOffset + Layout::kVersionTag) == 0) return 0;
    const int32_t enabled = EvaluateCondition(block, *jsonIndex, "EnableIf");
    if (enabled == -1) return 1;
    if (enabled == 0) return 0;
    bool isDeleteButton;
    const bool usable = DeleteButtonUsable(block, *jsonIndex, isDeleteButton);
    return !isDeleteButton || usable ? 1 : 0;
  });
}

int KESTRUNE_HOSTCALL EditProp(mV* mV, EDITDATA* edPtr, uint32_t id) {
  return GuardHostCall(u"EditProp", 0, [&] {
    const std::optional<size_t> jsonIndex = GridJsonIndex(id);
    if (!jsonIndex) return 0;
    uint8_t* block = BlockOf(edPtr);
    return static_cast<int>(PressPropertyButton(mV, block, *jsonIndex));
  });
}

void KESTRUNE_HOSTCALL DuplicateObject(mV*, ObjectInfo*, EDITDATA* edPtr) {
  GuardHostCall(u"DuplicateObject", [&] {
    uint8_t* block = BlockOf(edPtr);
    const StoredBlockView view(block, ReadableSize(block));
    if (view.version() != BlockVersion::V2) {
      ErrorBox(u"Kestrune property error", u"Kestrune smart properties were not created correctly.");
      return;
    }
    // The copy's slot still names the source's flags, which the source keeps and frees itself.
    WriteU32(block + kSmartHeaderOffset + Layout::kVisibilitySlot, 0);
  });
}

int KESTRUNE_HOSTCALL EnumElts(mV*, EDITDATA* edPtr, EnumEltRoutine enumProc, EnumEltRoutine undoProc, HostWord lp1,
                               HostWord lp2) {
  return GuardHostCall(u"EnumElts", 0, [&] { return EnumerateElements(BlockOf(edPtr), enumProc, undoProc, lp1, lp2); });
}
