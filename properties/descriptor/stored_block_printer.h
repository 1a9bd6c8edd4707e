// The one printer of stored blocks: a block as the product's view reads it (StoredBlockView and
// ReadStoredValue), in lines for people. The host simulator's `properties` statement prints the
// short form; the `quillet edit-data show` tool adds the details an extension author looks for.
//
// Short form: a header line, then one line per record of a version-2 block:
//   block: 65 bytes, version 0x102, smart properties version 2, 1 records
//   #0 XML (Editbox String Multiline): "<a/>" [x]
// What the view cannot read ends the print where it is met, said in the header line ("shorter
// than its host header", "smart properties at N, outside the block", "no readable smart
// properties at N") or in a record line ("record N does not fit the block"). Records of a
// version-1 block are not listed: the view walks version 2 only, and only the upgrade reads
// version 1.
//
// Details add, after the header line, the host header's words and the smart header's hashes
// (as the descriptor computes them) and sizeBytes, whether those hashes are a given descriptor's,
// and a "problem: " line for each fault the short form passes over: a size word or sizeBytes that
// disagrees with the block, a value that does not fit its type.
//
// Pure: the C++ standard library, the layout of stored_block.h, the type table and the stored
// value reading (the host simulator compiles this file into itself). The block is outside input:
// nothing is read past `size` bytes.
#pragma once

#include "properties/descriptor/property_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestrune::Properties {

struct BlockPrintOptions {
  bool details = false;
  // With details: the descriptor the block is compared with; null compares with none.
  const PropertyHashes* descriptor = nullptr;
};

struct PrintedBlock {
  std::string text;  // the lines, each ending in a line feed
  int problems = 0;  // faults found: what ended the print, and with details each "problem: " line
};

// Prints the `size` bytes at `block` (null with size 0 is an empty block).
PrintedBlock PrintStoredBlock(const uint8_t* block, size_t size, const BlockPrintOptions& options = {});

}  // namespace Kestrune::Properties
