// ACEInfo: the record that describes one action, condition or expression to the host, built
// from the descriptor. The host reads it from its `ID` field on; `floatFlags` before it is the
// framework's own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestrune {

// Laid out as the host reads it: 16-bit fields, then n parameter type codes and n parameter
// name codes (all zero), so a record for n parameters occupies 8 + 4n bytes.
struct ACEInfo {
  uint16_t floatFlags;   // bit i: parameter i is a float
  uint16_t ID;           // the entry's number
  uint16_t flags;        // actions: 8 run-time only; conditions: 0 triggered, 0x220 not;
                         // expressions: the return type code (0 integer, 1 text, 2 float)
  uint16_t numOfParams;  // at most 16

  // The parameter type codes, stored right after the fixed fields.
  uint16_t* Parameters() { return reinterpret_cast<uint16_t*>(this + 1); }
  const uint16_t* Parameters() const { return reinterpret_cast<const uint16_t*>(this + 1); }
  // What the host is handed: the record from its ID field on.
  const void* HostView() const { return &ID; }

  // A zero-filled record for n parameters, released with Free; null when out of memory.
  static ACEInfo* Allocate(size_t parameterCount);
  static void Free(ACEInfo* info);
};
static_assert(sizeof(ACEInfo) == 8, "ACEInfo's fixed part is 8 bytes");

// Expression return type codes.
enum ExpressionReturn : uint16_t { ReturnInteger = 0, ReturnText = 1, ReturnFloat = 2 };
// Condition flags.
constexpr uint16_t kConditionNotTriggeredFlags = 0x220;
constexpr uint16_t kActionRuntimeOnlyFlag = 8;

}  // namespace Kestrune
