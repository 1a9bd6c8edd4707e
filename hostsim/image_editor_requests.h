// The requests the library hands the editor's image editors: the single-image editor's and the
// image-list editor's, 24 and 40 bytes on the 32-bit host. Address fields are pointer-sized, so
// 64-bit test builds lay them out wider; the first word is always the request's size as the
// library's build lays it out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace HostSim {

struct SingleImageRequest {
  uint32_t size;
  const char16_t* caption;  // terminated, or null
  uint16_t image;           // the editor may change it
  uint16_t reserved;
  uint32_t options;
  uint32_t width;
  uint32_t height;
};

struct ImageListRequest {
  uint32_t size;
  const char16_t* caption;  // terminated, or null
  uint32_t count;           // the editor may change it
  uint32_t maximum;
  uint32_t reserved;
  uint16_t* images;               // `maximum` identifiers; the editor changes them
  const char16_t* const* titles;  // ended by a null entry, or null
  uint32_t options;
  uint32_t width;
  uint32_t height;
};

#if !defined(_WIN64) && !defined(__x86_64__)
static_assert(sizeof(SingleImageRequest) == 24 && offsetof(SingleImageRequest, image) == 8 &&
                  offsetof(SingleImageRequest, options) == 12,
              "the host's single-image request");
static_assert(sizeof(ImageListRequest) == 40 && offsetof(ImageListRequest, images) == 20 &&
                  offsetof(ImageListRequest, titles) == 24 && offsetof(ImageListRequest, options) == 28,
              "the host's image-list request");
#endif

}  // namespace HostSim
