// Handing a block to the host: the one place that writes the host's block, that decides between
// rewriting it in place and asking the host to resize it, that knows which bytes of the block
// are the host's, and that refuses a block the host cannot keep. Blocks are written by
// BuildStoredBlock alone; this routine only places them.
//
// A change of one record's value is placed by HandOverValueChange, which writes only the bytes
// that change instead of the whole block, and so relies on what the host's resize keeps: the
// block's bytes up to the smaller of the old and the new size, as the set buttons do.
//
// The host header (bytes 0-19: size words, version, identifier, private-data word) belongs to
// the host once the block exists: a resize writes its size words, and nothing of ours may
// overwrite them. Only a new object's block, which the host allocated empty, gets the header
// words the framework built (the caller copies the host's identifier word into them first), and
// a block the host keeps unchanged gets this build's version word and nothing else.
#pragma once

#include "host/host_interface.h"
#include "properties/block/host_block.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kestrune::Properties {

enum class HostHeader : uint8_t {
  WrittenByFramework,  // a new object's block: the whole built block, header words included
  KeptAsTheHostWrote,  // any later change: bytes 0-19 stay as the host wrote them
  VersionWordOnly,     // a block the host keeps unchanged: only `built`'s version word is written,
                       // in place, whatever the sizes (nothing else of `built` is read)
};

enum class HandOverStatus : uint8_t {
  Done,           // `block` holds the built bytes (perhaps at a new address)
  TooLarge,       // the block would reach the host's limit; a box was shown, nothing changed
  ResizeRefused,  // the host answered the resize with null; nothing changed, no box (the caller's)
  Unreadable,     // (HandOverValueChange) no version-2 block whose records all fit; nothing changed
};

// True when a block of `size` bytes stays below the host's limit; otherwise shows the "EDITDATA
// too large!" box naming the size and answers false.
bool BlockSizeFitsHost(size_t size);

// Writes `built` (a complete block: host header, smart-property header, bits, records) into
// the host's `block`: in place when the host's size equals its size, else through the host's
// resize request, after which `block` is the resized block with the size asked for. With
// VersionWordOnly, writes the version word alone, in place; ResizeRefused (nothing written) when
// either block is shorter than the host header.
HandOverStatus HandOverBlock(Host::mV* mV, HostBlock& block, const std::vector<uint8_t>& built, HostHeader header);

// The value of record `position` of the host's `block` (readable to its size word) replaced by `valueSize` bytes at `value`, the host header kept: the host's block ends up
// holding what HandOverBlock places for BuildStoredBlock of the block's model (read to every
// readable byte) with that one value changed, but only the changed record, what follows it and
// the header words derived from the size are written. Unreadable when the block is no readable
// version-2 block, one of its counted records does not fit, or `position` is not among them.
// TooLarge and ResizeRefused as for HandOverBlock. May throw std::bad_alloc before anything is
// changed.
HandOverStatus HandOverValueChange(Host::mV* mV, HostBlock& block, size_t position, const uint8_t* value,
                                   size_t valueSize);

}  // namespace Kestrune::Properties
