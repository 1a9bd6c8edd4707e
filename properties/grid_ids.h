// The one mapping from a host grid id to a descriptor property: id 0x80000 + i names JSON index i
// of "Properties". Every grid entry point goes through it, so that an id the grid should not act
// on (the host's own ids, ids past "Properties", the id of an entry left out of the list at
// start-up) never reaches a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Kestrune {
namespace Json {
class Value;
}

namespace Properties {

// The JSON index host id `id` names; none for ids below 0x80000, ids at or beyond 0x80000 + the
// length of "Properties", any id while no state is published or "Properties" is not an array,
// and the ids of entries the property list left out.
std::optional<size_t> GridJsonIndex(uint32_t id);

// The current language block's "Properties" (the none value before a state is published; no box).
const Json::Value& GridProperties();

// The type id the descriptor gives property `jsonIndex` (its exact "Type" name); -1 when none.
int DescriptorTypeId(size_t jsonIndex);

// The descriptor "Title" of property `jsonIndex` in UTF-16 (empty when it has none).
std::u16string DescriptorTitle(size_t jsonIndex);

}  // namespace Properties
}  // namespace Kestrune
