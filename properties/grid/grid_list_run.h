// Handing a run of properties to the host's grid. The grid inserts or removes the list entries
// from a given address up to the next all-zero entry, so a run is delimited by zeroing, for the
// duration of the requests, the list entry that follows the run's last entry.
//
// Runs are given by JSON index. A property left out of the list has no entry: it is skipped,
// and the entry after a run is that of the next listed property (or the list's own all-zero
// end), so no other property's entry is ever handed over or changed.
#pragma once

#include "core/property_data.h"
#include "host/host_interface.h"
#include "host/host_numbers.h"
#include "host/property_entry.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune::Properties {

// The host id of the property at a JSON index.
inline uint32_t HostIdOf(size_t jsonIndex) {
  return Host::kFirstPropertyId + static_cast<uint32_t>(jsonIndex);
}

// Ends `properties.list` after the entry of the last listed property of first..last while it
// lives, and puts the entry back when it goes.
class TemporaryListEnd {
 public:
  TemporaryListEnd(PropertyData& properties, size_t first, size_t last);
  ~TemporaryListEnd();
  TemporaryListEnd(const TemporaryListEnd&) = delete;
  TemporaryListEnd& operator=(const TemporaryListEnd&) = delete;

  // The entry of the first listed property of the run; null when the list holds none of them.
  Host::PropertyEntry* firstEntry() const { return first_; }
  // The host id the run is inserted after: the property before its first listed one, passing
  // over properties left out of the list, which the grid never holds (before the first:
  // Host::kFolderEndId, which names no one entry).
  uint32_t InsertAfterId(const PropertyData& properties) const;

 private:
  Host::PropertyEntry* first_ = nullptr;
  size_t firstIndex_ = 0;
  Host::PropertyEntry* end_ = nullptr;  // the zeroed entry; null when nothing was zeroed
  Host::PropertyEntry saved_{};
};

}  // namespace Kestrune::Properties
