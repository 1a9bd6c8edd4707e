// The PNG header as the import information reads it:
//   bytes 0-7    signature 89 50 4E 47 0D 0A 1A 0A
//   bytes 8-11   length of the first chunk, big-endian: 13 for IHDR
//   bytes 12-15  "IHDR"
//   bytes 16-23  width, height (big-endian 32-bit)
//   byte 24      bit depth per channel (1, 2, 4, 8 or 16)
//   byte 25      colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
#include "hostsim/imaging/png_codec.h"

#include <cstring>

namespace HostSim {

int PngHeaderBitsPerPixel(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  constexpr size_t kHeaderEnd = 8 + 4 + 4 + 13;
  if (!data || size < kHeaderEnd || std::memcmp(data, kSignature, 8) != 0) return 0;
  const uint8_t* chunk = data + 8;
  const uint32_t length =
      (uint32_t{chunk[0]} << 24) | (uint32_t{chunk[1]} << 16) | (uint32_t{chunk[2]} << 8) | chunk[3];
  if (length != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) return 0;
  const int depth = data[24];
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return 0;
  int channels;
  switch (data[25]) {
    case 0:
    case 3:
      channels = 1;
      break;
    case 2:
      channels = 3;
      break;
    case 4:
      channels = 2;
      break;
    case 6:
      channels = 4;
      break;
    default:
      return 0;
  }
  return depth * channels;
}

}  // namespace HostSim
