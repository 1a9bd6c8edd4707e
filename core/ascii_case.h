// Case-insensitive comparison of 8-bit names (descriptor keys, type names, language names):
// only the ASCII letters fold, every other byte compares as it is.
#pragma once

#include <cstddef>

namespace Kestrune {

bool EqualsIgnoringAsciiCase(const char* a, size_t aLength, const char* b, size_t bLength);

}  // namespace Kestrune
