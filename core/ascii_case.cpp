/*
 * Compares two byte runs of given lengths, folding only ASCII capitals; unequal lengths answer
 * false at once.
 */
#include "core/ascii_case.h"

namespace Kestrune {

bool EqualsIgnoringAsciiCase(const char* a, size_t aLength, const char* b, size_t bLength) {
  if (aLength != bLength) return false;
  for (size_t i = 0; i < aLength; ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

}  // namespace Kestrune
