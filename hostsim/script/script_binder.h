// Resolves a parsed script against the loaded extension: every action, condition and expression
// name becomes its number, every call gets its result type, and every parameter list is checked
// for count and type before anything runs.
#pragma once

#include "hostsim/script/catalog.h"
#include "hostsim/script/script_ast.h"

#include <string>

namespace HostSim {

struct BindResult {
  bool ok = false;
  int errorLine = 0;
  std::string error;
};

// Fills in the numbers and result types of `script`. Fails on the first name the extension does
// not have (or has more than once), a number beyond its entries, a parameter count or type that
// does not match the entry, a parameter type the simulator cannot supply, or an `on` block for
// a condition that is not triggered.
BindResult BindScript(Script& script, const Catalog& catalog);

// Type of a literal or of a bound call.
ValueType TypeOf(const Expr& value);
const char* ValueTypeName(ValueType type);

}  // namespace HostSim
