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

}  // namespace Kestrune::Properties
