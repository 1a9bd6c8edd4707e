// printf-style formatting into UTF-16 with the conventions of Windows' wide printf on every
// build: "%s" (and "%ls") takes a UTF-16 string, "%hs" a narrow UTF-8 string (its precision
// counts bytes), "%c" a UTF-16 unit, "%hc" a narrow character; "%d %i %u %x %X %o" with the
// length modifiers hh, h, l, ll, z, j, t and I64; "%p"; "%f %e %g" and upper-case forms; "%%".
// Flags "-+ #0", widths and precisions, also as "*".
#pragma once

#include <cstdarg>
#include <cstddef>

namespace Kestrune {

struct FormatResult {
  bool valid;     // false for a malformed format; the buffer then holds an empty text
  size_t length;  // characters the whole text needs, without the terminator
};

// Formats into `buffer` of `capacity` characters, writing at most capacity - 1 characters and
// always a terminator (when capacity > 0). The text is cut when it does not fit; `length`
// tells how long it would have been.
FormatResult FormatWideV(char16_t* buffer, size_t capacity, const char16_t* format, va_list args);
FormatResult FormatWide(char16_t* buffer, size_t capacity, const char16_t* format, ...);

}  // namespace Kestrune
