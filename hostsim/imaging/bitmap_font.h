// The simulated host's text font: 3 x 5 pixel capitals, digits and common punctuation in cells
// 4 pixels wide and 8 high, small enough that a few words fit on a 32-pixel icon and still read.
// Lower-case letters are drawn as capitals; any other character as a solid block.
#pragma once

#include <cstdint>

namespace HostSim {

constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;
constexpr int kCellWidth = 4;
constexpr int kCellHeight = 8;
// Rows of the cell above the glyph (the font's internal leading).
constexpr int kGlyphTop = 1;

// The glyph's rows, top first; bit 2 of each row is its leftmost pixel.
struct Glyph {
  uint8_t rows[kGlyphHeight];
};
const Glyph& GlyphFor(char16_t character);

}  // namespace HostSim
