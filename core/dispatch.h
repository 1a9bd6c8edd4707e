// The routines in every slot of the routine tables: they find the object's Extension, read the
// entry number from the object header, decode the parameters as the entry's ACEInfo describes
// them and call the member operation linked for that number.
#pragma once

#include "core/ace_info.h"
#include "core/member_call.h"
#include "host/host_interface.h"

namespace Kestrune {

class ExtensionBase;

// Reads the parameters of one action or condition call. Slot order of the virtual operations
// is fixed: GetFloat, GetString, GetInteger, GetObject.
class ACEParamReader {
 public:
  virtual ~ACEParamReader() = default;
  virtual float GetFloat(int index) = 0;
  // Text pointer, or the raw pointer-sized value for parameters of other types.
  virtual Host::HostWord GetString(int index) = 0;
  virtual int32_t GetInteger(int index, int type) = 0;
  // An object parameter record, or (conditions) an object-info-list index.
  virtual Host::HostWord GetObject(int index) = 0;
};

// The reader for the host: one on the stack per call.
class ConditionOrActionManager_Windows final : public ACEParamReader {
 public:
  // Prepares reading: with at most two parameters, the values come from `first` and `second`
  // (floats from the host's value-of-parameter routine); otherwise from the host's
  // next-parameter routine as they are read. `info` may be null (no record was built).
  ConditionOrActionManager_Windows(bool isCondition, Host::RUNDATA* rdPtr, const ACEInfo* info, Host::HostWord first,
                                   Host::HostWord second);
  float GetFloat(int index) override;
  Host::HostWord GetString(int index) override;
  int32_t GetInteger(int index, int type) override;
  Host::HostWord GetObject(int index) override;

  Host::RUNDATA* rdPtr;
  bool isTwoOrLess;
  bool isCondition;
  Host::HostWord first = 0;  // the call's first and second values (at most two parameters)
  Host::HostWord second = 0;
  uint8_t* paramsAtStart = nullptr;  // the host's current-parameter pointer when the call began

 private:
  void TakeFirstTwo(const ACEInfo& info, int count);
  Host::HostWord Next(int kind);
  int32_t ReadInteger(int type);
  Host::HostWord Pick(int index) const { return index == 0 ? first : second; }
  int16_t GetOIListIndexFromObjectParam(int index) const;
};

// Reads the parameters of entry `id` through `reader` and calls `function`. Answers the
// function's result: the full 32 bits for a comparison call, else its low 8 bits; 0 (after a
// box) when a text parameter came as a null pointer.
Host::HostWord ActionOrCondition(const MemberCall& function, int id, ExtensionBase* ext, const ACEInfo& info,
                                 ACEParamReader& reader, bool isCondition);

// The Extension of an instance, found at the position its OEFLAGS give; a null pointer there
// ends the process with the OEFLAGS fatal error.
ExtensionBase* LocateExtension(Host::RUNDATA* rdPtr);

}  // namespace Kestrune

namespace Tavi {
short KESTRUNE_HOSTCALL Action(Kestrune::Host::RUNDATA* rdPtr, Kestrune::Host::HostWord first,
                               Kestrune::Host::HostWord second);
Kestrune::Host::HostWord KESTRUNE_HOSTCALL Condition(Kestrune::Host::RUNDATA* rdPtr, Kestrune::Host::HostWord first,
                                                     Kestrune::Host::HostWord second);
Kestrune::Host::HostWord KESTRUNE_HOSTCALL Expression(Kestrune::Host::RUNDATA* rdPtr, Kestrune::Host::HostWord unused);
}  // namespace Tavi
