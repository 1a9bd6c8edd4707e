// Only identifiers wholly inside their record are handed out: an image count larger than the
// identifiers the record holds stops at the last one stored.
#include "properties/grid/element_enumeration.h"

#include "platform/platform.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block.h"
#include "services/messages.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Kestrune::Properties {
namespace {

// An identifier that `enumerate` accepted, kept with its kind so that `undo` can later be handed
// the same in-block address and kind.
struct Enumerated {
  uint16_t* identifier;
  int kind;
};

}  // namespace

int EnumerateElements(const HostBlock& block, ElementRoutine enumerate, ElementRoutine undo, Host::HostWord lp1,
                      Host::HostWord lp2) {
  const size_t available = block.size;
  const StoredBlockView view(block.bytes, available);
  // The version is checked before `enumerate` is tested for null, so a block that is not version 2
  // shows the box even when no routine is given.
  if (view.version() != BlockVersion::V2) {
    ErrorBox(u"Kestrune property error", u"Properties aren't as expected inside EnumElts().");
    return 0;
  }
  if (enumerate == nullptr) return 0;
  std::vector<Enumerated> done;
  int answer = 0;
  size_t offset = view.firstRecordOffset();
  RecordView record;
  // The walk stops at `propCount` records or at the first record `RecordAt` cannot read, whichever
  // comes first. Any records after that are never enumerated.
  for (size_t position = 0; position < view.propCount() && view.RecordAt(offset, record);
       ++position, offset += record.recordSize) {
    const size_t valueOffset = offset + Layout::kRecordHeadSize + record.nameLength;
    std::vector<size_t> identifiers;  // offsets in the block
    int kind = kElementImage;
    // A font or image-list record whose value has fewer than 2 bytes yields no identifier. Records
    // of any other type leave `identifiers` empty and are passed over.
    if (record.typeId == TypeFont && record.valueSize >= 2) {
      kind = kElementFont;
      identifiers.push_back(valueOffset);
    } else if (record.typeId == TypeImageList && record.valueSize >= 2) {
      // Say the count word claims 5 but `valueSize` is 8: (8 - 2) / 2 = 3, so only the three
      // stored identifiers are handed out.
      const size_t count = std::min<size_t>(ReadU16(record.value), (record.valueSize - 2) / 2);
      for (size_t i = 0; i < count; ++i) identifiers.push_back(valueOffset + 2 + 2 * i);
    }
    for (size_t identifierOffset : identifiers) {
      // The address handed out points inside the block itself, so the host can rewrite the
      // identifier in place.
      uint16_t* identifier = reinterpret_cast<uint16_t*>(block.bytes + identifierOffset);
      answer = enumerate(identifier, kind, lp1, lp2);
      if (answer == 0) {
        done.push_back({identifier, kind});
        continue;
      }
      const std::u16string title = Platform::Utf8ToUtf16(reinterpret_cast<const char*>(record.name), record.nameLength);
      // The identifier is read again after the failed call, so the box shows it as it stands after
      // that call.
      const unsigned shown = ReadU16(block.bytes + identifierOffset);
      if (kind == kElementFont)
        ErrorBox(u"EnumElts", u"Adding font property %s, font ID %hu failed! Error %d.\n", title.c_str(), shown,
                 answer);
      else
        ErrorBox(u"EnumElts", u"Adding image of property %s, ID %hu failed! Error %d.\n", title.c_str(), shown, answer);
      // Only the entries that answered 0 are undone, newest first. The entry that failed is not
      // handed to `undo`.
      if (undo != nullptr)
        for (auto it = done.rbegin(); it != done.rend(); ++it) undo(it->identifier, it->kind, lp1, lp2);
      return answer;
    }
  }
  // Every answer other than 0 has already returned, so 0 is what reaches this line.
  return answer;
}

}  // namespace Kestrune::Properties
