// Building the action, condition and expression tables from the descriptor.
#include "core/ace_tables.h"

#include "core/ascii_case.h"
#include "core/dispatch.h"
#include "platform/platform.h"
#include "services/messages.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace Kestrune {
namespace {

// One row of a name lookup table. `isFloat` marks names whose values are floats although their
// code is shared with integers: "Float" gives ParamInteger plus a float bit. Every table ends with
// a null-name row, and Find stops there.
struct NameCode {
  const char* name;
  uint16_t code;
  bool isFloat;
};

// Names match whole, ignoring ASCII case.
const NameCode kParams[] = {{"Text", ParamText, false},
                            {"String", ParamText, false},
                            {"Filename", ParamFilename, false},
                            {"File", ParamFilename, false},
                            {"Filename2", ParamFilename2, false},
                            {"Float", ParamInteger, true},
                            {"Integer", ParamInteger, false},
                            {"Unsigned Integer", ParamInteger, false},
                            {"Object", ParamObject, false},
                            {"Time", ParamTime, false},
                            {"Position", ParamPosition, false},
                            {"Create", ParamCreate, false},
                            {"SysCreate", ParamSysCreate, false},
                            {"Animation", ParamAnimation, false},
                            {"Nop", ParamNothing, false},
                            {"Nothing", ParamNothing, false},
                            {"Player", ParamPlayer, false},
                            {"Every", ParamEvery, false},
                            {"Key", ParamKey, false},
                            {"Speed", ParamSpeed, false},
                            {"JoyDirection", ParamJoyDirection, false},
                            {"Shoot", ParamShoot, false},
                            {"Zone", ParamZone, false},
                            {"Comparison", ParamComparison, false},
                            {"StringComparison", ParamTextComparison, false},
                            {"Color", ParamColour, false},
                            {"Colour", ParamColour, false},
                            {"Frame", ParamFrame, false},
                            {"SampleLoop", ParamSampleLoop, false},
                            {"Sample", ParamSample, false},
                            {"MusicLoop", ParamMusicLoop, false},
                            {"Music", ParamMusic, false},
                            {"NewDirection", ParamNewDirection, false},
                            {"TextNumber", ParamTextNumber, false},
                            {"Click", ParamClick, false},
                            {"Program", ParamProgram, false},
                            {"Effect", ParamEffect, false},
                            {"Runtime", ParamRuntime, false},
                            {nullptr, 0, false}};
// Expressions know only text and number. "Float", "Integer" and "Unsigned Integer" all give code
// 1, and only "Float" sets isFloat.
const NameCode kExpParams[] = {{"Text", ExpParamText, false},
                               {"String", ExpParamText, false},
                               {"Float", ExpParamNumber, true},
                               {"Integer", ExpParamNumber, false},
                               {"Unsigned Integer", ExpParamNumber, false},
                               {nullptr, 0, false}};
// "Short" and "Unsigned Integer" give an integer return. The isFloat column is unused in this
// table, since a float return has its own code.
const NameCode kExpReturnTypes[] = {{"Integer", ReturnInteger, false},
                                    {"Float", ReturnFloat, false},
                                    {"Text", ReturnText, false},
                                    {"String", ReturnText, false},
                                    {"Short", ReturnInteger, false},
                                    {"Unsigned Integer", ReturnInteger, false},
                                    {nullptr, 0, false}};

// Compares a counted descriptor name, which needs no terminator, against a terminated table name.
// Both lengths are compared, so "Sample" does not match "SampleLoop".
bool SameIgnoringCase(const char* a, size_t aLength, const char* b) {
  return EqualsIgnoringAsciiCase(a, aLength, b, std::strlen(b));
}

// Scans the table in its order until the terminating row; the first match wins and null means
// unknown.
const NameCode* Find(const NameCode* table, const char* name, size_t length) {
  for (const NameCode* e = table; e->name; ++e)
    if (SameIgnoringCase(name, length, e->name)) return e;
  return nullptr;
}

// Converts a descriptor name to UTF-16 text for the error boxes.
std::u16string Wide(const char* text, size_t length) {
  return Platform::Utf8ToUtf16(text, length);
}

// The error-box texts of one kind. notObject, tooMany and allocText take the entry's ID through
// %zu.
struct KindTexts {
  const char16_t* readTitle;
  const char16_t* notObject;
  const char16_t* tooMany;
  const char16_t* allocTitle;
  const char16_t* allocText;
};
const KindTexts kActionTexts{u"Error reading action JSON",
                             u"Invalid JSON reference for action ID %zu, expected object.",
                             u"Too many parameters in action ID %zu.", u"Error creating action info",
                             u"Could not allocate memory for action ID %zu return."};
const KindTexts kConditionTexts{u"Error reading condition JSON",
                                u"Invalid JSON reference for condition ID %zu, expected a JSON object.",
                                u"Too many parameters in condition ID %zu.", u"Error creating condition info",
                                u"Could not allocate memory for condition ID %zu return."};
const KindTexts kExpressionTexts{u"Error reading expression JSON",
                                 u"Invalid JSON reference for expression ID %zu, expected a JSON object.",
                                 u"Too many JSON parameters in expression ID %zu.", u"Error creating expression info",
                                 u"Could not allocate memory for expression ID %zu return."};

// The type name of parameter element `p`: its first element when it is an array starting with a
// string, else the empty name.
void ParameterTypeName(const Json::Value& p, const char*& name, size_t& length) {
  // Defaults to the empty name, which matches no table row. A parameter that is not an array
  // starting with a string therefore reaches the unknown-name box and code 0.
  name = "";
  length = 0;
  if (p.type() == Json::Type::Array && p[size_t{0}].type() == Json::Type::String) {
    name = p[size_t{0}].asString();
    length = p[size_t{0}].stringLength();
  }
}

// Builds one record of `kind`; null (after a box) when the entry is faulty.
ACEInfo* BuildInfo(AceKind kind, size_t id, const Json::Value& entry) {
  // Picks the box texts of this kind. Any kind that is not an action or condition gets the
  // expression texts.
  const KindTexts& texts = kind == AceKind::Action      ? kActionTexts
                           : kind == AceKind::Condition ? kConditionTexts
                                                        : kExpressionTexts;
  if (entry.type() != Json::Type::Object) {
    ErrorBox(texts.readTitle, texts.notObject, id);
    return nullptr;
  }
  const Json::Value& parameters = entry["Parameters"];
  size_t count = parameters.length();
  // A record holds at most 16 parameters, one per bit of the 16-bit floatFlags; 17 or more is
  // rejected before any memory is taken.
  if (count >= 17) {
    ErrorBox(texts.readTitle, texts.tooMany, id);
    return nullptr;
  }
  // Allocate zero-fills the record, so floatFlags and flags start at 0. An action without
  // RuntimeOnly, for example, keeps flags 0.
  ACEInfo* info = ACEInfo::Allocate(count);
  if (!info) {
    ErrorBox(texts.allocTitle, texts.allocText, id);
    return nullptr;
  }
  // The ID and the count are stored in 16 bits; the count is at most 16 here.
  info->ID = static_cast<uint16_t>(id);
  info->numOfParams = static_cast<uint16_t>(count);
  if (kind == AceKind::Condition) {
    const Json::Value& triggered = entry["Triggered"];
    // Only a boolean true gives 0. A missing, false or non-boolean "Triggered" gives the
    // not-triggered flags 0x220.
    info->flags = triggered.type() == Json::Type::Boolean && triggered.asBool() ? 0 : kConditionNotTriggeredFlags;
  } else if (kind == AceKind::Expression) {
    const Json::Value& returns = entry["Returns"];
    // A missing or non-string "Returns" goes through ExpReturnTypeCode("", 0), which shows its box
    // and gives 0, an integer return.
    info->flags = returns.type() == Json::Type::String ? ExpReturnTypeCode(returns.asString(), returns.stringLength())
                                                       : ExpReturnTypeCode("", 0);
  }
  // Each position gets its type code and, for "Float", its bit. For example, an action with
  // [["Float"],["Text"]] gets codes 22 and 45 and floatFlags 1.
  for (size_t i = 0; i < count; ++i) {
    const char* name;
    size_t length;
    ParameterTypeName(parameters[i], name, length);
    bool isFloat = false;
    info->Parameters()[i] =
        kind == AceKind::Expression ? ExpParamsCode(name, length, isFloat) : ParamsCode(name, length, isFloat);
    if (isFloat) info->floatFlags = static_cast<uint16_t>(info->floatFlags | (1u << i));
  }
  // RuntimeOnly is read only for actions and must be a boolean true to set flag 8.
  if (kind == AceKind::Action) {
    const Json::Value& runtimeOnly = entry["RuntimeOnly"];
    if (runtimeOnly.type() == Json::Type::Boolean && runtimeOnly.asBool()) info->flags |= kActionRuntimeOnlyFlag;
  }
  return info;
}

// Fills one kind's table. Every slot gets the same routine, and the member serving an ID is placed
// later in `functions` by LinkOperations. A non-array block gives an empty table.
template <typename Routine>
void BuildKind(AceKind kind, const Json::Value& entries, AceTable<Routine>& table, Routine routine) {
  size_t count = entries.type() == Json::Type::Array ? entries.length() : 0;
  // One routine slot more than there are entries; the extra slot stays null after the last
  // routine.
  table.routines.assign(count + 1, nullptr);
  table.functions.assign(count, MemberCall());
  // -1 marks an entry with no integer "NumAutoProps".
  table.autoProps.assign(count, -1);
  table.infos.reserve(count);
  for (size_t n = 0; n < count; ++n) {
    table.routines[n] = routine;
    const Json::Value& numAutoProps = entries[n]["NumAutoProps"];
    if (numAutoProps.type() == Json::Type::Integer) {
      int64_t value = numAutoProps.asInteger();
      // The value is clamped to 0..16: 20 becomes 16 and -3 becomes 0.
      table.autoProps[n] = value < 0 ? 0 : value > 16 ? 16 : static_cast<int>(value);
    }
    // The ID is the number of records built so far: after a faulty entry every later entry
    // reads the same failing element again, as the host's numbering would be off otherwise.
    size_t id = table.infos.size();
    // For example, with five entries where entry 2 is faulty, ID 2 is tried at n = 2, 3 and 4, its
    // box shows three times, and two records remain.
    if (ACEInfo* info = BuildInfo(kind, id, entries[id])) table.infos.push_back(info);
  }
}

}  // namespace

// 8 fixed bytes plus 4 per parameter (a 2-byte type code and a 2-byte name code), all zero: 3
// parameters take 20 bytes. Returns null when calloc fails.
ACEInfo* ACEInfo::Allocate(size_t parameterCount) {
  return static_cast<ACEInfo*>(std::calloc(1, sizeof(ACEInfo) + 4 * parameterCount));
}
// Pairs with the calloc in Allocate.
void ACEInfo::Free(ACEInfo* info) {
  std::free(info);
}

uint16_t ParamsCode(const char* name, size_t length, bool& isFloat) {
  isFloat = false;
  // The table is tried before the "Custom" prefix; no table name starts with "Custom".
  if (const NameCode* e = Find(kParams, name, length)) {
    isFloat = e->isFloat;
    return e->code;
  }
  // The prefix matches in any ASCII case: "custom5" gives 1005. A rest without leading digits
  // parses as 0, giving 1000. The sum is cut to 16 bits, so large numbers wrap modulo 65536.
  if (length >= 6 && SameIgnoringCase(name, 6, "Custom")) {
    unsigned long number = std::strtoul(std::string(name + 6, length - 6).c_str(), nullptr, 10);
    return static_cast<uint16_t>(ParamCustomFirst + number);
  }
  // An unknown name shows the box and gives 0, with isFloat left false.
  std::u16string wide = Wide(name, length);
  ErrorBox(u"Kestrune Params error", u"Error reading parameter type \"%s\", couldn't match it to a Params value.",
           wide.c_str());
  return 0;
}

uint16_t ExpParamsCode(const char* name, size_t length, bool& isFloat) {
  isFloat = false;
  if (const NameCode* e = Find(kExpParams, name, length)) {
    isFloat = e->isFloat;
    return e->code;
  }
  std::u16string wide = Wide(name, length);
  ErrorBox(u"Kestrune ExpParams error",
           u"Error reading expression parameter type \"%s\", couldn't match it to a ExpParams value.", wide.c_str());
  return 0;
}

uint16_t ExpReturnTypeCode(const char* name, size_t length) {
  // The 0 given for an unknown name equals ReturnInteger, so such an expression is described as
  // returning an integer.
  if (const NameCode* e = Find(kExpReturnTypes, name, length)) return e->code;
  std::u16string wide = Wide(name, length);
  ErrorBox(u"Kestrune ExpReturnType error",
           u"Error reading expression return type \"%s\", couldn't match it to a ExpReturnType value.", wide.c_str());
  return 0;
}

// Each kind is read from its own key of the language block and gets its own host entry routine.
void BuildAceTables(FrameworkState& state, const Json::Value& language) {
  BuildKind<Host::ActionRoutine>(AceKind::Action, language["Actions"], state.actions, &Tavi::Action);
  BuildKind<Host::ConditionRoutine>(AceKind::Condition, language["Conditions"], state.conditions, &Tavi::Condition);
  BuildKind<Host::ExpressionRoutine>(AceKind::Expression, language["Expressions"], state.expressions,
                                     &Tavi::Expression);
}

// These four codes are the ones DescribedParameter treats as text.
bool IsTextParamCode(uint16_t code) {
  return code == ParamFilename || code == ParamText || code == ParamTextComparison || code == ParamFilename2;
}

namespace {

// The kind's word in the linking error box.
const char16_t* KindWord(AceKind kind) {
  return kind == AceKind::Action ? u"action" : kind == AceKind::Condition ? u"condition" : u"expression";
}

// What the descriptor says position `i` of entry `info` carries, as far as a member's parameter
// type can show it; None where any member type is acceptable (object, position and the like).
ValueKind DescribedParameter(AceKind kind, const ACEInfo& info, int i) {
  // Positions at or past numOfParams read as code 0, which falls to None.
  const uint16_t code = i < info.numOfParams ? info.Parameters()[i] : 0;
  const bool isFloat = (info.floatFlags & (1u << i)) != 0;
  // Expressions use their own codes (3 text, 1 number), so the action codes below must not be
  // applied to them.
  if (kind == AceKind::Expression) {
    if (code == ExpParamText) return ValueKind::Text;
    if (code == ExpParamNumber) return isFloat ? ValueKind::Float : ValueKind::Integer;
    return ValueKind::None;
  }
  if (IsTextParamCode(code)) return ValueKind::Text;
  switch (code) {
    case ParamInteger:
      return isFloat ? ValueKind::Float : ValueKind::Integer;
    // These codes are checked as integers, so a text or float member fails at them.
    case ParamTime:
    case ParamZone:
    case ParamComparison:
    case ParamNewDirection:
    case ParamEffect:
    case ParamRuntime:
      return ValueKind::Integer;
    default:
      return ValueKind::None;
  }
}

// None accepts any member. A described integer also accepts a Bool member. Text and Float need the
// same kind: a Float position rejects an Integer member.
bool Accepts(ValueKind described, ValueKind member) {
  if (described == ValueKind::None) return true;
  if (described == ValueKind::Integer) return member == ValueKind::Integer || member == ValueKind::Bool;
  return described == member;
}

// Bool and Integer both fall to "an integer" in messages.
const char16_t* KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Text:
      return u"text";
    case ValueKind::Float:
      return u"a float";
    case ValueKind::None:
      return u"nothing";
    default:
      return u"an integer";
  }
}

// The mismatch between `call` and entry `id`, empty when they agree.
std::u16string Mismatch(AceKind kind, const AceEntries& entries, int id, const ACEInfo& info, const MemberCall& call) {
  const int n = entries.ParameterCount(id, info);
  // The count is compared first, so a wrong count never reaches the per-position messages.
  if (static_cast<int>(call.parameterCount()) != n)
    return u"the member takes " + Platform::Utf8ToUtf16(std::to_string(call.parameterCount())) +
           u" parameters, the descriptor gives " + Platform::Utf8ToUtf16(std::to_string(n));
  // The first position that disagrees is the one reported.
  for (int i = 0; i < n; ++i) {
    const ValueKind described = DescribedParameter(kind, info, i);
    const ValueKind member = call.parameterKind(static_cast<unsigned>(i));
    if (!Accepts(described, member))
      return u"parameter index " + Platform::Utf8ToUtf16(std::to_string(i)) + u" is " + KindName(described) +
             u" in the descriptor but " + KindName(member) + u" in the member";
  }
  if (kind == AceKind::Expression) {
    // Any flags value other than 1 or 2 is read as an integer return, matching the 0 given for an
    // unknown "Returns".
    const ValueKind described = info.flags == ReturnText    ? ValueKind::Text
                                : info.flags == ReturnFloat ? ValueKind::Float
                                                            : ValueKind::Integer;
    if (!Accepts(described, call.resultKind()))
      return std::u16string(u"the descriptor returns ") + KindName(described) + u", the member " +
             KindName(call.resultKind());
  }
  return {};
}

}  // namespace

// Each link is checked and either fills its slot or is counted as a fault. Links whose entries are
// missing or unbuilt are neither filled nor counted.
int LinkOperations(FrameworkState& state, const OperationLink* links, size_t count) {
  int faults = 0;
  for (size_t i = 0; i < count; ++i) {
    const OperationLink& link = links[i];
    AceEntries& entries = state.Entries(link.kind);
    // An operation whose entry the descriptor does not have can never be called.
    if (link.id < 0 || static_cast<size_t>(link.id) >= entries.EntryCount()) continue;
    const ACEInfo* info = entries.Info(link.id);
    // A null record means its fault was already boxed when the table was built.
    if (!info) continue;
    const std::u16string problem = Mismatch(link.kind, entries, link.id, *info, link.call);
    if (!problem.empty()) {
      // The box names the entry by its descriptor "Title", or shows an empty title when it has
      // none.
      const std::u16string title = AceEntryTitle(state, link.kind, static_cast<size_t>(link.id));
      ErrorBox(u"Kestrune linking error",
               u"The member linked to %s \"%s\" (ID %d) does not match its descriptor entry: %s.", KindWord(link.kind),
               title.c_str(), link.id, problem.c_str());
      ++faults;
      continue;
    }
    // Only a matching member is stored. A mismatched slot keeps the empty MemberCall set by
    // BuildKind.
    entries.functions[static_cast<size_t>(link.id)] = link.call;
  }
  return faults;
}

const Json::Value& AceEntry(const FrameworkState& state, AceKind kind, size_t id) {
  // Without a language block every lookup gives the none value.
  if (!state.language) return Json::NoneValue();
  const char* key = kind == AceKind::Action ? "Actions" : kind == AceKind::Condition ? "Conditions" : "Expressions";
  return (*state.language)[key][id];
}

std::u16string AceEntryTitle(const FrameworkState& state, AceKind kind, size_t id) {
  const Json::Value& title = AceEntry(state, kind, id)["Title"];
  // A title that is not a string, including the none value of a missing entry, gives empty text.
  if (title.type() != Json::Type::String) return {};
  return Platform::Utf8ToUtf16(title.asString(), title.stringLength());
}

}  // namespace Kestrune
