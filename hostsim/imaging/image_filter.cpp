/*
 * Simulates the host's image-filter interface over bytes in memory. A file object is created,
 * OpenMemoryFile fills it with a copy of the caller's bytes, and it is then passed to ImportImage
 * or ImportInformation. Each of those two routines deletes the file on every return path. Both
 * accept only the single static manager, and they either decode a PNG into a pixel surface or
 * write the header's depth into a 32-byte information block.
 */
#include "hostsim/imaging/image_filter.h"

#include "hostsim/imaging/png_codec.h"
#include "hostsim/imaging/surface_routines.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

// The host's file object is opaque to the library; here it is the bytes it was opened on.
struct Kestrune::Host::HostFile {
  std::vector<uint8_t> bytes;
};

namespace HostSim {
namespace {
ImageFilterManager manager{0x49464D47};

// Identity is checked by address, so only the pointer that SimulatedImageFilterManager returns
// passes.
bool IsOurs(void* candidate) {
  return candidate == &manager;
}
}  // namespace

ImageFilterManager* SimulatedImageFilterManager() {
  return &manager;
}

bool CanImportImages() {
  return PngCodecAvailable();
}

Kestrune::Host::HostFile* CreateMemoryFile() {
  return new (std::nothrow) Kestrune::Host::HostFile;
}

int OpenMemoryFile(Kestrune::Host::HostFile* file, const void* data, uint32_t size) {
  // A null data pointer is accepted only with size 0, which leaves the file empty.
  if (!file || (!data && size > 0)) return 0;
  try {
    const auto* bytes = static_cast<const uint8_t*>(data);
    file->bytes.assign(bytes, bytes + size);
    return 1;
  } catch (...) {
    return 0;
  }
}

int ImportImage(void* filterManager, Kestrune::Host::HostFile* file, Kestrune::Host::HostSurface* target, void*, int) {
  // Ownership is taken before any check, so the file is deleted even when the manager or the
  // target is rejected.
  const std::unique_ptr<Kestrune::Host::HostFile> owned(file);
  PixelSurface* pixels = PixelsOf(target);
  if (!IsOurs(filterManager) || !file || !pixels) return 0;
  try {
    RgbaImage image;
    std::string error;
    if (!DecodePng(file->bytes.data(), file->bytes.size(), image, error)) return 0;
    return pixels->LoadImage(image) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int ImportInformation(void* filterManager, Kestrune::Host::HostFile* file, uint8_t* information) {
  const std::unique_ptr<Kestrune::Host::HostFile> owned(file);
  if (!IsOurs(filterManager) || !file || !information) return 0;
  // Byte 24 receives the depth: an 8-bit RGB header gives 8 x 3 = 24. A header that cannot be read
  // stores 0, and the routine returns 0.
  std::memset(information, 0, 32);
  const int depth = PngHeaderBitsPerPixel(file->bytes.data(), file->bytes.size());
  information[24] = static_cast<uint8_t>(depth);
  return depth > 0 ? 1 : 0;
}

}  // namespace HostSim
