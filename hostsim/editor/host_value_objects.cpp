// The host's value classes. Each object is one of the layouts of host/prop_value.h allocated
// with new; owned texts and bytes are allocated with new[] and freed by `release` (as the
// host's classes do: `destroy` leaves them alone).
#include "hostsim/editor/host_value_objects.h"

#include "hostsim/runtime/host_export_types.h"
#include "hostsim/script/output_format.h"
#include "hostsim/script/text_encoding.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

namespace HostSim {

namespace Host = Kestrune::Host;

namespace {

// The library's description of a value object's routine table (host/prop_value.h) is the one
// the host's compiler lays out: slot by slot the host's member types, one code address each.
template <typename Declared, typename Host>
constexpr bool kSameSlot = std::is_same<Declared, Host>::value;
using Slots = Host::PropValueRoutines;
// Each check ties one member of the library's table description to the host's slot: it must have
// the same routine type and sit at a byte offset of slot number times pointer size. A reordered or
// retyped member then fails the build instead of calling the wrong routine. The last check also
// requires the table to hold exactly SlotCount slots.
static_assert(kSameSlot<decltype(Slots::destroy), HostTypes::ValueDestroy> &&
                  offsetof(Slots, destroy) == HostTypes::SlotDestroy * sizeof(void*),
              "slot 0 destroys, with a flag");
static_assert(kSameSlot<decltype(Slots::release), HostTypes::ValueRelease> &&
                  offsetof(Slots, release) == HostTypes::SlotRelease * sizeof(void*),
              "slot 1 releases");
static_assert(kSameSlot<decltype(Slots::clone), HostTypes::ValueClone> &&
                  offsetof(Slots, clone) == HostTypes::SlotClone * sizeof(void*),
              "slot 2 clones");
static_assert(kSameSlot<decltype(Slots::equals), HostTypes::ValueEquals> &&
                  offsetof(Slots, equals) == HostTypes::SlotEquals * sizeof(void*),
              "slot 3 compares");
static_assert(kSameSlot<decltype(Slots::classCode), HostTypes::ValueClassCode> &&
                  offsetof(Slots, classCode) == HostTypes::SlotClassCode * sizeof(void*),
              "slot 4 answers the class code");
static_assert(kSameSlot<decltype(Slots::writeTo), HostTypes::ValueWriteTo> &&
                  offsetof(Slots, writeTo) == HostTypes::SlotWriteTo * sizeof(void*) &&
                  sizeof(Slots) == HostTypes::SlotCount * sizeof(void*),
              "slot 5 writes the flat bytes, and is the last");

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"

// One routine table per class; the code slot tells the classes apart, so the shared routines
// switch on it.
uint32_t CodeOf(const PropValue* self) {
  // Asks the object's own class-code slot, so for the host's objects the call comes back into the
  // matching code routine made by HOSTSIM_VALUE_CLASS below.
  return ClassCodeOfValue(self);
}

// Value-initialises the layout, so texts, bytes and numbers start as null or zero, then stores the
// class's table in the object's routines word. Null when memory runs out; every caller checks
// before filling fields.
template <typename Layout>
Layout* Allocate(const Host::PropValueRoutines* table) {
  auto* object = new (std::nothrow) Layout{};
  if (object) object->routines = table;
  return object;
}

// Only the text and buffer classes own storage from new[]; the fixed-size classes hold their value
// inside the object, so nothing else is freed here.
void FreeOwned(PropValue* self) {
  switch (CodeOf(self)) {
    case Host::kClassWStr:
      delete[] reinterpret_cast<Host::PropWStrLayout*>(self)->text;
      break;
    case Host::kClassAStr:
      delete[] reinterpret_cast<Host::PropAStrLayout*>(self)->text;
      break;
    case Host::kClassBuff:
      delete[] reinterpret_cast<Host::PropBuffLayout*>(self)->bytes;
      break;
    default:
      break;
  }
}

// Deletes with the layout type the object was made with, picked by class code; the double and
// 64-bit integer classes share the 8-byte layout.
void DeleteObject(PropValue* self) {
  switch (CodeOf(self)) {
    case Host::kClassWStr:
      delete reinterpret_cast<Host::PropWStrLayout*>(self);
      break;
    case Host::kClassAStr:
      delete reinterpret_cast<Host::PropAStrLayout*>(self);
      break;
    case Host::kClassBuff:
      delete reinterpret_cast<Host::PropBuffLayout*>(self);
      break;
    case Host::kClassSize:
      delete reinterpret_cast<Host::PropSizeLayout*>(self);
      break;
    case Host::kClassDouble:
    case Host::kClassInt64:
      delete reinterpret_cast<Host::PropWideLayout*>(self);
      break;
    default:  // the 4-byte classes share one layout size
      delete reinterpret_cast<Host::PropSIntLayout*>(self);
      break;
  }
}

// Bit 1 of `flags` deletes the object itself, and flags 0 does nothing. Either way `self` comes
// back and owned texts and bytes stay allocated.
PropValue* HOSTSIM_THISCALL Destroy(PropValue* self, uint32_t flags) {
  if (flags & 1) DeleteObject(self);
  return self;
}
// Owned storage goes first because FreeOwned reads its pointer from the object, which is gone
// after DeleteObject.
void HOSTSIM_THISCALL Release(PropValue* self) {
  FreeOwned(self);
  DeleteObject(self);
}

// The bytes a value stands for, as a record stores them.
std::vector<uint8_t> FlatBytes(const PropValue* self) {
  std::vector<uint8_t> out;
  const auto append = [&out](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  switch (CodeOf(self)) {
    // Wide text includes its terminator: "ab" counts n = 2 and gives 6 bytes.
    case Host::kClassWStr: {
      const char16_t* text = reinterpret_cast<const Host::PropWStrLayout*>(self)->text;
      size_t n = 0;
      while (text && text[n]) ++n;
      append(text, (n + 1) * sizeof(char16_t));
      break;
    }
    // A null narrow text stands for no bytes at all, while a present one includes its zero byte.
    case Host::kClassAStr: {
      const char* text = reinterpret_cast<const Host::PropAStrLayout*>(self)->text;
      append(text, text ? std::strlen(text) + 1 : 0);
      break;
    }
    case Host::kClassBuff: {
      const auto* buff = reinterpret_cast<const Host::PropBuffLayout*>(self);
      append(buff->bytes, buff->size);
      break;
    }
    case Host::kClassSize: {
      const auto* size = reinterpret_cast<const Host::PropSizeLayout*>(self);
      append(&size->width, 4);
      append(&size->height, 4);
      break;
    }
    case Host::kClassDouble:
    case Host::kClassInt64:
      append(reinterpret_cast<const Host::PropWideLayout*>(self)->value, 8);
      break;
    // Any other class code gives the 4 bytes of the one field of the shared 4-byte layout.
    default:
      append(&reinterpret_cast<const Host::PropSIntLayout*>(self)->value, 4);
      break;
  }
  return out;
}

// Declared ahead because each table made by HOSTSIM_VALUE_CLASS names Clone, while Clone itself
// needs DoubleTable and Int64Table, which the macro defines first.
PropValue* HOSTSIM_THISCALL Clone(const PropValue* self);
// Equal only with the same class code and the same flat bytes: two text objects holding the same
// text are equal, but signed and unsigned values with the same bits are not. A null `other`
// answers 0.
int HOSTSIM_THISCALL Equals(const PropValue* self, const PropValue* other) {
  return other && CodeOf(self) == CodeOf(other) && FlatBytes(self) == FlatBytes(other) ? 1 : 0;
}
// Answers the byte count in every case but copies only into a non-null buffer, so a null buffer
// just learns the size.
uint32_t HOSTSIM_THISCALL WriteTo(const PropValue* self, void* buffer) {
  const std::vector<uint8_t> bytes = FlatBytes(self);
  if (buffer && !bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  return static_cast<uint32_t>(bytes.size());
}

// Each class gets a routine answering its constant code and a table initialised with Destroy,
// Release, Clone, Equals, that code routine and WriteTo; the tables differ only in the code slot.
#define HOSTSIM_VALUE_CLASS(name, code)                     \
  uint32_t HOSTSIM_THISCALL name##Code(const PropValue*) { \
    return code;                                            \
  }                                                         \
  const Host::PropValueRoutines name##Table{Destroy, Release, Clone, Equals, name##Code, WriteTo};
HOSTSIM_VALUE_CLASS(WStr, Host::kClassWStr)
HOSTSIM_VALUE_CLASS(AStr, Host::kClassAStr)
HOSTSIM_VALUE_CLASS(SInt, Host::kClassSInt)
HOSTSIM_VALUE_CLASS(UInt, Host::kClassUInt)
HOSTSIM_VALUE_CLASS(Float, Host::kClassFloat)
HOSTSIM_VALUE_CLASS(Size, Host::kClassSize)
HOSTSIM_VALUE_CLASS(Double, Host::kClassDouble)
HOSTSIM_VALUE_CLASS(Int64, Host::kClassInt64)
HOSTSIM_VALUE_CLASS(Buff, Host::kClassBuff)
#undef HOSTSIM_VALUE_CLASS

template <typename Layout, typename Field>
PropValue* MakeFixed(const Host::PropValueRoutines* table, Field value) {
  // Copies the bytes of `value` into the layout's field, using that field's size instead of
  // assigning, so a float keeps its exact bit pattern.
  Layout* object = Allocate<Layout>(table);
  if (!object) return nullptr;
  std::memcpy(&object->value, &value, sizeof object->value);
  return reinterpret_cast<PropValue*>(object);
}

// Takes 8 raw bytes for both double and 64-bit integer values; only the table decides how they are
// read.
PropValue* MakeWide(const Host::PropValueRoutines* table, const void* bytes) {
  auto* object = Allocate<Host::PropWideLayout>(table);
  if (object) std::memcpy(object->value, bytes, 8);
  return reinterpret_cast<PropValue*>(object);
}

// Text, buffer and size copies go through the public constructors, so the clone owns new storage
// and releasing either object leaves the other intact. Null when memory runs out.
PropValue* HOSTSIM_THISCALL Clone(const PropValue* self) {
  switch (CodeOf(self)) {
    case Host::kClassWStr: {
      const char16_t* text = reinterpret_cast<const Host::PropWStrLayout*>(self)->text;
      // A null text clones as an empty text, which then does have storage.
      return MakeWideTextValue(text ? std::u16string(text) : std::u16string());
    }
    case Host::kClassAStr: {
      const char* text = reinterpret_cast<const Host::PropAStrLayout*>(self)->text;
      return MakeNarrowTextValue(text ? text : "");
    }
    case Host::kClassBuff: {
      const auto* buff = reinterpret_cast<const Host::PropBuffLayout*>(self);
      return MakeBufferValue(std::vector<uint8_t>(buff->bytes, buff->bytes + buff->size));
    }
    case Host::kClassSize: {
      const auto* size = reinterpret_cast<const Host::PropSizeLayout*>(self);
      return MakeSizeValue(size->width, size->height);
    }
    case Host::kClassDouble:
      return MakeWide(&DoubleTable, reinterpret_cast<const Host::PropWideLayout*>(self)->value);
    case Host::kClassInt64:
      return MakeWide(&Int64Table, reinterpret_cast<const Host::PropWideLayout*>(self)->value);
    // 4-byte classes reuse the original's table, so a signed, unsigned or float value keeps its
    // class in the copy.
    default: {
      auto* copy = Allocate<Host::PropSIntLayout>(self->routines);
      if (copy) copy->value = reinterpret_cast<const Host::PropSIntLayout*>(self)->value;
      return reinterpret_cast<PropValue*>(copy);
    }
  }
}

#pragma GCC diagnostic pop

// Converts to UTF-8 first, since the script's quoting works on UTF-8 text.
std::string Quote(const std::u16string& text) {
  return FormatQuoted(Value::Text(Utf16ToUtf8(text)));
}

}  // namespace

// Allocates the text length plus one unit and copies through the terminator: "ab" takes 3 units, 6
// bytes. If the text cannot be allocated the object is deleted again and null comes back.
PropValue* MakeWideTextValue(const std::u16string& text) {
  auto* object = Allocate<Host::PropWStrLayout>(&WStrTable);
  if (!object) return nullptr;
  object->text = new (std::nothrow) char16_t[text.size() + 1];
  if (!object->text) {
    delete object;
    return nullptr;
  }
  std::memcpy(object->text, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return reinterpret_cast<PropValue*>(object);
}

PropValue* MakeNarrowTextValue(const std::string& text) {
  auto* object = Allocate<Host::PropAStrLayout>(&AStrTable);
  if (!object) return nullptr;
  // The bytes are copied unchanged with a zero byte added; no encoding is checked or converted.
  object->text = new (std::nothrow) char[text.size() + 1];
  if (!object->text) {
    delete object;
    return nullptr;
  }
  std::memcpy(object->text, text.c_str(), text.size() + 1);
  return reinterpret_cast<PropValue*>(object);
}

PropValue* MakeSignedValue(int32_t value) {
  return MakeFixed<Host::PropSIntLayout>(&SIntTable, value);
}
PropValue* MakeUnsignedValue(uint32_t value) {
  return MakeFixed<Host::PropUIntLayout>(&UIntTable, value);
}
PropValue* MakeFloatValue(float value) {
  return MakeFixed<Host::PropFloatLayout>(&FloatTable, value);
}
PropValue* MakeSizeValue(int32_t width, int32_t height) {
  auto* object = Allocate<Host::PropSizeLayout>(&SizeTable);
  if (!object) return nullptr;
  object->width = width;
  object->height = height;
  return reinterpret_cast<PropValue*>(object);
}
PropValue* MakeDoubleValue(double value) {
  return MakeWide(&DoubleTable, &value);
}
PropValue* MakeInt64Value(int64_t value) {
  return MakeWide(&Int64Table, &value);
}
PropValue* MakeBufferValue(const std::vector<uint8_t>& bytes) {
  auto* object = Allocate<Host::PropBuffLayout>(&BuffTable);
  if (!object) return nullptr;
  // An empty buffer still gets one byte, so `bytes` is not null, but `size` stays 0: FlatBytes
  // then gives no bytes and ShowValue prints a dash.
  object->bytes = new (std::nothrow) uint8_t[bytes.empty() ? 1 : bytes.size()];
  if (!object->bytes) {
    delete object;
    return nullptr;
  }
  if (!bytes.empty()) std::memcpy(object->bytes, bytes.data(), bytes.size());
  object->size = static_cast<uint32_t>(bytes.size());
  return reinterpret_cast<PropValue*>(object);
}

// The library's objects are called as the host's compiler calls them: slot by number in the
// table the object's first word points to, `this` in ECX on the 32-bit host.
void ReleaseValue(PropValue* value) {
  // Does nothing for a null object, one without a table, or an empty release slot. The slot is
  // found by number in the object's own table, so library objects are freed by their own code.
  if (!value || !value->routines) return;
  const auto release = HostTypes::ValueSlotOf<HostTypes::ValueRelease>(value, HostTypes::SlotRelease);
  if (release) CallLibrary("value object's release slot", release, value);
}

uint32_t ClassCodeOfValue(const PropValue* value) {
  // Unlike ReleaseValue this checks neither the object nor its slot; ShowValue does those checks
  // before calling it.
  const auto classCode = HostTypes::ValueSlotOf<HostTypes::ValueClassCode>(value, HostTypes::SlotClassCode);
  return CallLibrary("value object's class-code slot", classCode, value);
}

std::string ClassCodeText(uint32_t code) {
  std::string text(4, ' ');
  // Most significant byte first: byte i comes from a shift of 24 − 8·i, so 0x41424344 gives the
  // characters A, B, C, D in that order.
  for (int i = 0; i < 4; ++i) text[static_cast<size_t>(i)] = static_cast<char>(code >> (24 - 8 * i));
  return text;
}

ShownValue ShowValue(const PropValue* value) {
  ShownValue shown;
  // Refused before any call when no class-code slot can be reached.
  if (!value || !value->routines || !value->routines->classCode) {
    shown.ok = false;
    shown.text = "a value object without a routine table";
    return shown;
  }
  const uint32_t code = ClassCodeOfValue(value);
  switch (code) {
    case Host::kClassSInt:
      shown.text = std::to_string(reinterpret_cast<const Host::PropSIntLayout*>(value)->value);
      break;
    case Host::kClassUInt:
      shown.text = std::to_string(reinterpret_cast<const Host::PropUIntLayout*>(value)->value);
      break;
    case Host::kClassFloat:
      shown.text = FormatFloat(reinterpret_cast<const Host::PropFloatLayout*>(value)->value);
      break;
    case Host::kClassSize: {
      const auto* size = reinterpret_cast<const Host::PropSizeLayout*>(value);
      shown.text = std::to_string(size->width) + " x " + std::to_string(size->height);
      break;
    }
    case Host::kClassWStr: {
      const char16_t* text = reinterpret_cast<const Host::PropWStrLayout*>(value)->text;
      shown.text = Quote(text ? std::u16string(text) : std::u16string());
      break;
    }
    case Host::kClassBuff: {
      const auto* buff = reinterpret_cast<const Host::PropBuffLayout*>(value);
      shown.text = "bytes " + (buff->size ? HexBytes(std::string(buff->bytes, buff->bytes + buff->size)) : "-");
      break;
    }
    // Narrow-text, double and 64-bit integer values land here, as do unknown codes. `ok` is then
    // false and the text names the code's four characters.
    default:
      shown.ok = false;
      shown.text = "a value of class \"" + ClassCodeText(code) + "\"";
      break;
  }
  return shown;
}

}  // namespace HostSim
