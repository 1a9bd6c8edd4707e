// Handing the host every font and image identifier a stored block holds, so the host can keep
// (or renumber) the fonts and images the object uses.
//
// A block handed in here is the host's edit data with the size the host gave it (HostBlock);
// nothing past that size is read.
#pragma once

#include "host/host_interface.h"
#include "properties/block/host_block.h"

#include <cstdint>

namespace Kestrune::Properties {

// The host's enumeration and undo routines: (address of a 16-bit identifier inside the block,
// kind 1 font / 0 image, the two host values); 0 is success.
using ElementRoutine = int(KESTRUNE_HOSTCALL*)(uint16_t* identifier, int kind, Host::HostWord lp1, Host::HostWord lp2);
constexpr int kElementImage = 0;
constexpr int kElementFont = 1;

// Calls `enumerate` for each font record's identifier and each stored image identifier, in
// stored order. The first answer r other than 0 is reported ("EnumElts" box); the entries
// enumerated before it are handed to `undo`, last first, and r is answered. 0 otherwise, and
// (after a box) for a block that is no readable version-2 block.
int EnumerateElements(const HostBlock& block, ElementRoutine enumerate, ElementRoutine undo, Host::HostWord lp1,
                      Host::HostWord lp2);

}  // namespace Kestrune::Properties
