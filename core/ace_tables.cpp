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

struct NameCode {
  const char* name;
  uint16_t code;
  bool isFloat;
};

// Names match whole, ignoring ASCII case.
const NameCode kParams[] = {{"Text", 45, false},
                            {"String", 45, false},
                            {"Filename", 40, false},
                            {"File", 40, false},
                            {"Filename2", 63, false},
                            {"Float", 22, true},
                            {"Integer", 22, false},
                            {"Unsigned Integer", 22, false},
                            {"Object", 1, false},
                            {"Time", 2, false},
                            {"Position", 8, false},
                            {"Create", 9, false},
                            {"SysCreate", 20, false},
                            {"Animation", 10, false},
                            {"Nop", 11, false},
                            {"Nothing", 11, false},
                            {"Player", 12, false},
                            {"Every", 13, false},
                            {"Key", 14, false},
                            {"Speed", 15, false},
                            {"JoyDirection", 17, false},
                            {"Shoot", 18, false},
                            {"Zone", 19, false},
                            {"Comparison", 23, false},
                            {"StringComparison", 46, false},
                            {"Color", 24, false},
                            {"Colour", 24, false},
                            {"Frame", 26, false},
                            {"SampleLoop", 27, false},
                            {"Sample", 6, false},
                            {"MusicLoop", 28, false},
                            {"Music", 7, false},
                            {"NewDirection", 29, false},
                            {"TextNumber", 30, false},
                            {"Click", 31, false},
                            {"Program", 33, false},
                            {"Effect", 64, false},
                            {"Runtime", 65, false},
                            {nullptr, 0, false}};
const NameCode kExpParams[] = {{"Text", 3, false},    {"String", 3, false},           {"Float", 1, true},
                               {"Integer", 1, false}, {"Unsigned Integer", 1, false}, {nullptr, 0, false}};
const NameCode kExpReturnTypes[] = {{"Integer", 0, false}, {"Float", 2, false}, {"Text", 1, false},
                                    {"String", 1, false},  {"Short", 0, false}, {"Unsigned Integer", 0, false},
                                    {nullptr, 0, false}};

bool SameIgnoringCase(const char* a, size_t aLength, const char* b) {
  return EqualsIgnoringAsciiCase(a, aLength, b, std::strlen(b));
}

const NameCode* Find(const NameCode* table, const char* name, size_t length) {
  for (const NameCode* e = table; e->name; ++e)
    if (SameIgnoringCase(name, length, e->name)) return e;
  return nullptr;
}

std::u16string Wide(const char* text, size_t length) {
  return Platform::Utf8ToUtf16(text, length);
}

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
  name = "";
  length = 0;
  if (p.type() == Json::Type::Array && p[size_t{0}].type() == Json::Type::String) {
    name = p[size_t{0}].asString();
    length = p[size_t{0}].stringLength();
  }
}

// Builds one record of `kind`; null (after a box) when the entry is faulty.
ACEInfo* BuildInfo(AceKind kind, size_t id, const Json::Value& entry) {
  const KindTexts& texts = kind == AceKind::Action      ? kActionTexts
                           : kind == AceKind::Condition ? kConditionTexts
                                                        : kExpressionTexts;
  if (entry.type() != Json::Type::Object) {
    ErrorBox(texts.readTitle, texts.notObject, id);
    return nullptr;
  }
  const Json::Value& parameters = entry["Parameters"];
  size_t count = parameters.length();
  if (count >= 17) {
    ErrorBox(texts.readTitle, texts.tooMany, id);
    return nullptr;
  }
  ACEInfo* info = ACEInfo::Allocate(count);
  if (!info) {
    ErrorBox(texts.allocTitle, texts.allocText, id);
    return nullptr;
  }
  info->ID = static_cast<uint16_t>(id);
  info->numOfParams = static_cast<uint16_t>(count);
  if (kind == AceKind::Condition) {
    const Json::Value& triggered = entry["Triggered"];
    info->flags = triggered.type() == Json::Type::Boolean && triggered.asBool() ? 0 : kConditionNotTriggeredFlags;
  } else if (kind == AceKind::Expression) {
    const Json::Value& returns = entry["Returns"];
    info->flags = returns.type() == Json::Type::String ? ExpReturnTypeCode(returns.asString(), returns.stringLength())
                                                       : ExpReturnTypeCode("", 0);
  }
  for (size_t i = 0; i < count; ++i) {
    const char* name;
    size_t length;
    ParameterTypeName(parameters[i], name, length);
    bool isFloat = false;
    info->Parameters()[i] =
        kind == AceKind::Expression ? ExpParamsCode(name, length, isFloat) : ParamsCode(name, length, isFloat);
    if (isFloat) info->floatFlags = static_cast<uint16_t>(info->floatFlags | (1u << i));
  }
  if (kind == AceKind::Action) {
    const Json::Value& runtimeOnly = entry["RuntimeOnly"];
    if (runtimeOnly.type() == Json::Type::Boolean && runtimeOnly.asBool()) info->flags |= kActionRuntimeOnlyFlag;
  }
  return info;
}

template <typename Routine>
void BuildKind(AceKind kind, const Json::Value& entries, std::vector<ACEInfo*>& infos, std::vector<Routine>& jumps,
               std::vector<MemberCall>& functions, std::vector<int>& autoProps, Routine routine) {
  size_t count = entries.type() == Json::Type::Array ? entries.length() : 0;
  jumps.assign(count + 1, nullptr);
  functions.clear();
  autoProps.assign(count, -1);
  for (size_t n = 0; n < count; ++n) {
    jumps[n] = routine;
    functions.emplace_back();
    const Json::Value& numAutoProps = entries[n]["NumAutoProps"];
    if (numAutoProps.type() == Json::Type::Integer) {
      int64_t value = numAutoProps.asInteger();
      autoProps[n] = value < 0 ? 0 : value > 16 ? 16 : static_cast<int>(value);
    }
    // The ID is the number of records built so far: after a faulty entry every later entry
    // reads the same failing element again, as the host's numbering would be off otherwise.
    size_t id = infos.size();
    if (ACEInfo* info = BuildInfo(kind, id, entries[id])) infos.push_back(info);
  }
}

}  // namespace

ACEInfo* ACEInfo::Allocate(size_t parameterCount) {
  return static_cast<ACEInfo*>(std::calloc(1, sizeof(ACEInfo) + 4 * parameterCount));
}
void ACEInfo::Free(ACEInfo* info) {
  std::free(info);
}

uint16_t ParamsCode(const char* name, size_t length, bool& isFloat) {
  isFloat = false;
  if (const NameCode* e = Find(kParams, name, length)) {
    isFloat = e->isFloat;
    return e->code;
  }
  if (length >= 6 && SameIgnoringCase(name, 6, "Custom")) {
    unsigned long number = std::strtoul(std::string(name + 6, length - 6).c_str(), nullptr, 10);
    return static_cast<uint16_t>(1000 + number);
  }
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
  if (const NameCode* e = Find(kExpReturnTypes, name, length)) return e->code;
  std::u16string wide = Wide(name, length);
  ErrorBox(u"Kestrune ExpReturnType error",
           u"Error reading expression return type \"%s\", couldn't match it to a ExpReturnType value.", wide.c_str());
  return 0;
}

void BuildAceTables(FrameworkState& state, const Json::Value& language) {
  BuildKind<Host::ActionRoutine>(AceKind::Action, language["Actions"], state.actionInfos, state.actionJumps,
                                 state.actionFunctions, state.actionAutoProps, &Tavi::Action);
  BuildKind<Host::ConditionRoutine>(AceKind::Condition, language["Conditions"], state.conditionInfos,
                                    state.conditionJumps, state.conditionFunctions, state.conditionAutoProps,
                                    &Tavi::Condition);
  BuildKind<Host::ExpressionRoutine>(AceKind::Expression, language["Expressions"], state.expressionInfos,
                                     state.expressionJumps, state.expressionFunctions, state.expressionAutoProps,
                                     &Tavi::Expression);
}

namespace {
void Link(std::vector<MemberCall>& list, int id, const MemberCall& call) {
  if (id >= 0 && static_cast<size_t>(id) < list.size()) list[static_cast<size_t>(id)] = call;
}
}  // namespace

void LinkAction(int id, const MemberCall& call) {
  Link(SDK->actionFunctions, id, call);
}
void LinkCondition(int id, const MemberCall& call) {
  Link(SDK->conditionFunctions, id, call);
}
void LinkExpression(int id, const MemberCall& call) {
  Link(SDK->expressionFunctions, id, call);
}

const Json::Value& AceEntry(AceKind kind, size_t id) {
  const Json::Value& language = CurrentLanguage();
  const char* key = kind == AceKind::Action ? "Actions" : kind == AceKind::Condition ? "Conditions" : "Expressions";
  return language[key][id];
}

}  // namespace Kestrune
