/*
 * Reads and writes one property's checkbox bit in a stored block, where each record position owns
 * bit position % 8 of checkbox byte position / 8. Reading checks the index against propCount
 * first; version-1 blocks then use the index itself as the position, while version-2 blocks map it
 * through the read-only record walk. Writing accepts only version-2 blocks, maps the index through
 * the editing walk and changes that single bit in place, leaving the block's size alone.
 */
#include "properties/grid/property_checkbox.h"

#include "properties/block/stored_block.h"
#include "services/messages.h"

namespace Kestrune::Properties {
bool ReadPropertyCheckbox(const HostBlock& block, size_t jsonIndex) {
  const StoredBlockView view = block.View();
  if (jsonIndex >= view.propCount()) {
    ReportFatalText(u"Can't read property checkbox for property ID %d, the valid ID range is 0 to %hu.\n",
                    static_cast<int>(jsonIndex), static_cast<unsigned>(view.propCount()));
    return false;
  }
  size_t position = jsonIndex;
  // Only version-2 blocks can hold sets, so only they need the index mapped to a record position.
  if (view.version() == BlockVersion::V2) {
    const RecordSearch search = FindRecordByJsonIndex(view, jsonIndex, WalkForm::ReadOnly);
    if (!search.found) {
      ErrorBox(u"Kestrune property error",
               u"Can't read property checkbox for JSON ID %d, converting JSON ID to real ID failed.",
               static_cast<int>(jsonIndex));
      return false;
    }
    position = search.position;
  }
  return view.CheckboxAt(position);
}

bool WritePropertyCheckbox(const HostBlock& block, size_t jsonIndex, bool checked) {
  const StoredBlockView view = block.View();
  if (view.version() != BlockVersion::V2) {
    ErrorBox(u"Kestrune property error", u"Kestrune smart properties were not created correctly.");
    return false;
  }
  const RecordSearch search = FindRecordByJsonIndex(view, jsonIndex, WalkForm::Editing);
  if (!search.found) {
    ErrorBox(u"Kestrune property error",
             u"Can't set property checkbox for JSON ID %d, converting JSON ID to real ID failed.",
             static_cast<int>(jsonIndex));
    return false;
  }
  // A found record lies below propCount, whose checkbox bytes the view found inside the block.
  uint8_t& bits = block.bytes[view.checkboxOffset() + search.position / 8];
  // For example, position 11 sets or clears mask 0x08 (bit 3) of checkbox byte 1; the other seven
  // bits of that byte are kept.
  const uint8_t mask = static_cast<uint8_t>(1u << (search.position % 8));
  bits = static_cast<uint8_t>(checked ? (bits | mask) : (bits & ~mask));
  return true;
}

}  // namespace Kestrune::Properties
