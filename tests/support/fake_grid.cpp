/*
 * Stands in for the editor's property grid: the constructor points the descriptor's request slot
 * at the static Request and stores this object beside it, so the routine can get back to its grid
 * from the descriptor pointer alone. Request logs each call and gives a real answer only to
 * request 5, the resize. For that it returns the address of a new block, or 0 when resizing is
 * refused or the edit data is not the current block.
 */
#include "support/fake_grid.h"

#include "host/property_entry.h"
#include "properties/block/stored_block.h"

#include <algorithm>
#include <cstring>

namespace QuilletTest {

using Kestrune::Host::HostWord;

FakeGrid::FakeGrid() {
  descriptor_.mV.request = &FakeGrid::Request;
  descriptor_.grid = this;
  block_ = std::make_unique<std::vector<uint8_t>>();
}

uint8_t* FakeGrid::Adopt(const std::vector<uint8_t>& bytes) {
  block_ = std::make_unique<std::vector<uint8_t>>(bytes);
  return block_->data();
}

HostWord KESTRUNE_HOSTCALL FakeGrid::Request(Kestrune::Host::mV* self, int number, void* editData, HostWord a,
                                             HostWord b, HostWord c) {
  // The cast is valid only because mV is the first member of Descriptor, so the descriptor's
  // address equals its mV's address.
  FakeGrid& grid = *reinterpret_cast<Descriptor*>(self)->grid;
  GridRequest request{number, a, b, c, {}};
  // Requests 1 and 3 pass in `a` the address of an entry list, which is walked up to the first
  // entry whose id is 0.
  if (number == 1 || number == 3) {
    for (auto* entry = reinterpret_cast<const Kestrune::Host::PropertyEntry*>(a); entry && entry->id != 0; ++entry)
      request.ids.push_back(entry->id);
  }
  grid.requests.push_back(request);
  if (number != 5) return 0;
  // A stale or foreign edit-data address gets 0, just like a refusal.
  if (grid.refuseResize || editData != grid.block_->data()) return 0;
  // Bytes past the old size keep the 0xEE fill, so code that reads grown space before writing it
  // sees a fill that is not zero.
  auto resized = std::make_unique<std::vector<uint8_t>>(static_cast<size_t>(b), 0xEE);
  std::memcpy(resized->data(), grid.block_->data(), std::min(resized->size(), grid.block_->size()));
  // The host keeps its header: the size word, and the largest size the block has had.
  if (resized->size() >= 8) {
    const uint32_t size = static_cast<uint32_t>(resized->size());
    Kestrune::Properties::WriteU32(resized->data(), size);
    // When shrinking from 64 to 32 bytes, word 0 becomes 32 and word 1 keeps 64, the larger of 32
    // and the old value.
    Kestrune::Properties::WriteU32(resized->data() + 4,
                                   std::max(size, Kestrune::Properties::ReadU32(resized->data() + 4)));
  }
  grid.block_ = std::move(resized);
  return reinterpret_cast<HostWord>(grid.block_->data());
}

}  // namespace QuilletTest
