// A host descriptor that plays the editor's property grid for the unit tests: it records every
// grid request (with the host ids of the list entries handed over from an address up to the
// next all-zero entry), and answers resize requests by moving the block into fresh storage of
// the new size and freeing the old one, so a stale block address trips AddressSanitizer.
#pragma once

#include "host/host_interface.h"
#include "properties/block/host_block.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QuilletTest {

struct GridRequest {
  int number;
  Kestrune::Host::HostWord a, b, c;
  std::vector<uint32_t> ids;  // requests 1 and 3: ids of the entries handed over
};

class FakeGrid {
 public:
  FakeGrid();
  FakeGrid(const FakeGrid&) = delete;
  FakeGrid& operator=(const FakeGrid&) = delete;

  Kestrune::Host::mV* mV() { return &descriptor_.mV; }
  // Takes `bytes` as the object's block; answers its address.
  uint8_t* Adopt(const std::vector<uint8_t>& bytes);
  uint8_t* block() { return block_->data(); }
  size_t size() const { return block_->size(); }
  // The block with the size the host gave it, as the grid's routines take it.
  Kestrune::Properties::HostBlock hostBlock() { return {block(), size()}; }

  std::vector<GridRequest> requests;
  bool refuseResize = false;

 private:
  static Kestrune::Host::HostWord KESTRUNE_HOSTCALL Request(Kestrune::Host::mV* self, int number, void* editData,
                                                            Kestrune::Host::HostWord a, Kestrune::Host::HostWord b,
                                                            Kestrune::Host::HostWord c);
  struct Descriptor {
    Kestrune::Host::mV mV;  // first, so the routine finds its grid from the descriptor
    FakeGrid* grid;
  } descriptor_{};
  std::unique_ptr<std::vector<uint8_t>> block_;
};

}  // namespace QuilletTest
