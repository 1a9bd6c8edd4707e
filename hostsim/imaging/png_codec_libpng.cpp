// PNG through libpng's simplified API, which keeps its error recovery inside the library (no
// longjmp crosses our frames) and converts every colour type to 8-bit RGBA.
#include "hostsim/imaging/png_codec.h"

#include <png.h>

namespace HostSim {

bool PngCodecAvailable() {
  return true;
}

// Reads the header first to learn the size and source format, refuses empty or oversized images
// before allocating, then finishes the read into an RGBA buffer. Every failure path frees the
// png_image.
bool DecodePng(const uint8_t* data, size_t size, RgbaImage& image, std::string& error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!data || size == 0 || !png_image_begin_read_from_memory(&png, data, size)) {
    // An empty input is reported as such; otherwise libpng's message describes the failure.
    error = size == 0 ? "empty file" : png.message;
    png_image_free(&png);
    return false;
  }
  // This check runs before the buffer is allocated, so a header announcing a huge image costs no
  // pixel memory.
  if (png.width == 0 || png.height == 0 || png.width > kMaxImageSide || png.height > kMaxImageSide) {
    error = "image of " + std::to_string(png.width) + " x " + std::to_string(png.height) + " pixels refused";
    png_image_free(&png);
    return false;
  }
  // The file's own format is recorded before png.format is overwritten to request RGBA output.
  image.hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.format = PNG_FORMAT_RGBA;
  // For RGBA, PNG_IMAGE_SIZE is height x width x 4 bytes, so a 16x16 image needs 1024.
  image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
  // A row stride of 0 lets libpng use the packed stride of width x 4 bytes.
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    image.rgba.clear();
    return false;
  }
  // Width and height are set only on success, so a failed decode leaves the caller's values
  // unchanged.
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  return true;
}

bool EncodePng(const RgbaImage& image, std::vector<uint8_t>& file, std::string& error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    error = "no pixels to write";
    return false;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t length = 0;
  // This first pass only measures the encoded size into `length`. The buffer is then sized to it,
  // and the second pass writes the bytes.
  if (!png_image_write_get_memory_size(png, length, 0, image.rgba.data(), 0, nullptr)) {
    error = png.message;
    return false;
  }
  file.assign(length, 0);
  if (!png_image_write_to_memory(&png, file.data(), &length, 0, image.rgba.data(), 0, nullptr)) {
    error = png.message;
    file.clear();
    return false;
  }
  // The write stores the length it actually produced, and the file is trimmed to that length.
  file.resize(length);
  return true;
}

}  // namespace HostSim
