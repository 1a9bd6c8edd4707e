// Case-insensitive comparison of 8-bit names (descriptor keys, type names, language names):
// only the ASCII letters fold, every other byte compares as it is.
#pragma once

#include <cstddef>
#include <string_view>

namespace Kestrune {

// `c` with an ASCII capital made small; every other byte as it is.
constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(const char* a, size_t aLength, const char* b, size_t bLength);

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return EqualsIgnoringAsciiCase(a.data(), a.size(), b.data(), b.size());
}

}  // namespace Kestrune
