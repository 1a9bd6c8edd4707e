// The host's own value objects: what the editor hands the library in SetPropValue and answers
// for its own properties (request 6), with the routine table the host's compiler lays out
// (host/prop_value.h). Also reads the value objects the library answers from GetPropValue,
// through their routine table only.
#pragma once

#include "host/prop_value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace HostSim {

using Kestrune::Host::PropValue;

// New host objects; the receiver frees them with their `release` slot. Null when out of memory.
PropValue* MakeWideTextValue(const std::u16string& text);       // "STRW"
PropValue* MakeNarrowTextValue(const std::string& text);        // "STRA" (the bytes as given)
PropValue* MakeSignedValue(int32_t value);                      // "INT "
PropValue* MakeUnsignedValue(uint32_t value);                   // "DWRD"
PropValue* MakeFloatValue(float value);                         // "FLOT"
PropValue* MakeSizeValue(int32_t width, int32_t height);        // "SIZE"
PropValue* MakeDoubleValue(double value);                       // "DBLE"
PropValue* MakeInt64Value(int64_t value);                       // "INT2"
PropValue* MakeBufferValue(const std::vector<uint8_t>& bytes);  // "DATA"

// Releases a value object through its own table (host objects and library objects alike).
void ReleaseValue(PropValue* value);
// The class code that a value object's own table answers.
uint32_t ClassCodeOfValue(const PropValue* value);

// A value object of the library as the grid shows it: "INT " and "DWRD" in decimal, "FLOT" in
// the shortest form, "SIZE" as "W x H", "STRW" in double quotes with the script's escapes,
// "DATA" as its bytes in hexadecimal. `ok` false when the class code is not one the library
// may answer (the text then names the code).
struct ShownValue {
  bool ok = true;
  std::string text;
};
ShownValue ShowValue(const PropValue* value);

// The four characters of a class code ("INT ").
std::string ClassCodeText(uint32_t code);

}  // namespace HostSim
