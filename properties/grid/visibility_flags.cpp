// The visibility flags table. Keys count up from 1 and are never handed out twice in a process,
// so a key that outlived its flags (a copied or stored slot) finds nothing rather than another
// object's flags. Only the editor's thread comes here, so the table needs no lock.
#include "properties/grid/visibility_flags.h"

#include "core/json_reader.h"
#include "properties/block/stored_block.h"

#include <map>
#include <vector>

namespace Kestrune::Properties {
namespace {

std::map<uint32_t, std::vector<uint8_t>>& Table() {
  static std::map<uint32_t, std::vector<uint8_t>> table;
  return table;
}

uint32_t lastKey = 0;

constexpr size_t kSlotOffset = kSmartHeaderOffset + Layout::kVisibilitySlot;

// The block's slot, or null when the block is not a readable version-2 block.
uint8_t* SlotOf(const HostBlock& block) {
  if (block.bytes == nullptr) return nullptr;
  const StoredBlockView view(block.bytes, block.size);
  if (view.version() != BlockVersion::V2) return nullptr;
  return block.bytes + kSlotOffset;
}

}  // namespace

uint8_t* VisibilityFlags(const HostBlock& block, bool create, size_t propertyCount) {
  uint8_t* slot = SlotOf(block);
  if (slot == nullptr) return nullptr;
  auto& table = Table();
  const auto found = table.find(ReadU32(slot));
  if (found != table.end()) return found->second.data();
  if (!create || lastKey == UINT32_MAX) return nullptr;
  // A slot holding an unknown key (stale or stored) is simply given a fresh one.
  const uint32_t key = ++lastKey;
  std::vector<uint8_t>& flags = table[key];
  flags.reserve(propertyCount + 1);  // so that data() is not null for a descriptor without properties
  flags.assign(propertyCount, 1);
  WriteU32(slot, key);
  return flags.data();
}

size_t VisibilityFlagCount(const HostBlock& block) {
  uint8_t* slot = SlotOf(block);
  if (slot == nullptr) return 0;
  const auto found = Table().find(ReadU32(slot));
  return found != Table().end() ? found->second.size() : 0;
}

void ReleaseVisibilityFlags(const HostBlock& block) {
  uint8_t* slot = SlotOf(block);
  if (slot == nullptr) return;
  Table().erase(ReadU32(slot));
  WriteU32(slot, 0);
}

}  // namespace Kestrune::Properties
