// The host's edit data as a routine below the entry points receives it: the block's address and
// the size the host gave it. The size is the host's size word, read once where the host hands the
// block over (an entry point, a resize answered by the host); every read and write below stays
// within it, so a block whose records claim more than the host gave is read only as far as the
// host's bytes go.
#pragma once

#include "properties/block/stored_block.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune::Properties {

struct HostBlock {
  uint8_t* bytes = nullptr;
  size_t size = 0;  // bytes the host gave; 0 without a block

  // The block at `editData`, sized by its size word (the host keeps the word true); an empty
  // block for null.
  static HostBlock OfEditData(void* editData) noexcept {
    HostBlock block;
    block.bytes = static_cast<uint8_t*>(editData);
    block.size = block.bytes != nullptr ? ReadU32(block.bytes + Layout::kSizeWord) : 0;
    return block;
  }
  // The stored-block view over exactly the host's bytes.
  StoredBlockView View() const noexcept { return StoredBlockView(bytes, size); }
};

}  // namespace Kestrune::Properties
