// What the loaded extension offers, as the host learns it from the library: for each action,
// condition and expression its number, the name a script uses for it, its parameter type codes
// and its flags. Built by hostsim/runtime/extension_catalog.h; read by the binder and the interpreter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HostSim {

enum class EntryKind { Action, Condition, Expression };

struct CatalogEntry {
  int number = 0;
  std::vector<std::string> names;  // menu texts (actions, conditions) or the title without "("
  std::vector<uint16_t> parameterCodes;
  uint16_t flags = 0;    // conditions: 0x20 set when not triggered; expressions: the result type
  bool hasInfo = false;  // false when the library gave no info record for this number
};

// Parameter classes the simulator can supply.
enum class ParameterClass { Number, Text, Unsupported };

// Expression result type codes of the info record's flags.
enum ExpressionResultCode : uint16_t { ResultCodeInteger = 0, ResultCodeText = 1, ResultCodeFloat = 2 };

// A condition whose info flags lack 0x20 is raised by the object (a triggered condition).
constexpr uint16_t kConditionAlwaysEvaluatedFlag = 0x0020;

struct Catalog {
  std::vector<CatalogEntry> actions;
  std::vector<CatalogEntry> conditions;
  std::vector<CatalogEntry> expressions;

  const std::vector<CatalogEntry>& Of(EntryKind kind) const;
  // The number of the entry named `name`: -1 when none has it, -2 when several have it (then
  // `candidates` lists their numbers).
  int Find(EntryKind kind, const std::string& name, std::vector<int>* candidates = nullptr) const;
  // The entry with that number, or null when the extension has none.
  const CatalogEntry* At(EntryKind kind, int number) const;
};

// How a parameter type code of an action or condition (`expression` false) or of an expression
// (`expression` true) is supplied: text codes 45, 40, 63, 46 and expression code 3 take text;
// numeric codes 22, 23, 2, 19, 29, 64, 65 and expression code 1 take a number.
ParameterClass ClassifyParameter(uint16_t code, bool expression);

bool IsTriggered(const CatalogEntry& condition);

// "action", "condition" or "expression".
const char* EntryKindName(EntryKind kind);

}  // namespace HostSim
