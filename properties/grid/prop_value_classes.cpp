// The value classes' routines. Every object comes from std::malloc and goes back with
// std::free in its destroy slot; a text or buffer is freed with its object, so whichever of
// release or destroy(flag 1) the host calls, nothing leaks and nothing is freed twice.
#include "properties/grid/prop_value_classes.h"

#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// The routines are the host's member calls (thiscall on the 32-bit host); GCC notes the
// attribute on plain functions under -Wattributes.
#pragma GCC diagnostic ignored "-Wattributes"

namespace Kestrune::Properties {
namespace {

using Host::PropValue;
using Host::PropValueRoutines;

// The object is built in memory from `std::malloc`, so only `std::free` in a destroy slot may end
// it. Value-initialisation leaves every field zero until `New` fills them.
template <typename Layout>
Layout* Allocate(const PropValueRoutines* routines) noexcept {
  void* memory = std::malloc(sizeof(Layout));
  if (memory == nullptr) return nullptr;
  Layout* object = new (memory) Layout{};
  object->routines = routines;
  return object;
}

// Destroy for the classes that own nothing besides the object.
PropValue* KESTRUNE_THISCALL DestroyPlain(PropValue* self, uint32_t flags) noexcept {
  // Bit 1 frees the object itself. Without it the memory stays and `self` is answered, so for the
  // text and buffer classes such a call frees only what the object owns.
  if (flags & 1) {
    std::free(self);
    return nullptr;
  }
  return self;
}
// Release is destroy with flag 1, so either entry point ends the object the same way.
void KESTRUNE_THISCALL ReleasePlain(PropValue* self) noexcept {
  DestroyPlain(self, 1);
}

// Both codes are read through the objects' own tables. A host object with the same class code
// therefore counts as the same class, and `Equals` then reads it through this class's layout. The
// other's table and its class-code slot are checked before any call is made through them.
bool SameClass(const PropValue* self, const PropValue* other) noexcept {
  return other != nullptr && other->routines != nullptr && other->routines->classCode != nullptr &&
         ClassCodeOf(other) == ClassCodeOf(self);
}

// Writes `size` bytes of `bytes` when `buffer` is given; answers the size either way.
uint32_t WriteBytes(void* buffer, const void* bytes, size_t size) noexcept {
  // A null buffer turns the call into a size query that copies nothing.
  if (buffer != nullptr && size > 0) std::memcpy(buffer, bytes, size);
  return static_cast<uint32_t>(size);
}

// ---- numbers ----

template <typename Layout, uint32_t Code>
struct NumberClass {
  static PropValue* KESTRUNE_THISCALL Clone(const PropValue* self) noexcept {
    // The copy takes `self`'s routine table, so it shares the original's class. A failed
    // allocation answers null.
    Layout* copy = Allocate<Layout>(self->routines);
    if (copy == nullptr) return nullptr;
    copy->value = reinterpret_cast<const Layout*>(self)->value;
    return reinterpret_cast<PropValue*>(copy);
  }
  static int KESTRUNE_THISCALL Equals(const PropValue* self, const PropValue* other) noexcept {
    if (!SameClass(self, other)) return 0;
    // Floating-point equality for the float class: NaN equals nothing.
    return reinterpret_cast<const Layout*>(self)->value == reinterpret_cast<const Layout*>(other)->value;
  }
  static uint32_t KESTRUNE_THISCALL ClassCode(const PropValue*) noexcept { return Code; }
  // The raw bytes of the value field are written in memory order, `sizeof value` of them.
  static uint32_t KESTRUNE_THISCALL WriteTo(const PropValue* self, void* buffer) noexcept {
    const auto& value = reinterpret_cast<const Layout*>(self)->value;
    return WriteBytes(buffer, &value, sizeof value);
  }
  // The slots are filled in the field order of `PropValueRoutines`: destroy, release, clone,
  // equals, class code, write.
  static constexpr PropValueRoutines kRoutines{DestroyPlain, ReleasePlain, Clone, Equals, ClassCode, WriteTo};
};

using SIntClass = NumberClass<Host::PropSIntLayout, Host::kClassSInt>;
using UIntClass = NumberClass<Host::PropUIntLayout, Host::kClassUInt>;
using FloatClass = NumberClass<Host::PropFloatLayout, Host::kClassFloat>;

// ---- size ----

struct SizeClass {
  static const Host::PropSizeLayout* Of(const PropValue* value) noexcept {
    return reinterpret_cast<const Host::PropSizeLayout*>(value);
  }
  static PropValue* KESTRUNE_THISCALL Clone(const PropValue* self) noexcept {
    // Cloning goes through `New`, so a failed allocation answers null just as creation does.
    return Prop_Size::New(Of(self)->width, Of(self)->height);
  }
  static int KESTRUNE_THISCALL Equals(const PropValue* self, const PropValue* other) noexcept {
    return SameClass(self, other) && Of(self)->width == Of(other)->width && Of(self)->height == Of(other)->height;
  }
  static uint32_t KESTRUNE_THISCALL ClassCode(const PropValue*) noexcept { return Host::kClassSize; }
  static uint32_t KESTRUNE_THISCALL WriteTo(const PropValue* self, void* buffer) noexcept {
    // Width comes first, then height: two 32-bit integers, 8 bytes in all.
    const int32_t both[2] = {Of(self)->width, Of(self)->height};
    return WriteBytes(buffer, both, sizeof both);
  }
  static constexpr PropValueRoutines kRoutines{DestroyPlain, ReleasePlain, Clone, Equals, ClassCode, WriteTo};
};

// ---- wide text ----

struct WStrClass {
  static Host::PropWStrLayout* Of(PropValue* value) noexcept { return reinterpret_cast<Host::PropWStrLayout*>(value); }
  static const Host::PropWStrLayout* Of(const PropValue* value) noexcept {
    return reinterpret_cast<const Host::PropWStrLayout*>(value);
  }
  static PropValue* KESTRUNE_THISCALL Destroy(PropValue* self, uint32_t flags) noexcept {
    // The text is freed and its pointer cleared before the object is handled. A destroy without
    // bit 1 followed by a release therefore frees the text only once.
    std::free(Of(self)->text);
    Of(self)->text = nullptr;
    return DestroyPlain(self, flags);
  }
  static void KESTRUNE_THISCALL Release(PropValue* self) noexcept { Destroy(self, 1); }
  static PropValue* KESTRUNE_THISCALL Clone(const PropValue* self) noexcept {
    const char16_t* text = Of(self)->text;
    // The length is measured up to the terminator, which `New` always writes, so the clone holds
    // the same units.
    return Prop_WStr::New(text, Platform::Utf16Length(text));
  }
  static int KESTRUNE_THISCALL Equals(const PropValue* self, const PropValue* other) noexcept {
    if (!SameClass(self, other)) return 0;
    const char16_t* a = Of(self)->text;
    const char16_t* b = Of(other)->text;
    if (a == b || a == nullptr || b == nullptr) return 1;
    while (*a != 0 && *a == *b) ++a, ++b;
    // The loop stops at the first differing unit or at `a`'s terminator. The texts are equal only
    // if `b` ends there too: "ab" against "abc" compares 0 with 'c' and answers 0.
    return *a == *b;
  }
  static uint32_t KESTRUNE_THISCALL ClassCode(const PropValue*) noexcept { return Host::kClassWStr; }
  // The text as a record stores it: UTF-8 without terminator.
  static uint32_t KESTRUNE_THISCALL WriteTo(const PropValue* self, void* buffer) noexcept {
    // The conversion builds a `std::string`, which can throw. Any throw answers 0 bytes instead of
    // leaving the routine.
    try {
      const char16_t* text = Of(self)->text;
      const std::string utf8 = Platform::Utf16ToUtf8(text, Platform::Utf16Length(text));
      // The size answered is the UTF-8 byte count, not the UTF-16 length: "é" is one unit but 2
      // bytes.
      return WriteBytes(buffer, utf8.data(), utf8.size());
    } catch (...) {
      return 0;
    }
  }
  static constexpr PropValueRoutines kRoutines{Destroy, Release, Clone, Equals, ClassCode, WriteTo};
};

// ---- bytes ----

struct BuffClass {
  static Host::PropBuffLayout* Of(PropValue* value) noexcept { return reinterpret_cast<Host::PropBuffLayout*>(value); }
  static const Host::PropBuffLayout* Of(const PropValue* value) noexcept {
    return reinterpret_cast<const Host::PropBuffLayout*>(value);
  }
  static PropValue* KESTRUNE_THISCALL Destroy(PropValue* self, uint32_t flags) noexcept {
    // Clearing both the pointer and the size leaves a later destroy or release with an empty
    // buffer to free.
    std::free(Of(self)->bytes);
    Of(self)->bytes = nullptr;
    Of(self)->size = 0;
    return DestroyPlain(self, flags);
  }
  static void KESTRUNE_THISCALL Release(PropValue* self) noexcept { Destroy(self, 1); }
  static PropValue* KESTRUNE_THISCALL Clone(const PropValue* self) noexcept {
    return Prop_Buff::New(Of(self)->bytes, Of(self)->size);
  }
  static int KESTRUNE_THISCALL Equals(const PropValue* self, const PropValue* other) noexcept {
    if (!SameClass(self, other)) return 0;
    const Host::PropBuffLayout* a = Of(self);
    const Host::PropBuffLayout* b = Of(other);
    // Buffers of different sizes answer 0. The same pointer, or two empty buffers, answers 1. A
    // null pointer with a nonzero size answers 0.
    if (a->size != b->size) return 0;
    if (a->bytes == b->bytes || a->size == 0) return 1;
    return a->bytes != nullptr && b->bytes != nullptr && std::memcmp(a->bytes, b->bytes, a->size) == 0;
  }
  static uint32_t KESTRUNE_THISCALL ClassCode(const PropValue*) noexcept { return Host::kClassBuff; }
  static uint32_t KESTRUNE_THISCALL WriteTo(const PropValue* self, void* buffer) noexcept {
    // A null bytes pointer writes nothing and answers 0, whatever `size` holds.
    return WriteBytes(buffer, Of(self)->bytes, Of(self)->bytes != nullptr ? Of(self)->size : 0);
  }
  static constexpr PropValueRoutines kRoutines{Destroy, Release, Clone, Equals, ClassCode, WriteTo};
};

}  // namespace

Host::PropValue* Prop_SInt::New(int32_t value) noexcept {
  // `value` is set only when allocation worked; otherwise null is answered.
  auto* object = Allocate<Host::PropSIntLayout>(&SIntClass::kRoutines);
  if (object != nullptr) object->value = value;
  return reinterpret_cast<PropValue*>(object);
}

Host::PropValue* Prop_UInt::New(uint32_t value) noexcept {
  auto* object = Allocate<Host::PropUIntLayout>(&UIntClass::kRoutines);
  if (object != nullptr) object->value = value;
  return reinterpret_cast<PropValue*>(object);
}

Host::PropValue* Prop_Float::New(float value) noexcept {
  auto* object = Allocate<Host::PropFloatLayout>(&FloatClass::kRoutines);
  if (object != nullptr) object->value = value;
  return reinterpret_cast<PropValue*>(object);
}

Host::PropValue* Prop_Size::New(int32_t width, int32_t height) noexcept {
  auto* object = Allocate<Host::PropSizeLayout>(&SizeClass::kRoutines);
  if (object == nullptr) return nullptr;
  object->width = width;
  object->height = height;
  return reinterpret_cast<PropValue*>(object);
}

Host::PropValue* Prop_WStr::New(const char16_t* text, size_t length) noexcept {
  if (text == nullptr) length = 0;
  // This guard stops `(length + 1) * 2` from wrapping. With a 32-bit `size_t`, a length of
  // 0x7FFFFFFF is refused, while 0x7FFFFFFE needs 0xFFFFFFFE bytes.
  if (length >= SIZE_MAX / sizeof(char16_t)) return nullptr;
  auto* copy = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
  if (copy == nullptr) return nullptr;
  if (length > 0) std::memcpy(copy, text, length * sizeof(char16_t));
  copy[length] = 0;
  // The text is allocated before the object, so when the object cannot be had the text is freed
  // and nothing leaks.
  auto* object = Allocate<Host::PropWStrLayout>(&WStrClass::kRoutines);
  if (object == nullptr) {
    std::free(copy);
    return nullptr;
  }
  object->text = copy;
  return reinterpret_cast<PropValue*>(object);
}

Host::PropValue* Prop_Buff::New(const void* bytes, uint32_t size) noexcept {
  // A null `bytes` forces the size to 0, so `memcpy` never reads through it and the object records
  // size 0.
  if (bytes == nullptr) size = 0;
  // Even an empty buffer gets its own allocation, so a non-null pointer always belongs to it.
  auto* copy = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
  if (copy == nullptr) return nullptr;
  if (size > 0) std::memcpy(copy, bytes, size);
  auto* object = Allocate<Host::PropBuffLayout>(&BuffClass::kRoutines);
  if (object == nullptr) {
    std::free(copy);
    return nullptr;
  }
  object->size = size;
  object->bytes = copy;
  return reinterpret_cast<PropValue*>(object);
}

uint32_t ClassCodeOf(const Host::PropValue* value) noexcept {
  // Each check guards the call made through the table, so a value without a class-code routine
  // answers 0.
  if (value == nullptr || value->routines == nullptr || value->routines->classCode == nullptr) return 0;
  return value->routines->classCode(value);
}

}  // namespace Kestrune::Properties
