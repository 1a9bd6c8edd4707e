// Fuzz target for what quillet-host reads of a stored block it did not make (an old block opened
// with `upgrade`, or whatever the library left): the `properties` printer over any bytes, handed
// over in a buffer of exactly their size so that any read past them is caught.
#include "hostsim/editor/stored_block_printer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> block(data, data + size);
  (void)HostSim::PrintStoredBlock(block.data(), block.size());
  return 0;
}
