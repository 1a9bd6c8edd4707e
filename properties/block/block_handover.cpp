#include "properties/block/block_handover.h"

#include "host/host_requests.h"
#include "properties/block/edit_data.h"
#include "properties/block/stored_block.h"
#include "services/messages.h"

#include <cstring>

namespace Kestrune::Properties {

bool BlockSizeFitsHost(size_t size) {
  if (size < kEditDataSizeLimit) return true;
  ErrorBox(u"EDITDATA too large!",
           u"The changed properties would use %zu bytes to store, and are too large for Fusion, which keeps fewer "
           u"than %u bytes. Nothing was changed.",
           size, static_cast<unsigned>(kEditDataSizeLimit));
  return false;
}

namespace {

void WriteOwnBytes(uint8_t* target, const std::vector<uint8_t>& built, HostHeader header) {
  if (header == HostHeader::KeptAsTheHostWrote) {
    std::memcpy(target + Layout::kHostHeaderSize, built.data() + Layout::kHostHeaderSize,
                built.size() - Layout::kHostHeaderSize);
    return;
  }
  std::memcpy(target, built.data(), built.size());
}

}  // namespace

HandOverStatus HandOverBlock(Host::mV* mV, HostBlock& block, const std::vector<uint8_t>& built, HostHeader header) {
  if (header == HostHeader::VersionWordOnly) {
    // The host keeps its block and its size: no resize, so no size limit to check.
    if (block.bytes == nullptr || block.size < Layout::kHostHeaderSize || built.size() < Layout::kHostHeaderSize)
      return HandOverStatus::ResizeRefused;
    std::memcpy(block.bytes + Layout::kExtVersion, built.data() + Layout::kExtVersion, 4);
    return HandOverStatus::Done;
  }
  if (!BlockSizeFitsHost(built.size())) return HandOverStatus::TooLarge;
  if (block.bytes == nullptr || built.size() < kEmptyBlockSize) return HandOverStatus::ResizeRefused;
  if (block.size == built.size()) {
    WriteOwnBytes(block.bytes, built, header);
    return HandOverStatus::Done;
  }
  auto* resized = static_cast<uint8_t*>(Host::ResizeEditData(mV, block.bytes, built.size()));
  if (resized == nullptr) return HandOverStatus::ResizeRefused;
  WriteOwnBytes(resized, built, header);
  block.bytes = resized;
  block.size = built.size();
  return HandOverStatus::Done;
}

namespace {

// The header words BuildStoredBlock derives rather than keeps: the zero after propCount,
// sizeBytes, and the checkbox bits past the last record, which it leaves clear. `view` is the
// block's view before the change; only its header numbers are read.
void WriteDerivedWords(uint8_t* block, const StoredBlockView& view, size_t total) {
  uint8_t* header = block + kSmartHeaderOffset;
  WriteU16(header + Layout::kPropCountPad, 0);
  WriteU32(header + Layout::kSizeBytes, static_cast<uint32_t>(total));
  const size_t used = view.propCount() % 8;
  if (used != 0) block[view.firstRecordOffset() - 1] &= static_cast<uint8_t>((1u << used) - 1);
}

}  // namespace

HandOverStatus HandOverValueChange(Host::mV* mV, HostBlock& block, size_t position, const uint8_t* value,
                                   size_t valueSize) {
  const size_t available = block.size;
  const StoredBlockView view = block.View();
  if (view.version() != BlockVersion::V2) return HandOverStatus::Unreadable;
  // Every counted record must fit, as for reading the block's model.
  RecordView changed;
  bool found = false;
  size_t at = view.firstRecordOffset();
  for (size_t p = 0; p < view.propCount(); ++p) {
    RecordView record;
    if (!view.RecordAt(at, record)) return HandOverStatus::Unreadable;
    if (p == position) {
      changed = record;
      found = true;
    }
    at += record.recordSize;
  }
  if (!found) return HandOverStatus::Unreadable;

  // The model reaches the readable end, so the block it writes is `available` bytes long but
  // for the difference of the changed value.
  const size_t total = available - changed.valueSize + valueSize;
  if (!BlockSizeFitsHost(total)) return HandOverStatus::TooLarge;
  const size_t valueOffset = changed.offset + (changed.recordSize - changed.valueSize);
  if (total == available) {
    if (valueSize != 0) std::memcpy(block.bytes + valueOffset, value, valueSize);
    WriteDerivedWords(block.bytes, view, total);
    return HandOverStatus::Done;
  }
  // What follows the record moves; the host's resize keeps only the smaller size's bytes.
  const size_t oldEnd = changed.offset + changed.recordSize;
  const std::vector<uint8_t> following(block.bytes + oldEnd, block.bytes + available);
  auto* resized = static_cast<uint8_t*>(Host::ResizeEditData(mV, block.bytes, total));
  if (resized == nullptr) return HandOverStatus::ResizeRefused;
  const size_t recordSize = changed.recordSize - changed.valueSize + valueSize;
  WriteU32(resized + changed.offset + Layout::kRecordSize, static_cast<uint32_t>(recordSize));
  if (valueSize != 0) std::memcpy(resized + valueOffset, value, valueSize);
  if (!following.empty()) std::memcpy(resized + valueOffset + valueSize, following.data(), following.size());
  WriteDerivedWords(resized, view, total);
  block.bytes = resized;
  block.size = total;
  return HandOverStatus::Done;
}

}  // namespace Kestrune::Properties
