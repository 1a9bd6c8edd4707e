// PNG files for the simulated host's image filter: decoding an imported image into 8-bit RGBA,
// encoding a surface's pixels for the scenario commands that write images, and reading the
// header's colour depth that the host's import information reports.
//
// Owns nothing beyond its results. Relies on: the system's PNG library where the build has one
// (libpng on Linux, the Windows imaging component on Windows); a build without one answers every
// decode and encode with an error that says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace HostSim {

// An image as rows of 8-bit red, green, blue and alpha, top row first.
struct RgbaImage {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;      // the file carries transparency (an alpha channel or tRNS)
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// Larger images are refused before any pixel memory is taken: the simulator only ever needs
// icons and editor frames.
constexpr int kMaxImageSide = 4096;

// Whether this build has a PNG decoder and encoder.
bool PngCodecAvailable();

// Decodes a whole PNG file; false with `error` set for anything that is not a complete,
// well-formed PNG within kMaxImageSide, or when this build has no PNG decoder.
bool DecodePng(const uint8_t* data, size_t size, RgbaImage& image, std::string& error);

// Encodes the image as a PNG file (with its alpha channel); false with `error` set when the
// encoder fails or this build has none.
bool EncodePng(const RgbaImage& image, std::vector<uint8_t>& file, std::string& error);

// The colour depth in bits per pixel that the file's header announces (bit depth times
// channels), or 0 when the bytes do not start with a PNG signature and a whole IHDR chunk.
// Pure: works in every build.
int PngHeaderBitsPerPixel(const uint8_t* data, size_t size);

}  // namespace HostSim
