/*
 * Plays the editor's side of the property grid for one host at a time: the constructor stores the
 * host in its descriptor's window slot, and a file-level pointer tracks the most recently
 * constructed host. Answer recovers the host from the window slot, logs the request, and carries
 * out resize request 5 by building a new allocation. The image editor routines check that their
 * window argument is the current host and then hand the request to the test's callback.
 */
#include "support/grid_host.h"

#include "core/framework_state.h"
#include "core/json_reader.h"
#include "properties/block/edit_data.h"
#include "properties/block/stored_block.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

using namespace Kestrune;

namespace QuilletTest {
namespace {

// The destructor clears this only while it still names that host, so destroying an older host
// leaves a newer one reachable.
GridHost* current = nullptr;

uint32_t KESTRUNE_HOSTCALL Version25(Host::mV*) {
  return 0x02050000u | 295;
}

}  // namespace

GridHost::GridHost() {
  mV_.versionQuery = Version25;
  mV_.request = Answer;
  mV_.window = this;
  current = this;
}

GridHost::~GridHost() {
  if (current == this) current = nullptr;
}

void GridHost::Adopt(const std::vector<uint8_t>& bytes) {
  size_ = bytes.size();
  // At least one byte is allocated, so block() is non-null even for empty bytes.
  block_.reset(new uint8_t[std::max<size_t>(size_, 1)]);
  if (size_ > 0) std::memcpy(block_.get(), bytes.data(), size_);
}

void GridHost::NewObject() {
  if (SDK == nullptr) throw std::logic_error("no framework state");
  // Builds the block through the library, so SDK must already be set up.
  Properties::BuiltBlock built = Properties::BuildDefaultBlock(QuilletTest::Published(), 0x1D);
  if (built.status != Properties::BuildStatus::Ok) throw std::logic_error("no default block");
  Adopt(built.bytes);
}

std::vector<GridHost::Request> GridHost::RequestsOf(int number) const {
  std::vector<Request> found;
  for (const Request& request : requests)
    if (request.number == number) found.push_back(request);
  return found;
}

void GridHost::OfferImageEditors() {
  // A null slot tells the library that editor is not offered.
  mV_.editImage = onEditImage ? EditImage : nullptr;
  mV_.editImageList = onEditImageList ? EditImageList : nullptr;
}

Host::HostWord KESTRUNE_HOSTCALL GridHost::Answer(Host::mV* self, int number, void* editData, Host::HostWord a,
                                                  Host::HostWord b, Host::HostWord c) {
  GridHost& host = *static_cast<GridHost*>(self->window);
  host.requests.push_back({number, a, b, c});
  if (number != 5) return 0;
  // The resize: a new block of exactly the new size holding the old bytes, its size word set.
  if (host.refuseResize || editData != host.block_.get() || b < 0) return 0;
  const size_t newSize = static_cast<size_t>(b);
  // Written once, as a host's reallocation would: the kept bytes copied, only the new ones zeroed.
  std::unique_ptr<uint8_t[]> resized(new uint8_t[std::max<size_t>(newSize, 1)]);
  const size_t kept = std::min(newSize, host.size_);
  std::memcpy(resized.get(), host.block_.get(), kept);
  if (newSize > kept) std::memset(resized.get() + kept, 0, newSize - kept);
  // Growing from 40 to 64 bytes copies 40, zeroes 24, and sets word 0 to 64. Only the size word is
  // rewritten.
  if (newSize >= 4) Properties::WriteU32(resized.get(), static_cast<uint32_t>(newSize));
  host.block_ = std::move(resized);
  host.size_ = newSize;
  return reinterpret_cast<Host::HostWord>(host.block_.get());
}

int KESTRUNE_HOSTCALL GridHost::EditImage(void*, void* request, void* window) {
  // A window other than the current host gets 0 and the callback is not called.
  if (current == nullptr || window != current) return 0;
  return current->onEditImage(*static_cast<Host::SingleImageRequest*>(request));
}

int KESTRUNE_HOSTCALL GridHost::EditImageList(void*, void* request, void* window) {
  if (current == nullptr || window != current) return 0;
  return current->onEditImageList(*static_cast<Host::ImageListRequest*>(request));
}

}  // namespace QuilletTest
