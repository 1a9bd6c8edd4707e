// UTF-8 <-> UTF-16 for Linux, replacing ill-formed input with U+FFFD as the Windows
// conversion does with default flags: each maximal ill-formed subsequence becomes one U+FFFD.
#include "platform/platform.h"

#include <algorithm>
#include <string>

namespace Kestrune::Platform {
namespace {
constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}
}  // namespace

std::u16string Utf8ToUtf16(const char* text, size_t length) {
  std::u16string out;
  if (!text || length == 0) return out;
  // A UTF-8 text never needs more UTF-16 units than it has bytes: size once, write by index.
  out.resize(length);
  out.resize(Utf8ToUtf16Into(text, length, &out[0]));
  return out;
}

size_t Utf8ToUtf16Into(const char* text, size_t length, char16_t* o) {
  if (!text) return 0;
  size_t n = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    unsigned char b = s[i];
    if (b < 0x80) {
      o[n++] = b;
      ++i;
      continue;
    }
    size_t need;
    char32_t c;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      o[n++] = static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    size_t got = 0;
    while (got < need && j < length) {
      unsigned char cb = s[j];
      unsigned char min = got == 0 ? lo : 0x80, max = got == 0 ? hi : 0xBF;
      if (cb < min || cb > max) break;
      c = (c << 6) | (cb & 0x3F);
      ++j;
      ++got;
    }
    if (got != need) {
      o[n++] = static_cast<char16_t>(kReplacement);
    } else if (c >= 0x10000) {  // four bytes become two units
      c -= 0x10000;
      o[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
      o[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      o[n++] = static_cast<char16_t>(c);
    }
    i = j;
  }
  return n;
}

std::string Utf16ToUtf8(const char16_t* text, size_t length) {
  std::string out;
  if (!text) return out;
  // The ASCII start of the text (all of most texts) is narrowed in blocks, without a check of
  // the room left per unit.
  size_t ascii = 0;
  while (ascii < length && text[ascii] < 0x80) ++ascii;
  out.resize(ascii);
  std::copy(text, text + ascii, out.begin());
  if (ascii == length) return out;
  out.reserve(length + (length - ascii) * 2);
  for (size_t i = ascii; i < length; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string CodePageToUtf16(const char* text, size_t length) {
  std::u16string out;
  if (!text) return out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
  return out;
}

}  // namespace Kestrune::Platform
