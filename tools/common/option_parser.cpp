// The option parser shared by quillet-host and quillet (see option_parser.h).
#include "tools/common/option_parser.h"

namespace QuilletCli {

namespace {

// The table is walked up to its entry with a null name, and a null table finds nothing. The whole
// name must match, so "--keys" or a prefix such as "--k" does not find "--key".
const OptionSpec* FindOption(const OptionSpec* table, const std::string& name) {
  for (const OptionSpec* option = table; option && option->name; ++option)
    if (name == option->name) return option;
  return nullptr;
}

}  // namespace

bool ParsedOptions::Has(const char* name) const {
  for (const std::string& given : names)
    if (given == name) return true;
  return false;
}

// Every entry is scanned and the last match is kept, so "--key a --key b" gives "b". This relies
// on ParseOptions pushing names and values together, which keeps the two vectors parallel.
std::string ParsedOptions::Value(const char* name, const std::string& fallback) const {
  std::string value = fallback;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) value = values[i];
  return value;
}

ParsedOptions ParseOptions(const std::vector<std::string>& arguments, const OptionSpec* table) {
  ParsedOptions parsed;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-", an empty argument, anything not starting with a dash, and everything after "--"
    // become operands, in their original order.
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      parsed.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Help is recognised before the table is consulted, so it works even when the table does not
    // list it. "--help=x" is not matched here: it is looked up by the name "--help" and is unknown
    // unless the table has it.
    if (argument == "--help" || argument == "-h") {
      parsed.help = true;
      continue;
    }
    // The argument is split at the first '=', so "--key=a=b" gives the name "--key" and the value
    // "a=b". With no '=', npos makes substr take the whole argument as the name.
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const OptionSpec* option = FindOption(table, name);
    if (!option) {
      // Parsing stops at the first error. Options and operands gathered before it stay in the
      // result, but callers test ok first.
      parsed.ok = false;
      parsed.error = "unknown option '" + name + "'";
      return parsed;
    }
    std::string value;
    if (option->takesValue) {
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        // The next argument is taken as the value even when it starts with a dash, so "--key
        // --compact" sets the key to "--compact".
        value = arguments[++i];
      } else {
        parsed.ok = false;
        parsed.error = "option '" + name + "' needs a value";
        return parsed;
      }
    } else if (equals != std::string::npos) {
      parsed.ok = false;
      parsed.error = "option '" + name + "' takes no value";
      return parsed;
    }
    parsed.names.push_back(name);
    parsed.values.push_back(value);
  }
  return parsed;
}

}  // namespace QuilletCli
