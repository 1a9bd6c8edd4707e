// The property data of the framework state: what start-up read from the descriptor's
// "Properties" and "PropertySets" for the host's grid and the stored blocks. Plain data; the
// edit-time properties build it and read it through the context they are handed.
#pragma once

#include "host/property_entry.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Kestrune {

// One accepted property set of the descriptor's "PropertySets": JSON indices of its items.
struct PropertySetDescriptor {
  std::string name;  // "SetName", UTF-8
  uint16_t addButton = 0;
  uint16_t deleteButton = 0;
  uint16_t entryName = 0;
  uint16_t entryList = 0;
  uint16_t startItem = 0;
  uint16_t endItem = 0;
};

// The property data of the edit-time properties (list, hashes, sets), filled at start-up.
struct PropertyData {
  uint32_t propertyListHash = 0x811C9DC5;
  uint32_t typeListHash = 0x811C9DC5;
  // The host grid's list: accepted entries in descriptor order, then one all-zero entry.
  std::vector<Host::PropertyEntry> list;
  // What the list's texts and create parameters point into; deques keep element addresses.
  std::deque<std::u16string> texts;
  std::deque<std::vector<int32_t>> numberParams;
  std::deque<std::vector<const char16_t*>> itemTables;
  // Per JSON index of "Properties": the position of its entry in `list`, -1 when the entry was
  // left out. A host id is 0x80000 + the JSON index, so a left-out entry never shifts the ids of
  // later ones; requests that hand the host an address inside `list` go through this table.
  std::vector<int32_t> listPosition;
  // The accepted property sets, in descriptor order.
  std::vector<PropertySetDescriptor> sets;

  // The entry of JSON index `jsonIndex` in `list`; null when it was left out or is out of range.
  const Host::PropertyEntry* EntryOf(size_t jsonIndex) const {
    if (jsonIndex >= listPosition.size() || listPosition[jsonIndex] < 0) return nullptr;
    return &list[static_cast<size_t>(listPosition[jsonIndex])];
  }
  Host::PropertyEntry* EntryOf(size_t jsonIndex) {
    return const_cast<Host::PropertyEntry*>(static_cast<const PropertyData*>(this)->EntryOf(jsonIndex));
  }

  // The set whose name list is the property at `jsonIndex`; null when none is.
  const PropertySetDescriptor* SetOfNameList(size_t jsonIndex) const {
    for (const PropertySetDescriptor& set : sets)
      if (set.entryList == jsonIndex) return &set;
    return nullptr;
  }
};

}  // namespace Kestrune
