// Placeholder bodies so that the grid's entry points link until the real visibility pass, the
// visibility flags table and the property-set editing land from their own branch; this file is
// deleted then. Nothing is tested through these bodies.
#include "core/framework_state.h"
#include "core/json_reader.h"
#include "properties/property_set_editing.h"
#include "properties/stored_block.h"
#include "properties/visibility.h"
#include "properties/visibility_flags.h"

#include <map>
#include <vector>

namespace Kestrune::Properties {
namespace {

std::map<uint32_t, std::vector<uint8_t>>& FlagTable() {
  static std::map<uint32_t, std::vector<uint8_t>> table;
  return table;
}

uint8_t* SlotOf(uint8_t* block) {
  if (block == nullptr) return nullptr;
  const StoredBlockView view(block, ReadU32(block + Layout::kSizeWord));
  if (view.version() != BlockVersion::V2) return nullptr;
  return block + kSmartHeaderOffset + Layout::kVisibilitySlot;
}

}  // namespace

int32_t EvaluateCondition(const uint8_t*, size_t, const char*) {
  return 1;
}

void RefreshVisibility(Host::mV*, uint8_t*, int32_t) {}

uint8_t* VisibilityFlags(uint8_t* block, bool create) {
  uint8_t* slot = SlotOf(block);
  if (slot == nullptr) return nullptr;
  auto found = FlagTable().find(ReadU32(slot));
  if (found != FlagTable().end()) return found->second.data();
  if (!create || SDK == nullptr) return nullptr;
  static uint32_t nextKey = 0;
  const uint32_t key = ++nextKey;
  const size_t count = SDK->language ? (*SDK->language)["Properties"].length() : 0;
  std::vector<uint8_t>& flags = FlagTable()[key];
  flags.assign(count + 1, 1);
  WriteU32(slot, key);
  return flags.data();
}

size_t VisibilityFlagCount(const uint8_t* block) {
  uint8_t* slot = SlotOf(const_cast<uint8_t*>(block));
  if (slot == nullptr) return 0;
  auto found = FlagTable().find(ReadU32(slot));
  return found != FlagTable().end() ? found->second.size() - 1 : 0;
}

void ReleaseVisibilityFlags(uint8_t* block) {
  uint8_t* slot = SlotOf(block);
  if (slot == nullptr) return;
  FlagTable().erase(ReadU32(slot));
  WriteU32(slot, 0);
}

uint32_t PropertySetButton(Host::mV*, uint8_t*&, size_t) {
  return 0;
}

void SelectSetEntry(Host::mV*, uint8_t*, size_t, uint16_t) {}

}  // namespace Kestrune::Properties
