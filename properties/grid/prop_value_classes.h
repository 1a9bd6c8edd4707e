// The six host value classes the extension implements: each fills the host's object layout
// (host/prop_value.h) and points it at a static routine table, so the 32-bit host can call it.
// Objects, texts and bytes are allocated here and freed only by the object's own destroy and
// release slots, which the host calls. No routine lets an exception escape.
#pragma once

#include "host/prop_value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune::Properties {

// Each New answers a new object the host releases, or null when memory cannot be had.
struct Prop_SInt {
  static Host::PropValue* New(int32_t value) noexcept;
};
struct Prop_UInt {
  static Host::PropValue* New(uint32_t value) noexcept;
};
struct Prop_Float {
  static Host::PropValue* New(float value) noexcept;
};
struct Prop_Size {
  static Host::PropValue* New(int32_t width, int32_t height) noexcept;
};
struct Prop_WStr {
  // Copies `length` units of `text` (null with length 0: an empty text) and terminates them.
  static Host::PropValue* New(const char16_t* text, size_t length) noexcept;
};
struct Prop_Buff {
  static Host::PropValue* New(const void* bytes, uint32_t size) noexcept;
};

// The class code of any value object (the extension's or the host's), through its table.
uint32_t ClassCodeOf(const Host::PropValue* value) noexcept;

}  // namespace Kestrune::Properties
