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

// Parameter type codes of actions and conditions, as the host reads them from a record; the
// table builder maps descriptor type names to them and the dispatch decodes by them.
enum ParamCode : uint16_t {
  ParamObject = 1,
  ParamTime = 2,
  ParamSample = 6,
  ParamMusic = 7,
  ParamPosition = 8,
  ParamCreate = 9,
  ParamAnimation = 10,
  ParamNothing = 11,
  ParamPlayer = 12,
  ParamEvery = 13,
  ParamKey = 14,
  ParamSpeed = 15,
  ParamJoyDirection = 17,
  ParamShoot = 18,
  ParamZone = 19,
  ParamSysCreate = 20,
  ParamInteger = 22,  // also a float when the record's float bit is set
  ParamComparison = 23,
  ParamColour = 24,
  ParamFrame = 26,
  ParamSampleLoop = 27,
  ParamMusicLoop = 28,
  ParamNewDirection = 29,
  ParamTextNumber = 30,
  ParamClick = 31,
  ParamProgram = 33,
  ParamFilename = 40,
  ParamText = 45,
  ParamTextComparison = 46,
  ParamFilename2 = 63,
  ParamEffect = 64,
  ParamRuntime = 65,
  ParamCustomFirst = 1000,  // "CustomN" is 1000 + N
};

// Parameter type codes of expressions.
enum ExpParamCode : uint16_t { ExpParamNumber = 1, ExpParamText = 3 };

// Expression return type codes.
enum ExpressionReturn : uint16_t { ReturnInteger = 0, ReturnText = 1, ReturnFloat = 2 };
// Condition flags.
constexpr uint16_t kConditionNotTriggeredFlags = 0x220;
constexpr uint16_t kActionRuntimeOnlyFlag = 8;

}  // namespace Kestrune
