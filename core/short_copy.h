// A copy of a few bytes without a library call, for the JSON reader's strings and the XML
// printer's output, where most texts are names and short values.
#pragma once

#include <cstddef>
#include <cstring>

namespace Kestrune {

// Copies `count` bytes. 4 to 16 bytes move as two overlapping fixed-size copies, fewer one by
// one, all inline; both copies stay inside the `count` bytes. Longer runs go to memcpy.
inline void CopyShort(char* to, const char* from, std::size_t count) {
  if (count >= 8 && count <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4 && count < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else if (count < 4) {
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, count);
  }
}

}  // namespace Kestrune
