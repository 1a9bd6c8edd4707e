// UTF-8 <-> UTF-16 through the Windows conversion with default flags (ill-formed input is
// replaced, not rejected).
#include "platform/platform.h"

#include <windows.h>

#include <climits>

namespace Kestrune::Platform {

// Two passes: the first measures, the second fills a buffer of exactly that size. The API takes an
// int length, so anything over INT_MAX is refused. Null, empty, oversized or failing input gives
// an empty string, and the result carries no terminator.
std::u16string Utf8ToUtf16(const char* text, size_t length) {
  std::u16string out;
  if (!text || length == 0 || length > INT_MAX) return out;
  int n = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), reinterpret_cast<wchar_t*>(&out[0]), n);
  return out;
}

// out must hold length units. Each UTF-8 byte produces at most one UTF-16 unit (a 4-byte sequence
// gives 2), so length always suffices. Returns the units written, 0 on failure.
size_t Utf8ToUtf16Into(const char* text, size_t length, char16_t* out) {
  if (!text || length == 0 || length > INT_MAX) return 0;
  int n = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), reinterpret_cast<wchar_t*>(out),
                              static_cast<int>(length));
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// Same measure-then-fill pattern as Utf8ToUtf16, in the other direction.
std::string Utf16ToUtf8(const char16_t* text, size_t length) {
  std::string out;
  if (!text || length == 0 || length > INT_MAX) return out;
  auto* wide = reinterpret_cast<const wchar_t*>(text);
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  return out;
}

// CP_ACP is the system's current ANSI code page, so the same bytes can convert differently on
// differently configured systems.
std::u16string CodePageToUtf16(const char* text, size_t length) {
  std::u16string out;
  if (!text || length == 0 || length > INT_MAX) return out;
  int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), reinterpret_cast<wchar_t*>(&out[0]), n);
  return out;
}

}  // namespace Kestrune::Platform
