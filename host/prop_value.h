// The host's value objects: how property values travel between the editor's property grid and
// the extension. The 32-bit host calls them through their routine table, which its own compiler
// lays out: one destroy slot taking a flag (not the two slots a g++ virtual destructor makes),
// member calls in the host's member calling convention (thiscall on the 32-bit host). The
// extension implements six classes with this interface and reads the host's objects (including
// classes it does not implement) with the layouts below.
#pragma once

#include "host/host_interface.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune::Host {

// A class code: four characters compared as one 32-bit word, the first in the most significant
// byte ("INT " is 0x494E5420).
constexpr uint32_t ClassCode(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}
constexpr uint32_t kClassSInt = ClassCode("INT ");    // PropSIntLayout
constexpr uint32_t kClassUInt = ClassCode("DWRD");    // PropUIntLayout
constexpr uint32_t kClassFloat = ClassCode("FLOT");   // PropFloatLayout
constexpr uint32_t kClassSize = ClassCode("SIZE");    // PropSizeLayout
constexpr uint32_t kClassWStr = ClassCode("STRW");    // PropWStrLayout
constexpr uint32_t kClassBuff = ClassCode("DATA");    // PropBuffLayout
constexpr uint32_t kClassAStr = ClassCode("STRA");    // PropAStrLayout (host only)
constexpr uint32_t kClassDouble = ClassCode("DBLE");  // PropWideLayout (host only)
constexpr uint32_t kClassInt64 = ClassCode("INT2");   // PropWideLayout (host only)

struct PropValue;

// The routine table, in slot order.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
struct PropValueRoutines {
  // Destroys the object; bit 0 of `flags` also frees its memory. Answers the object.
  PropValue*(KESTRUNE_THISCALL* destroy)(PropValue* self, uint32_t flags);
  // Frees the owned text or bytes, then destroys and frees the object.
  void(KESTRUNE_THISCALL* release)(PropValue* self);
  // A new object of the same class holding an equal value.
  PropValue*(KESTRUNE_THISCALL* clone)(const PropValue* self);
  // Non-zero when `other` (of the same class) holds an equal value.
  int(KESTRUNE_THISCALL* equals)(const PropValue* self, const PropValue* other);
  // The class code.
  uint32_t(KESTRUNE_THISCALL* classCode)(const PropValue* self);
  // Writes the value into a flat buffer the host supplies (the value's bytes as a record
  // stores them); answers the number of bytes written, or the number needed when `buffer` is
  // null.
  uint32_t(KESTRUNE_THISCALL* writeTo)(const PropValue* self, void* buffer);
};
#pragma GCC diagnostic pop

// Every value object starts with its routine table.
struct PropValue {
  const PropValueRoutines* routines;
};

struct PropSIntLayout {
  const PropValueRoutines* routines;
  int32_t value;
};
struct PropUIntLayout {
  const PropValueRoutines* routines;
  uint32_t value;
};
struct PropFloatLayout {
  const PropValueRoutines* routines;
  float value;
};
struct PropSizeLayout {
  const PropValueRoutines* routines;
  int32_t width;
  int32_t height;
};
struct PropWStrLayout {
  const PropValueRoutines* routines;
  char16_t* text;  // terminated; owned by the object
};
struct PropAStrLayout {
  const PropValueRoutines* routines;
  char* text;  // terminated, in the system code page
};
struct PropBuffLayout {
  const PropValueRoutines* routines;
  uint32_t size;
  uint8_t* bytes;  // `size` bytes owned by the object
};
// "DBLE" and "INT2": a 64-bit field, aligned to 8 by the host's compiler.
struct PropWideLayout {
  const PropValueRoutines* routines;
  alignas(8) uint8_t value[8];
};

#if !defined(_WIN64) && !defined(__x86_64__)
static_assert(sizeof(PropValueRoutines) == 6 * 4, "six 32-bit slots");
static_assert(sizeof(PropSIntLayout) == 8 && sizeof(PropUIntLayout) == 8 && sizeof(PropFloatLayout) == 8,
              "a number after the table pointer");
static_assert(sizeof(PropSizeLayout) == 12, "width and height after the table pointer");
static_assert(sizeof(PropWStrLayout) == 8 && sizeof(PropAStrLayout) == 8, "a text pointer after the table pointer");
static_assert(sizeof(PropBuffLayout) == 12 && offsetof(PropBuffLayout, bytes) == 8, "size, then the bytes");
static_assert(sizeof(PropWideLayout) == 16 && offsetof(PropWideLayout, value) == 8, "64-bit field at 8");
#endif

}  // namespace Kestrune::Host
