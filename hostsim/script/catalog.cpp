// Look-ups in the extension's catalog.
#include "hostsim/script/catalog.h"

namespace HostSim {

// Expression, and any value outside the three kinds, falls through to the expression list.
const std::vector<CatalogEntry>& Catalog::Of(EntryKind kind) const {
  switch (kind) {
    case EntryKind::Action:
      return actions;
    case EntryKind::Condition:
      return conditions;
    case EntryKind::Expression:
      break;
  }
  return expressions;
}

// An entry counts once even when several of its names match, because of the break. `candidates` is
// written in every case, even with zero or one match. For example, if entries 3 and 7 both have
// the name, the result is -2 and the candidates are {3, 7}.
int Catalog::Find(EntryKind kind, const std::string& name, std::vector<int>* candidates) const {
  int found = -1;
  std::vector<int> all;
  for (const CatalogEntry& entry : Of(kind)) {
    for (const std::string& entryName : entry.names) {
      if (entryName == name) {
        all.push_back(entry.number);
        break;
      }
    }
  }
  if (all.size() == 1) found = all[0];
  if (all.size() > 1) found = -2;
  if (candidates) *candidates = all;
  return found;
}

// `number` is used as an index into the list, so a negative number or one past the end gives null.
const CatalogEntry* Catalog::At(EntryKind kind, int number) const {
  const std::vector<CatalogEntry>& list = Of(kind);
  if (number < 0 || static_cast<size_t>(number) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(number)];
}

// The flag picks one of two separate code tables, so the same code can mean different things. Code
// 3 is text for an expression but unsupported for an action or condition, and code 1 is a number
// only for an expression.
ParameterClass ClassifyParameter(uint16_t code, bool expression) {
  if (expression) {
    if (code == 3) return ParameterClass::Text;
    if (code == 1) return ParameterClass::Number;
    return ParameterClass::Unsupported;
  }
  switch (code) {
    case 45:
    case 40:
    case 63:
    case 46:
      return ParameterClass::Text;
    case 22:
    case 23:
    case 2:
    case 19:
    case 29:
    case 64:
    case 65:
      return ParameterClass::Number;
    default:
      return ParameterClass::Unsupported;
  }
}

// A condition counts as triggered when its flags have bit 0x0020 clear.
bool IsTriggered(const CatalogEntry& condition) {
  return (condition.flags & kConditionAlwaysEvaluatedFlag) == 0;
}

// Expression, and any value outside the three kinds, falls through to "expression".
const char* EntryKindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::Action:
      return "action";
    case EntryKind::Condition:
      return "condition";
    case EntryKind::Expression:
      break;
  }
  return "expression";
}

}  // namespace HostSim
