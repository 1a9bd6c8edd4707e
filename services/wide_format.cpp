// The wide formatter. Numbers are converted by the C library's narrow snprintf, which is exact
// and the same on every build; strings are copied unit by unit so that no platform's idea of
// "%s" in a wide format matters.
#include "services/wide_format.h"

#include "platform/platform.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace Kestrune {
namespace {

// Output counts every unit it is given but stores a unit only while a slot remains for the
// terminator, so Length is the full length the text needs. With capacity 4 and "abcdef" it stores
// "abc", ends it with 0 and reports 6. A null buffer only measures.
class Output {
 public:
  Output(char16_t* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  void Put(char16_t c) {
    if (buffer_ && length_ + 1 < capacity_) buffer_[length_] = c;
    ++length_;
  }
  void Repeat(char16_t c, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(c);
  }
  void Finish() {
    if (!buffer_ || capacity_ == 0) return;
    // A truncated text is ended in the last slot; otherwise the terminator follows the stored
    // units.
    buffer_[length_ < capacity_ ? length_ : capacity_ - 1] = 0;
  }
  void Fail() {
    if (buffer_ && capacity_ > 0) buffer_[0] = 0;
  }
  size_t Length() const { return length_; }

 private:
  char16_t* buffer_;
  size_t capacity_;
  size_t length_ = 0;
};

struct Directive {
  bool leftAlign = false;
  bool zeroPad = false;
  // Collects the flag characters in the order written, so they reach the narrow snprintf format
  // unchanged.
  std::string flags;  // for the numeric snprintf
  int width = -1;
  int precision = -1;
};

// Writes `text` of `n` units padded to the width.
void Emit(Output& out, const Directive& directive, const char16_t* text, size_t n) {
  // Only spaces pad here: a width of 5 around 2 units puts three spaces before them, or after them
  // when left-aligned.
  size_t width = directive.width > 0 ? static_cast<size_t>(directive.width) : 0;
  size_t pad = width > n ? width - n : 0;
  if (!directive.leftAlign) out.Repeat(u' ', pad);
  for (size_t i = 0; i < n; ++i) out.Put(text[i]);
  if (directive.leftAlign) out.Repeat(u' ', pad);
}

void EmitNarrowNumber(Output& out, const char* text) {
  // The snprintf output for numbers is ASCII, so each byte widens to one UTF-16 unit.
  for (const char* p = text; *p; ++p) out.Put(static_cast<char16_t>(static_cast<unsigned char>(*p)));
}

std::string NumericFormat(const Directive& directive, const char* lengthModifier, char conversion) {
  // Rebuilds a narrow directive: flags "0", width 8, modifier "ll" and conversion 'x' give
  // "%08llx". A negative width or precision is left out.
  std::string f = "%" + directive.flags;
  if (directive.width >= 0) f += std::to_string(directive.width);
  if (directive.precision >= 0) f += "." + std::to_string(directive.precision);
  f += lengthModifier;
  f += conversion;
  return f;
}

// The narrow format is assembled from flags, width and precision already validated above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename T>
void EmitNumber(Output& out, const Directive& directive, const char* lengthModifier, char conversion, T value) {
  char buffer[512];
  std::string f = NumericFormat(directive, lengthModifier, conversion);
  int n = std::snprintf(buffer, sizeof buffer, f.c_str(), value);
  // A negative snprintf result emits nothing, and the directive still counts as valid.
  if (n < 0) return;
  EmitNarrowNumber(out, buffer);
}
#pragma GCC diagnostic pop

}  // namespace

FormatResult FormatWideV(char16_t* buffer, size_t capacity, const char16_t* format, va_list args) {
  Output out(buffer, capacity);
  // A null format fails with an emptied buffer and length 0.
  if (!format) {
    out.Fail();
    return {false, 0};
  }
  for (const char16_t* p = format; *p; ++p) {
    if (*p != u'%') {
      out.Put(*p);
      continue;
    }
    ++p;
    if (*p == u'%') {
      out.Put(u'%');
      continue;
    }
    Directive directive;
    // Each recognised flag sets its field and is also recorded for snprintf. The first other
    // character ends the flags.
    for (;; ++p) {
      if (*p == u'-')
        directive.leftAlign = true;
      else if (*p == u'0')
        directive.zeroPad = true;
      else if (*p == u'+' || *p == u' ' || *p == u'#') {
      } else
        break;
      directive.flags.push_back(static_cast<char>(*p));
    }
    if (*p == u'*') {
      directive.width = va_arg(args, int);
      // As in printf, a negative width taken from the arguments means left alignment with its
      // absolute value.
      if (directive.width < 0) {
        directive.leftAlign = true;
        directive.flags.push_back('-');
        directive.width = -directive.width;
      }
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') {
        directive.width = (directive.width < 0 ? 0 : directive.width) * 10 + (*p - u'0');
        // A width above 100000 fails the whole format; the precision check below does the same.
        if (directive.width > 100000) {
          out.Fail();
          return {false, 0};
        }
        ++p;
      }
    }
    if (*p == u'.') {
      ++p;
      // A '.' with no digits means precision 0. A negative precision from '*' is kept and later
      // treated as no precision by both numbers and strings.
      directive.precision = 0;
      if (*p == u'*') {
        directive.precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') {
          directive.precision = directive.precision * 10 + (*p - u'0');
          if (directive.precision > 100000) {
            out.Fail();
            return {false, 0};
          }
          ++p;
        }
      }
    }
    // Length modifier.
    enum class Len { None, HH, H, L, LL, Z, J, T, I64 } len = Len::None;
    if (*p == u'h') {
      ++p;
      if (*p == u'h') {
        len = Len::HH;
        ++p;
      } else
        len = Len::H;
    } else if (*p == u'l') {
      ++p;
      if (*p == u'l') {
        len = Len::LL;
        ++p;
      } else
        len = Len::L;
    } else if (*p == u'z') {
      len = Len::Z;
      ++p;
    } else if (*p == u'j') {
      len = Len::J;
      ++p;
    } else if (*p == u't') {
      len = Len::T;
      ++p;
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      len = Len::I64;
      p += 3;
    }

    const char16_t conversion = *p;
    switch (conversion) {
      case u'd':
      case u'i': {
        // Each signed argument is read at the type its modifier names and then widened, so one
        // "ll" snprintf conversion prints them all. For example, "%hhd" with 300 prints 44.
        long long v;
        switch (len) {
          case Len::HH:
            v = static_cast<signed char>(va_arg(args, int));
            break;
          case Len::H:
            v = static_cast<short>(va_arg(args, int));
            break;
          case Len::L:
            v = va_arg(args, long);
            break;
          case Len::LL:
          case Len::I64:
            v = va_arg(args, long long);
            break;
          case Len::Z:
          case Len::T:
            v = static_cast<long long>(va_arg(args, ptrdiff_t));
            break;
          case Len::J:
            v = static_cast<long long>(va_arg(args, intmax_t));
            break;
          default:
            v = va_arg(args, int);
            break;
        }
        EmitNumber(out, directive, "ll", 'd', v);
        break;
      }
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        // Unsigned values follow the same scheme, except that z and t both read a size_t here.
        unsigned long long v;
        switch (len) {
          case Len::HH:
            v = static_cast<unsigned char>(va_arg(args, unsigned));
            break;
          case Len::H:
            v = static_cast<unsigned short>(va_arg(args, unsigned));
            break;
          case Len::L:
            v = va_arg(args, unsigned long);
            break;
          case Len::LL:
          case Len::I64:
            v = va_arg(args, unsigned long long);
            break;
          case Len::Z:
          case Len::T:
            v = va_arg(args, size_t);
            break;
          case Len::J:
            v = static_cast<unsigned long long>(va_arg(args, uintmax_t));
            break;
          default:
            v = va_arg(args, unsigned);
            break;
        }
        EmitNumber(out, directive, "ll", static_cast<char>(conversion), v);
        break;
      }
      case u'p': {
        // Upper-case hexadecimal digits, as wide as a pointer, like the Windows run-time.
        auto v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        char digits[32];
        // The digits are zero-padded to twice the pointer size, 16 on a 64-bit build, and then
        // space-padded to any width by Emit.
        std::snprintf(digits, sizeof digits, "%0*" PRIXPTR, static_cast<int>(sizeof(void*) * 2), v);
        std::u16string text(digits, digits + std::strlen(digits));
        Emit(out, directive, text.data(), text.size());
        break;
      }
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
      case u'a':
      case u'A': {
        // Float arguments arrive promoted to double, so no length modifier is passed to snprintf.
        double v = va_arg(args, double);
        EmitNumber(out, directive, "", static_cast<char>(conversion), v);
        break;
      }
      case u'c':
      case u'C': {
        char16_t c;
        // With h the argument is one narrow byte decoded as UTF-8, and a byte that decodes to
        // nothing becomes '?'. Otherwise the int is taken as one UTF-16 unit.
        if (len == Len::H) {
          char narrow = static_cast<char>(va_arg(args, int));
          std::u16string wide = Platform::Utf8ToUtf16(&narrow, 1);
          c = wide.empty() ? u'?' : wide[0];
        } else {
          c = static_cast<char16_t>(va_arg(args, int));
        }
        Emit(out, directive, &c, 1);
        break;
      }
      case u's':
      case u'S': {
        if (len == Len::H) {
          const char* s = va_arg(args, const char*);
          if (!s) s = "(null)";
          size_t n = std::strlen(s);
          // For narrow strings the precision limits the bytes taken before the UTF-8 conversion;
          // for wide strings it limits UTF-16 units.
          if (directive.precision >= 0 && static_cast<size_t>(directive.precision) < n)
            n = static_cast<size_t>(directive.precision);
          std::u16string wide = Platform::Utf8ToUtf16(s, n);
          Emit(out, directive, wide.data(), wide.size());
        } else {
          const char16_t* s = va_arg(args, const char16_t*);
          if (!s) s = u"(null)";
          size_t n = Platform::Utf16Length(s);
          if (directive.precision >= 0 && static_cast<size_t>(directive.precision) < n)
            n = static_cast<size_t>(directive.precision);
          Emit(out, directive, s, n);
        }
        break;
      }
      default:
        // Unknown conversions fail. So does a format ending in a lone '%', whose conversion
        // character is the terminator.
        out.Fail();
        return {false, 0};
    }
  }
  // The returned length counts every unit produced, including any that did not fit.
  out.Finish();
  return {true, out.Length()};
}

FormatResult FormatWide(char16_t* buffer, size_t capacity, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatResult r = FormatWideV(buffer, capacity, format, args);
  va_end(args);
  return r;
}

}  // namespace Kestrune
