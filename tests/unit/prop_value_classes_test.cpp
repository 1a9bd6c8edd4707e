// The six value classes called the way the host calls them: every slot by its number in the
// table the object's first word points to, with the host's member convention (on 32-bit
// Windows thiscall, checked for the bytes each callee takes off the stack: a slot moved, or a
// destroy that lost its flag argument, fails there), for clone, equals, class code, the
// flat-buffer write, release and destroy with its flag. Objects are released by the host's slots only, so LeakSanitizer catches a slot that
// forgets the text or bytes it owns, and AddressSanitizer one that frees twice.
#include "host/prop_value.h"
#include "hostsim/runtime/host_call.h"
#include "hostsim/runtime/host_export_types.h"
#include "properties/grid/prop_value_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Kestrune;
using namespace Kestrune::Properties;
using Host::PropValue;

namespace {

using Bytes = std::vector<uint8_t>;
namespace Slots = HostSim::HostTypes;

// The host's calls of the slots.
template <typename Pointer, typename... Given>
auto CallSlot(const PropValue* value, Slots::ValueSlot slot, Given... given) {
  return HostSim::CallLibrary("value class slot", Slots::ValueSlotOf<Pointer>(value, slot), given...);
}
uint32_t ClassCodeOf(const PropValue* v) {
  return CallSlot<Slots::ValueClassCode>(v, Slots::SlotClassCode, v);
}
uint32_t WriteTo(const PropValue* v, void* buffer) {
  return CallSlot<Slots::ValueWriteTo>(v, Slots::SlotWriteTo, v, buffer);
}
PropValue* Clone(const PropValue* v) {
  return CallSlot<Slots::ValueClone>(v, Slots::SlotClone, v);
}
int Equals(const PropValue* v, const PropValue* other) {
  return CallSlot<Slots::ValueEquals>(v, Slots::SlotEquals, v, other);
}
PropValue* Destroy(PropValue* v, uint32_t flags) {
  return CallSlot<Slots::ValueDestroy>(v, Slots::SlotDestroy, v, flags);
}
void Release(PropValue* v) {
  CallSlot<Slots::ValueRelease>(v, Slots::SlotRelease, v);
}

Bytes Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

Bytes Written(const PropValue* value) {
  const uint32_t needed = WriteTo(value, nullptr);
  Bytes bytes(needed + 4, 0xEE);  // four guard bytes that must stay untouched
  EXPECT_EQ(WriteTo(value, bytes.data()), needed);
  EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), Bytes(4, 0xEE));
  bytes.resize(needed);
  return bytes;
}

struct ClassCase {
  const char* name;
  std::function<PropValue*()> make;
  std::function<PropValue*()> makeOther;  // same class, another value
  uint32_t classCode;
  Bytes flat;  // what writeTo writes
};

const std::vector<ClassCase>& Cases() {
  static const std::vector<ClassCase> cases = {
      {"SInt", [] { return Prop_SInt::New(-5); }, [] { return Prop_SInt::New(5); }, Host::ClassCode("INT "),
       Le32(static_cast<uint32_t>(-5))},
      {"UInt", [] { return Prop_UInt::New(0xFFFFFFFFu); }, [] { return Prop_UInt::New(0); }, Host::ClassCode("DWRD"),
       Le32(0xFFFFFFFFu)},
      {"Float", [] { return Prop_Float::New(1.5f); }, [] { return Prop_Float::New(-1.5f); }, Host::ClassCode("FLOT"),
       Le32(FloatBits(1.5f))},
      {"Size", [] { return Prop_Size::New(640, -480); }, [] { return Prop_Size::New(640, 480); },
       Host::ClassCode("SIZE"), Concat(Le32(640), Le32(static_cast<uint32_t>(-480)))},
      {"WStr", [] { return Prop_WStr::New(u"caf\u00e9 \u20ac", 6); }, [] { return Prop_WStr::New(u"cafe", 4); },
       Host::ClassCode("STRW"), Bytes{'c', 'a', 'f', 0xC3, 0xA9, ' ', 0xE2, 0x82, 0xAC}},
      {"Buff", [] { return Prop_Buff::New("\x01\x00\x07", 3); }, [] { return Prop_Buff::New("\x01\x00\x08", 3); },
       Host::ClassCode("DATA"), Bytes{1, 0, 7}},
  };
  return cases;
}

TEST(PropValueClassesTest, EverySlotThroughTheTable) {
  for (const ClassCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    PropValue* value = c.make();
    PropValue* other = c.makeOther();
    ASSERT_NE(value, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ClassCodeOf(value), c.classCode);
    EXPECT_EQ(Written(value), c.flat);

    PropValue* copy = Clone(value);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, value);
    EXPECT_EQ(copy->routines, value->routines);
    EXPECT_EQ(Written(copy), c.flat);
    EXPECT_NE(Equals(value, copy), 0);
    EXPECT_NE(Equals(copy, value), 0);
    EXPECT_EQ(Equals(value, other), 0);
    EXPECT_EQ(Equals(other, value), 0);

    // The host frees either way: release, or destroy with the free flag (answering null).
    Release(value);
    EXPECT_EQ(Destroy(copy, 1), nullptr);
    Release(other);
  }
}

TEST(PropValueClassesTest, ValuesOfAnotherClassAreNeverEqual) {
  PropValue* sint = Prop_SInt::New(7);
  PropValue* uint = Prop_UInt::New(7);
  PropValue* buff = Prop_Buff::New("\x07\x00\x00\x00", 4);
  EXPECT_EQ(sint->routines->equals(sint, uint), 0);
  EXPECT_EQ(uint->routines->equals(uint, sint), 0);
  EXPECT_EQ(buff->routines->equals(buff, sint), 0);
  EXPECT_EQ(sint->routines->equals(sint, nullptr), 0);
  for (PropValue* v : {sint, uint, buff}) v->routines->release(v);
}

TEST(PropValueClassesTest, EqualityRulesOfTextsBuffersAndFloats) {
  // A missing text equals any text; the same text pointer equals itself.
  PropValue* text = Prop_WStr::New(u"abc", 3);
  PropValue* missing = Prop_WStr::New(u"x", 1);
  auto* missingLayout = reinterpret_cast<Host::PropWStrLayout*>(missing);
  char16_t* kept = missingLayout->text;
  missingLayout->text = nullptr;
  EXPECT_NE(text->routines->equals(text, missing), 0);
  EXPECT_NE(text->routines->equals(missing, text), 0);
  missingLayout->text = kept;
  EXPECT_EQ(text->routines->equals(text, missing), 0);
  PropValue* prefix = Prop_WStr::New(u"ab", 2);
  EXPECT_EQ(text->routines->equals(text, prefix), 0);
  EXPECT_EQ(text->routines->equals(prefix, text), 0);

  // Buffers: equal bytes of equal size; a prefix is not equal.
  PropValue* bytes = Prop_Buff::New("abc", 3);
  PropValue* shorter = Prop_Buff::New("ab", 2);
  EXPECT_EQ(bytes->routines->equals(bytes, shorter), 0);
  PropValue* empty1 = Prop_Buff::New(nullptr, 0);
  PropValue* empty2 = Prop_Buff::New("", 0);
  EXPECT_NE(empty1->routines->equals(empty1, empty2), 0);
  EXPECT_EQ(empty1->routines->writeTo(empty1, nullptr), 0u);

  // Floats compare as floats: NaN equals nothing, 0 equals -0.
  PropValue* nan = Prop_Float::New(std::nanf(""));
  PropValue* zero = Prop_Float::New(0.0f);
  PropValue* negativeZero = Prop_Float::New(-0.0f);
  EXPECT_EQ(nan->routines->equals(nan, nan), 0);
  EXPECT_NE(zero->routines->equals(zero, negativeZero), 0);

  for (PropValue* v : {text, missing, prefix, bytes, shorter, empty1, empty2, nan, zero, negativeZero})
    v->routines->release(v);
}

TEST(PropValueClassesTest, DestroyWithoutTheFreeFlagKeepsTheObject) {
  // The host's in-place destruction: the owned text goes, the object's memory stays the
  // caller's; destroying it again with the flag then frees only the object.
  PropValue* text = Prop_WStr::New(u"owned", 5);
  EXPECT_EQ(Destroy(text, 0), text);
  EXPECT_EQ(reinterpret_cast<Host::PropWStrLayout*>(text)->text, nullptr);
  EXPECT_EQ(Destroy(text, 1), nullptr);

  PropValue* buffer = Prop_Buff::New("12", 2);
  EXPECT_EQ(Destroy(buffer, 0), buffer);
  EXPECT_EQ(reinterpret_cast<Host::PropBuffLayout*>(buffer)->bytes, nullptr);
  Release(buffer);

  // The classes that own nothing: the object stays until destroyed with the flag.
  PropValue* number = Prop_SInt::New(-7);
  EXPECT_EQ(Destroy(number, 0), number);
  EXPECT_EQ(ClassCodeOf(number), Host::kClassSInt);
  EXPECT_EQ(Destroy(number, 1), nullptr);
}

TEST(PropValueClassesTest, NewCopiesTheCallersTextAndBytes) {
  char16_t text[] = u"abc";
  uint8_t bytes[] = {1, 2, 3};
  PropValue* wide = Prop_WStr::New(text, 2);  // only the first two units, terminated
  PropValue* buffer = Prop_Buff::New(bytes, 3);
  text[0] = u'z';
  bytes[0] = 9;
  EXPECT_EQ(std::u16string(reinterpret_cast<Host::PropWStrLayout*>(wide)->text), u"ab");
  EXPECT_EQ(reinterpret_cast<Host::PropBuffLayout*>(buffer)->bytes[0], 1);
  EXPECT_EQ(reinterpret_cast<Host::PropBuffLayout*>(buffer)->size, 3u);
  wide->routines->release(wide);
  buffer->routines->release(buffer);
}

#if !defined(_WIN64) && !defined(__x86_64__)
TEST(PropValueClassesTest, ObjectsHaveTheHostsSizes) {
  // What the host's compiler lays out on the 32-bit host: a table pointer, then the value.
  PropValue* size = Prop_Size::New(1, 2);
  const auto* layout = reinterpret_cast<const Host::PropSizeLayout*>(size);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&layout->height) - reinterpret_cast<const uint8_t*>(layout), 8);
  size->routines->release(size);
}
#endif

}  // namespace
