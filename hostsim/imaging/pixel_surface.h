// The simulated host's drawing surface: a pixel buffer of colour words with an optional alpha
// plane and an optional transparent colour, and the drawing operations the host's surface
// routines perform on it. Pure: no host types, no files.
//
// Colours are the host's words 0x00BBGGRR. Every operation clips to the surface, so coordinates
// and sizes from the library may be anything.
#pragma once

#include "hostsim/imaging/png_codec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace HostSim {

class PixelSurface {
 public:
  // Surfaces larger than this on a side are refused (create and clone leave them empty).
  static constexpr int kMaxSide = kMaxImageSide;

  bool IsValid() const { return width_ > 0 && height_ > 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool HasAlpha() const { return !alpha_.empty(); }
  std::optional<uint32_t> TransparentColour() const { return transparent_; }
  int LastError() const { return lastError_; }

  // A surface of the size filled with `colour` (no alpha plane, no transparent colour); false,
  // leaving it empty, for a size that is not positive or above kMaxSide.
  bool Create(int width, int height, uint32_t colour = 0);
  // Adds an alpha plane, every byte 0, when the surface has none; nothing on an empty surface.
  void CreateAlpha();
  // Empties the surface: no pixels, no alpha plane, no transparent colour.
  void Clear();
  // Becomes a copy of `source` (pixels, alpha plane, transparent colour); at a different size,
  // when width and height are both positive, the copy is cut or padded with colour 0.
  void CloneFrom(const PixelSurface& source, int width, int height);
  void SetTransparentColour(uint32_t colour) { transparent_ = colour; }

  uint32_t Pixel(int x, int y) const { return pixels_[Index(x, y)]; }
  uint8_t Alpha(int x, int y) const { return alpha_.empty() ? 255 : alpha_[Index(x, y)]; }
  // The alpha plane's bytes (rows of Width() bytes), or null when there is none.
  uint8_t* AlphaPlane() { return alpha_.empty() ? nullptr : alpha_.data(); }

  // Fills the rectangle's colours; the alpha plane stays as it is.
  void Fill(int x, int y, int width, int height, uint32_t colour);

  // Draws this surface onto `target` at (x, y). With `keepAlpha` and an alpha plane here: onto
  // a target with an alpha plane colours and alpha bytes are copied, onto one without the
  // colours are mixed by alpha. Otherwise pixels of this surface's transparent colour are left
  // out unless the target has the same transparent colour (then they stay transparent there).
  // False (with LastError set) when either surface is empty.
  bool BlitOnto(PixelSurface& target, int x, int y, bool keepAlpha);

  // Draws `length` characters of `text` with the built-in font from (left, top), line feeds
  // starting a new line at `left`; pixels outside the surface, or below `bottom`, are left out.
  void DrawText(const char16_t* text, int length, int left, int top, int bottom, uint32_t colour);

  // The surface as an RGBA image: alpha from the plane, else 0 for the transparent colour and
  // 255 for every other pixel.
  RgbaImage ToImage() const;
  // Becomes the image (with an alpha plane when the image has transparency); false, leaving
  // the surface as it was, for an image that does not fit kMaxSide.
  bool LoadImage(const RgbaImage& image);

 private:
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  std::vector<uint8_t> alpha_;
  std::optional<uint32_t> transparent_;
  int lastError_ = 0;
};

// Error codes LastError reports.
enum SurfaceError : int { SurfaceErrorNone = 0, SurfaceErrorEmpty = 1 };

}  // namespace HostSim
