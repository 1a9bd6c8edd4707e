/*
 * Zeroes the list entry after a run while a `TemporaryListEnd` lives, and puts it back in the
 * destructor. Indexes whose `EntryOf` is null are passed over, both when finding the run's first
 * listed entry and when finding the next listed entry after the run.
 */
#include "properties/grid/grid_list_run.h"

namespace Kestrune::Properties {

TemporaryListEnd::TemporaryListEnd(PropertyData& properties, size_t first, size_t last) {
  const size_t count = properties.listPosition.size();
  for (size_t j = first; j <= last && j < count && first_ == nullptr; ++j) {
    first_ = properties.EntryOf(j);
    firstIndex_ = j;
  }
  if (first_ == nullptr) return;
  for (size_t j = last + 1; j < count && end_ == nullptr; ++j) end_ = properties.EntryOf(j);
  // No listed property after the run: the list's own all-zero end already ends it.
  if (end_ == nullptr) return;
  saved_ = *end_;
  *end_ = Host::PropertyEntry{};
}

uint32_t TemporaryListEnd::InsertAfterId(const PropertyData& properties) const {
  // The loop counts down from `firstIndex_ - 1`. The `j-- > 0` test ends it after index 0 without
  // wrapping, so a first index of 0 falls straight through.
  for (size_t j = firstIndex_; j-- > 0;)
    if (properties.EntryOf(j) != nullptr) return HostIdOf(j);
  return Host::kFolderEndId;
}

TemporaryListEnd::~TemporaryListEnd() {
  if (end_ != nullptr) *end_ = saved_;
}

}  // namespace Kestrune::Properties
