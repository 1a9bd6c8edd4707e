// The requests the editor's two image editors take (mV::editImage, mV::editImageList). The
// host reads them with its 32-bit layout: address fields are 32-bit words there and
// pointer-sized on the 64-bit test builds; static_asserts pin the 32-bit layouts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestrune::Host {

// Option bits of both requests.
enum ImageEditorOption : uint32_t {
  ImageOptionFixedSize = 0x1,
  ImageOptionHotSpot = 0x2,
  ImageOptionActionPoint = 0x4,
  ImageOption16Colors = 0x8,
  ImageOptionFixedCount = 0x10,
  ImageOptionNoTransparentColour = 0x20,
  ImageOptionNoAlpha = 0x40,
  ImageOptionAllowEmpty = 0x80,
};

// One image: the editor may change `image`.
struct SingleImageRequest {
  uint32_t size;            // sizeof(SingleImageRequest)
  const char16_t* caption;  // terminated, or null for none
  uint16_t image;
  uint16_t zero;
  uint32_t options;
  uint32_t width;
  uint32_t height;
};

// A list of images: the editor may change `count` and the identifiers in `images`, which has
// room for `maximum` of them.
struct ImageListRequest {
  uint32_t size;  // sizeof(ImageListRequest)
  const char16_t* caption;
  uint32_t count;
  uint32_t maximum;
  uint32_t zero;
  uint16_t* images;
  const char16_t* const* titles;  // one per image, then null; or null for none
  uint32_t options;
  uint32_t width;
  uint32_t height;
};

#if !defined(_WIN64) && !defined(__x86_64__)
static_assert(sizeof(SingleImageRequest) == 24 && offsetof(SingleImageRequest, image) == 8 &&
                  offsetof(SingleImageRequest, options) == 12 && offsetof(SingleImageRequest, height) == 20,
              "the single-image request is 24 bytes on the host");
static_assert(sizeof(ImageListRequest) == 40 && offsetof(ImageListRequest, count) == 8 &&
                  offsetof(ImageListRequest, images) == 20 && offsetof(ImageListRequest, titles) == 24 &&
                  offsetof(ImageListRequest, height) == 36,
              "the image-list request is 40 bytes on the host");
#endif

}  // namespace Kestrune::Host
