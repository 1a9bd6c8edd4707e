// Fuzz target for the one printer of stored blocks, which reads blocks it did not make (the
// `quillet edit-data show` tool's files, the simulator's old blocks): both forms over any bytes,
// handed over in a buffer of exactly their size so that any read past them is caught. The first
// byte chooses the form and whether a descriptor's hashes are compared.
#include "properties/descriptor/stored_block_printer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t form = data[0];
  const std::vector<uint8_t> block(data + 1, data + size);
  const Kestrune::Properties::PropertyHashes hashes;
  Kestrune::Properties::BlockPrintOptions options;
  options.details = (form & 1) != 0;
  options.descriptor = (form & 2) != 0 ? &hashes : nullptr;
  (void)Kestrune::Properties::PrintStoredBlock(block.data(), block.size(), options);
  return 0;
}
