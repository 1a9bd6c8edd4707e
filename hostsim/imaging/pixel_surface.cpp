/*
 * Implements a width-by-height grid of 0x00BBGGRR words stored row by row, with an optional alpha
 * plane of the same size and an optional transparent colour. Create and Clear reset all three
 * parts together. The other operations rely on pixels_ and alpha_ each being either empty or
 * exactly width times height long. Fill and BlitOnto clip rectangles through Clip, while DrawText
 * tests each pixel. ToImage and LoadImage convert to and from the RgbaImage that the PNG codec
 * uses.
 */
#include "hostsim/imaging/pixel_surface.h"

#include "hostsim/imaging/bitmap_font.h"

#include <algorithm>

namespace HostSim {
namespace {

uint8_t Channel(uint32_t colour, int shift) {
  return static_cast<uint8_t>(colour >> shift);
}
uint32_t ColourWord(uint8_t red, uint8_t green, uint8_t blue) {
  return uint32_t{red} | (uint32_t{green} << 8) | (uint32_t{blue} << 16);
}
// A rounded blend: over 255, under 0 and alpha 128 give (32640 + 127) / 255 = 128.
uint8_t Mix(uint8_t over, uint8_t under, uint8_t alpha) {
  return static_cast<uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}

// The part of a w x h rectangle at (x, y) that lies on a surface of width x height, as
// half-open ranges; empty when nothing does. 64-bit sums: the library's values may be anything.
struct Span {
  int x0, y0, x1, y1;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};
// Each edge is clamped to [0, limit]. For example, x -5 and w 10 on width 8 give x0 0 and x1 5,
// while x 20 gives x0 = x1 = 8, an empty span.
Span Clip(int x, int y, int w, int h, int width, int height) {
  const auto clamp = [](int64_t v, int limit) { return static_cast<int>(std::clamp<int64_t>(v, 0, limit)); };
  return Span{clamp(x, width), clamp(y, height), clamp(int64_t{x} + w, width), clamp(int64_t{y} + h, height)};
}

}  // namespace

bool PixelSurface::Create(int width, int height, uint32_t colour) {
  // Clearing first means that a refused size leaves the surface empty, not at its old size.
  Clear();
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
  return true;
}

void PixelSurface::CreateAlpha() {
  // A plane is added only when there is none, so existing alpha bytes are kept.
  if (IsValid() && alpha_.empty()) alpha_.assign(pixels_.size(), 0);
}

void PixelSurface::Clear() {
  width_ = height_ = 0;
  pixels_.clear();
  alpha_.clear();
  transparent_.reset();
}

void PixelSurface::CloneFrom(const PixelSurface& source, int width, int height) {
  // Copying from itself returns early, because Create below would clear the source's pixels before
  // they are read.
  if (&source == this) return;
  if (width <= 0 || height <= 0) {
    width = source.width_;
    height = source.height_;
  }
  // Create fills with colour 0 and sets neither alpha nor a transparent colour, so any area the
  // source does not cover stays 0.
  if (!Create(width, height)) return;
  if (source.HasAlpha()) CreateAlpha();
  transparent_ = source.transparent_;
  // Only the overlap is copied. Cloning a 4x4 source at 6x2 copies 4x2 pixels and leaves the rest
  // 0.
  const int w = std::min(width, source.width_), h = std::min(height, source.height_);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      pixels_[Index(x, y)] = source.Pixel(x, y);
      // alpha_ is non-empty only when the source has a plane, so source.alpha_ can be indexed
      // here.
      if (!alpha_.empty()) alpha_[Index(x, y)] = source.alpha_[source.Index(x, y)];
    }
}

void PixelSurface::Fill(int x, int y, int width, int height, uint32_t colour) {
  // For any input the span lies inside the surface. Index(span.x1, row) with x1 equal to width_ is
  // one past the row's last pixel, which is the fill's end.
  const Span span = Clip(x, y, width, height, width_, height_);
  for (int row = span.y0; row < span.y1; ++row)
    std::fill(pixels_.begin() + static_cast<ptrdiff_t>(Index(span.x0, row)),
              pixels_.begin() + static_cast<ptrdiff_t>(Index(span.x1, row)), colour);
}

bool PixelSurface::BlitOnto(PixelSurface& target, int x, int y, bool keepAlpha) {
  // Drawing onto itself is refused, since the loop would read pixels it had already overwritten.
  if (!IsValid() || !target.IsValid() || &target == this) {
    lastError_ = SurfaceErrorEmpty;
    return false;
  }
  lastError_ = SurfaceErrorNone;
  // The span is in target coordinates. Subtracting (x, y) gives sx and sy, which always fall
  // inside this surface because the clipped rectangle is this surface's own size.
  const Span span = Clip(x, y, width_, height_, target.width_, target.height_);
  const bool mixAlpha = keepAlpha && HasAlpha();
  // Transparent pixels are skipped only when not mixing by alpha and the target's transparent
  // colour differs. When both share the colour, the pixels are copied and so stay transparent
  // there.
  const bool skipTransparent = !mixAlpha && transparent_ && target.transparent_ != transparent_;
  for (int ty = span.y0; ty < span.y1; ++ty)
    for (int tx = span.x0; tx < span.x1; ++tx) {
      const int sx = tx - x, sy = ty - y;
      const uint32_t colour = Pixel(sx, sy);
      uint32_t& under = target.pixels_[target.Index(tx, ty)];
      // Onto a target with its own plane, colour and alpha are copied unmixed, so the target keeps
      // the transparency.
      if (mixAlpha && target.HasAlpha()) {
        under = colour;
        target.alpha_[target.Index(tx, ty)] = alpha_[Index(sx, sy)];
      } else if (mixAlpha) {
        const uint8_t a = alpha_[Index(sx, sy)];
        // With no target plane, each channel is blended separately by the source alpha, and the
        // result is opaque.
        under = ColourWord(Mix(Channel(colour, 0), Channel(under, 0), a), Mix(Channel(colour, 8), Channel(under, 8), a),
                           Mix(Channel(colour, 16), Channel(under, 16), a));
      } else if (!(skipTransparent && colour == *transparent_)) {
        under = colour;
      }
    }
  return true;
}

void PixelSurface::DrawText(const char16_t* text, int length, int left, int top, int bottom, uint32_t colour) {
  if (!text || !IsValid()) return;
  // Rows at or below the smaller of `bottom` and the height are not drawn. The pen is held in 64
  // bits so that repeated line feeds cannot overflow.
  const int64_t limit = std::min<int64_t>(bottom, height_);
  int64_t penX = left, penY = top;
  // Drawing stops at `length` or at a terminating zero, whichever comes first.
  for (int i = 0; i < length && text[i]; ++i) {
    if (text[i] == u'\n') {
      penX = left;
      penY += kCellHeight;
      continue;
    }
    const Glyph& glyph = GlyphFor(text[i]);
    for (int row = 0; row < kGlyphHeight; ++row)
      for (int column = 0; column < kGlyphWidth; ++column) {
        // Bit 2 is the leftmost pixel, so column 0 tests 0b100 and column 2 tests 0b001.
        if (!(glyph.rows[row] & (0b100 >> column))) continue;
        const int64_t px = penX + column, py = penY + kGlyphTop + row;
        if (px < 0 || py < 0 || px >= width_ || py >= limit) continue;
        pixels_[Index(static_cast<int>(px), static_cast<int>(py))] = colour;
      }
    // Each character advances one 4-pixel cell, which leaves a blank column after the 3-pixel
    // glyph.
    penX += kCellWidth;
  }
}

RgbaImage PixelSurface::ToImage() const {
  RgbaImage image;
  image.width = width_;
  image.height = height_;
  // A transparent colour on its own also makes the image carry alpha, because matching pixels get
  // alpha 0.
  image.hasAlpha = HasAlpha() || transparent_.has_value();
  image.rgba.resize(pixels_.size() * 4);
  for (size_t i = 0; i < pixels_.size(); ++i) {
    const uint32_t colour = pixels_[i];
    uint8_t* out = &image.rgba[i * 4];
    out[0] = Channel(colour, 0);
    out[1] = Channel(colour, 8);
    out[2] = Channel(colour, 16);
    // The plane takes precedence over the transparent colour. With neither, every pixel gets 255.
    out[3] = !alpha_.empty() ? alpha_[i] : (transparent_ && colour == *transparent_ ? 0 : 255);
  }
  return image;
}

bool PixelSurface::LoadImage(const RgbaImage& image) {
  // All checks run before Create, so a refused image leaves the surface as it was. The length
  // check guarantees 4 bytes for every pixel.
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide ||
      image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return false;
  // Create drops any transparent colour, so a loaded image carries transparency only through the
  // alpha plane.
  Create(image.width, image.height);
  if (image.hasAlpha) CreateAlpha();
  for (size_t i = 0; i < pixels_.size(); ++i) {
    const uint8_t* in = &image.rgba[i * 4];
    pixels_[i] = ColourWord(in[0], in[1], in[2]);
    // Without hasAlpha the fourth byte of each pixel is ignored.
    if (!alpha_.empty()) alpha_[i] = in[3];
  }
  return true;
}

}  // namespace HostSim
