// The `properties` statement's view of the object's stored block: a header line, then one
// line per record of a version-2 block (JSON index, title, type, value, a set checkbox).
// The block is the library's output and, after `upgrade`, an outside file's bytes: every read
// goes through the bounded walks of properties/block/stored_block.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace HostSim {

std::string PrintStoredBlock(const uint8_t* block, size_t size);

}  // namespace HostSim
