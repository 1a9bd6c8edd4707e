// Decoding host calls into member operations of the Extension.
#include "core/dispatch.h"

#include "core/ace_tables.h"
#include "core/extension_base.h"
#include "core/framework_state.h"
#include "core/host_boundary.h"
#include "platform/platform.h"
#include "services/messages.h"

#include <cstring>
#include <string>

namespace Kestrune {
namespace {

constexpr int kMaxParameters = static_cast<int>(MemberCall::kMaxParameters);

uint16_t ParameterCode(const ACEInfo& info, int i) {
  return i < info.numOfParams ? info.Parameters()[i] : 0;
}

// The boxes of a call that cannot go ahead. They stay out of line: the title they build would
// otherwise give every call's frame a text to construct and unwind.
void ReportNullText(AceKind kind, int id, int index) {
  const char16_t* word = kind == AceKind::Condition ? u"condition" : u"action";
  std::u16string title = AceEntryTitle(*SDK, kind, static_cast<size_t>(id));
  ErrorBox(u"ActionOrCondition() error",
           u"Error calling %s \"%s\" (ID %i); text parameter index %i was given a null string pointer.\n"
           u"Was the parameter type different when the %s was created in the MFA?",
           word, title.c_str(), id, index, word);
}

void ReportExpressionNullText(int id, int index) {
  std::u16string title = AceEntryTitle(*SDK, AceKind::Expression, static_cast<size_t>(id));
  ErrorBox(u"Tavi::Expression() error",
           u"Error calling expression \"%s\" (ID %i); parameter index %i was given a null string pointer.\n"
           u"Was the parameter type different when the expression was created in the MFA?",
           title.c_str(), id, index);
}

void ReportExpressionParamCode(int id, int index, uint16_t code) {
  std::u16string title = AceEntryTitle(*SDK, AceKind::Expression, static_cast<size_t>(id));
  ErrorBox(u"Tavi::Expression() error",
           u"Error calling expression \"%s\" (ID %i); parameter index %i has unrecognised ExpParams %hi.",
           title.c_str(), id, index, static_cast<int>(code));
}

// The object of `rdPtr` without the OEFLAGS check (which ends the process): null when none.
ExtensionBase* ObjectOrNull(Host::RUNDATA* rdPtr) {
  const uint32_t flags = rdPtr->rHo.oeFlags;
  // Every call of a well-formed object carries the object's own flags: the position is a
  // constant then, and the flag arithmetic stays off the path of every action and condition.
  constexpr size_t kOwnOffset = Host::ExtensionPointerOffset(Host::kObjectOeFlags);
  if (flags == Host::kObjectOeFlags) return static_cast<ExtensionBase*>(Host::ReadExtensionPointer(rdPtr, kOwnOffset));
  const size_t offset = Host::ExtensionPointerOffset(flags);
  return offset + sizeof(void*) <= Host::kRunDataSize
             ? static_cast<ExtensionBase*>(Host::ReadExtensionPointer(rdPtr, offset))
             : nullptr;
}

// Zeroes the words of `args` that `call` reads beyond the `decoded` ones the dispatch writes.
// Linking leaves a slot empty unless the member takes exactly the entry's parameter count, so
// this writes nothing in practice; it keeps the call from ever reading an unset word.
void ClearUnread(const MemberCall& call, int decoded, ParamWord* args) {
  for (unsigned i = decoded > 0 ? static_cast<unsigned>(decoded) : 0u; i < call.parameterCount(); ++i) args[i] = 0;
}

}  // namespace

ExtensionBase* LocateExtension(Host::RUNDATA* rdPtr) {
  const uint32_t flags = rdPtr->rHo.oeFlags;
  // Flags other than the object's can place the pointer beyond the block the host allocated
  // for it; such a position holds no pointer and is read as null.
  ExtensionBase* ext = ObjectOrNull(rdPtr);
  if (!ext) {
    FatalError(
        u"OEFLAGS was altered between Fusion start and this MFA creation.\nThe MFA uses an object of OEFLAGS %i, "
        u"but the Extension expects OEFLAGS %i.\nThis is an unrecoverable error. Restart Fusion editor.",
        static_cast<int>(flags), static_cast<int>(Host::kObjectOeFlags));
  }
  return ext;
}

ConditionOrActionManager_Windows::ConditionOrActionManager_Windows(bool condition, Host::RUNDATA* data,
                                                                   const ACEInfo* info, Host::HostWord firstValue,
                                                                   Host::HostWord secondValue)
    : rdPtr(data), isTwoOrLess(false), isCondition(condition), first(firstValue), second(secondValue) {
  paramsAtStart = rdPtr->rHo.currentParam;
  const int count = info ? info->numOfParams : 0;
  isTwoOrLess = count <= 2;
  if (isTwoOrLess && count > 0) TakeFirstTwo(*info, count);
}

void ConditionOrActionManager_Windows::TakeFirstTwo(const ACEInfo& info, int count) {
  for (int i = 0; i < count; ++i) {
    if (info.floatFlags & (1u << i)) {
      Host::HostWord bits = rdPtr->rHo.rhPtr->routines[Host::RoutineParameterValue](&rdPtr->rHo, i, 0);
      (i == 0 ? first : second) = bits;
    }
    if (rdPtr->rHo.currentParam) rdPtr->rHo.currentParam += Host::EventParamSize(rdPtr->rHo.currentParam);
  }
}

Host::HostWord ConditionOrActionManager_Windows::Next(int kind) {
  return rdPtr->rHo.rhPtr->routines[Host::RoutineNextParameter](&rdPtr->rHo, kind, 0);
}

float ConditionOrActionManager_Windows::GetFloat(int index) {
  uint32_t bits = static_cast<uint32_t>(isTwoOrLess ? Pick(index) : Next(Host::KindFloat));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

Host::HostWord ConditionOrActionManager_Windows::GetString(int index) {
  return isTwoOrLess ? Pick(index) : Next(Host::KindPointer);
}

int32_t ConditionOrActionManager_Windows::GetInteger(int index, int type) {
  if (isTwoOrLess) return static_cast<int32_t>(Pick(index));
  return ReadInteger(type);
}

// Out of line: the reads through the host's routines are the rare calls of three or more
// parameters, and keeping them apart lets the common reads above be inlined into the dispatch.
int32_t ConditionOrActionManager_Windows::ReadInteger(int type) {
  if (type == ParamNewDirection) {
    const uint8_t* pending = rdPtr->rHo.currentParam;
    if (pending && Host::EventParamShort(pending, 1) == ParamNewDirection) return Host::EventParamInt(pending);
    int32_t value = static_cast<int32_t>(Next(Host::KindInteger));
    if (value >= 0 && value <= 31) return static_cast<int32_t>(1u << value);
    if (value == -1) return 0;
    LogMessage(LogError, u"Invalid New Direction value %d passed by user, going with none.\n", value);
    return 0;
  }
  return static_cast<int32_t>(Next(Host::KindInteger));
}

int16_t ConditionOrActionManager_Windows::GetOIListIndexFromObjectParam(int index) const {
  const uint8_t* record = paramsAtStart;
  for (int i = 0; i < index; ++i) record += Host::EventParamSize(record);
  if (Host::EventParamShort(record, 1) != ParamObject)
    LogMessage(LogError, u"GetOIListIndexFromObjectParam: Returning a OiList index for a non-Object parameter.\n");
  LogMessage(LogInfo, u"GetOIListIndexFromObjectParam: Returning OiList %hi, oi is %hi.\n",
             static_cast<int>(Host::EventParamShort(record, 2)), static_cast<int>(Host::EventParamShort(record, 3)));
  return Host::EventParamShort(record, 2);
}

Host::HostWord ConditionOrActionManager_Windows::GetObject(int index) {
  if (isTwoOrLess) {
    if (isCondition) return GetOIListIndexFromObjectParam(index);
    return Pick(index);
  }
  Host::HostWord record = Next(Host::KindPointer);
  if (!isCondition) return record;
  const auto* bytes = reinterpret_cast<const uint8_t*>(record);
  if (Host::EventParamShort(bytes, 1) != ParamObject)
    LogMessage(LogError,
               u"ConditionOrActionManager::GetObject: Returning a OiList index for a non-Object parameter.\n");
  return Host::EventParamShort(bytes, 2);
}

namespace {

// The decoding of ActionOrCondition for any reader type: the host's own calls name the final
// reader class, so its reads are direct calls the compiler can inline into this loop.
template <typename Reader>
Host::HostWord DecodeAndCall(const MemberCall& function, int id, ExtensionBase* ext, const ACEInfo& info,
                             Reader& reader, bool isCondition) {
  const AceKind kind = isCondition ? AceKind::Condition : AceKind::Action;
  const int n = SDK->Entries(kind).ParameterCount(id, info);
  // Only the words the call reads are written: zeroing the whole array on every call costs more
  // than the rest of the dispatch of a short call.
  ParamWord args[kMaxParameters];
  ClearUnread(function, n, args);
  bool comparison = false;
  for (int i = 0; i < n; ++i) {
    const uint16_t code = ParameterCode(info, i);
    bool textRequired = false;
    switch (code) {
      case ParamObject:
        args[i] = reader.GetObject(i);
        break;
      case ParamTime:
      case ParamZone:
      case ParamNewDirection:
      case ParamEffect:
      case ParamRuntime:
        args[i] = static_cast<uint32_t>(reader.GetInteger(i, code));
        break;
      case ParamInteger:
        if (info.floatFlags & (1u << i)) {
          float f = reader.GetFloat(i);
          uint32_t bits;
          std::memcpy(&bits, &f, sizeof bits);
          args[i] = bits;
        } else {
          args[i] = static_cast<uint32_t>(reader.GetInteger(i, code));
        }
        break;
      case ParamComparison:
        args[i] = static_cast<uint32_t>(reader.GetInteger(i, code));
        comparison = true;
        break;
      case ParamFilename:
      case ParamText:
      case ParamFilename2:
        args[i] = reader.GetString(i);
        textRequired = true;
        break;
      case ParamTextComparison:
        args[i] = reader.GetString(i);
        textRequired = true;
        comparison = true;
        break;
      default:
        args[i] = reader.GetString(i);
        break;
    }
    if (textRequired && args[i] == 0) {
      ReportNullText(kind, id, i);
      return 0;
    }
  }
  Host::HostWord result = function(ext, args);
  return comparison ? static_cast<Host::HostWord>(static_cast<int32_t>(result)) : (result & 0xFF);
}

}  // namespace

Host::HostWord ActionOrCondition(const MemberCall& function, int id, ExtensionBase* ext, const ACEInfo& info,
                                 ACEParamReader& reader, bool isCondition) {
  return DecodeAndCall(function, id, ext, info, reader, isCondition);
}

}  // namespace Kestrune

namespace Tavi {
using namespace Kestrune;

namespace {

// The object of a call: read inline, the OEFLAGS check (and its fatal box) only when no object
// is found there.
ExtensionBase* CallObject(Host::RUNDATA* rdPtr) {
  ExtensionBase* ext = ObjectOrNull(rdPtr);
  return ext ? ext : LocateExtension(rdPtr);
}

// What an object call does when an exception reached the boundary: the object records the fault
// (its operations throw only when memory runs out), so the game sees it through its own error.
void RecordObjectFault(Host::RUNDATA* rdPtr) {
  if (ExtensionBase* ext = ObjectOrNull(rdPtr)) ext->RecordBoundaryFault();
}

// The neutral result of an expression whose call failed: 0, or the empty text for an expression
// that returns text (the host reads a text result through the pointer).
Host::HostWord NeutralExpressionResult(Host::RUNDATA* rdPtr) {
  RecordObjectFault(rdPtr);
  const ACEInfo* info = SDK->expressions.Info(rdPtr->rHo.eventNumber);
  if (!info || info->flags != ReturnText) return 0;
  rdPtr->rHo.resultFlags |= Host::ResultText;
  static char16_t emptyText[1] = {};
  ExtensionBase* ext = ObjectOrNull(rdPtr);
  try {
    return reinterpret_cast<Host::HostWord>(ext ? ext->Runtime.CopyString(u"") : emptyText);
  } catch (...) {
    return reinterpret_cast<Host::HostWord>(emptyText);
  }
}

// Whether the linked `function` of entry `id` is called with no parameters at all (no record
// parameter, no automatic count, a member taking none): such a call has nothing to decode, so it
// needs no reader, whose construction also asks nothing of the host then.
bool IsParameterless(const AceEntries& entries, int id, const ACEInfo* info, const MemberCall* function) {
  return function && info && info->numOfParams == 0 && function->parameterCount() == 0 &&
         entries.ParameterCount(id, *info) == 0;
}

short RunAction(Host::RUNDATA* rdPtr, Host::HostWord first, Host::HostWord second) {
  ExtensionBase* ext = CallObject(rdPtr);
  const int id = rdPtr->rHo.eventNumber;
  const ACEInfo* info = SDK->actions.Info(id);
  const MemberCall* function = SDK->actions.Function(id);
  if (IsParameterless(SDK->actions, id, info, function)) {
    (*function)(ext, nullptr);
    return 0;
  }
  ConditionOrActionManager_Windows reader(false, rdPtr, info, first, second);
  // Without a record the parameters cannot be decoded: the call is treated as unlinked.
  if (function && info)
    DecodeAndCall(*function, id, ext, *info, reader, false);
  else
    ext->UnlinkedAction(id);
  return 0;
}

Host::HostWord RunCondition(Host::RUNDATA* rdPtr, Host::HostWord first, Host::HostWord second) {
  ExtensionBase* ext = CallObject(rdPtr);
  const int id = rdPtr->rHo.eventNumber;
  const ACEInfo* info = SDK->conditions.Info(id);
  const MemberCall* function = SDK->conditions.Function(id);
  if (IsParameterless(SDK->conditions, id, info, function)) return (*function)(ext, nullptr) & 0xFF;
  ConditionOrActionManager_Windows reader(true, rdPtr, info, first, second);
  if (function && info) return DecodeAndCall(*function, id, ext, *info, reader, true);
  if (id < 0 || static_cast<size_t>(id) >= SDK->conditions.functions.size())
    ErrorBox(u"Condition linking error",
             u"Missing condition ID %d in extension %s. This ID was not linked in Extension ctor with LinkCondition().",
             id, u"Quillet");
  else
    ErrorBox(
        u"Condition linking error",
        u"Missing condition ID %d in extension %s. Condition existed in vector, but was NULL. Might not be linked.", id,
        u"Quillet");
  return ext->UnlinkedCondition(id) ? 1 : 0;
}

Host::HostWord RunExpression(Host::RUNDATA* rdPtr) {
  ExtensionBase* ext = CallObject(rdPtr);
  const int id = rdPtr->rHo.eventNumber;
  const ACEInfo* info = SDK->expressions.Info(id);
  const uint16_t returnType = info ? info->flags : static_cast<uint16_t>(ReturnInteger);
  auto finish = [&](Host::HostWord value) {
    if (returnType == ReturnFloat)
      rdPtr->rHo.resultFlags |= Host::ResultFloat;
    else if (returnType == ReturnText)
      rdPtr->rHo.resultFlags |= Host::ResultText;
    return value;
  };
  auto neutral = [&]() -> Host::HostWord {
    if (returnType == ReturnText) return finish(reinterpret_cast<Host::HostWord>(ext->Runtime.CopyString(u"")));
    return finish(0);
  };

  const MemberCall* function = SDK->expressions.Function(id);
  if (!function || !info) return finish(ext->UnlinkedExpression(id));

  const int n = SDK->expressions.ParameterCount(id, *info);
  ParamWord args[kMaxParameters];
  ClearUnread(*function, n, args);
  for (int i = 0; i < n; ++i) {
    const uint16_t code = ParameterCode(*info, i);
    const int routine = i == 0 ? Host::RoutineExpressionFirst : Host::RoutineExpressionNext;
    auto ask = [&](int kind) { return rdPtr->rHo.rhPtr->routines[routine](&rdPtr->rHo, kind, i); };
    if (code == ExpParamNumber) {
      args[i] = ask((info->floatFlags & (1u << i)) ? Host::ExpressionFloat : Host::ExpressionInteger);
    } else if (code == ExpParamText) {
      args[i] = ask(Host::ExpressionText);
      if (args[i] == 0) {
        ReportExpressionNullText(id, i);
        return neutral();
      }
    } else {
      ReportExpressionParamCode(id, i, code);
      return neutral();
    }
  }
  return finish((*function)(ext, args));
}

}  // namespace

short KESTRUNE_HOSTCALL Action(Host::RUNDATA* rdPtr, Host::HostWord first, Host::HostWord second) {
  return GuardHostCall(
      u"Tavi::Action", true, [&] { return RunAction(rdPtr, first, second); },
      [&] { return RecordObjectFault(rdPtr), short{0}; });
}

Host::HostWord KESTRUNE_HOSTCALL Condition(Host::RUNDATA* rdPtr, Host::HostWord first, Host::HostWord second) {
  return GuardHostCall(
      u"Tavi::Condition", true, [&] { return RunCondition(rdPtr, first, second); },
      [&] { return RecordObjectFault(rdPtr), Host::HostWord{0}; });
}

Host::HostWord KESTRUNE_HOSTCALL Expression(Host::RUNDATA* rdPtr, Host::HostWord) {
  return GuardHostCall(
      u"Tavi::Expression", true, [&] { return RunExpression(rdPtr); }, [&] { return NeutralExpressionResult(rdPtr); });
}

}  // namespace Tavi
