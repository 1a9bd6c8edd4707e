// The option parser of the command-line programs (quillet-host and quillet): each program or
// command names its options in a table, and the parser takes them out of the arguments.
//   --name            an option without a value
//   --name VALUE      an option with a value, or --name=VALUE
//   --help, -h        asks for the usage text (always accepted)
//   --                ends the options: everything after it is an operand
//   -                 an operand (by custom, standard input or output)
#pragma once

#include <string>
#include <vector>

namespace QuilletCli {

// One option a program accepts.
struct OptionSpec {
  const char* name;  // with its dashes; null ends a table
  bool takesValue;
};

// A command line after its options were taken out.
struct ParsedOptions {
  bool ok = true;
  bool help = false;                  // --help or -h was given
  std::string error;                  // what is wrong when !ok
  std::vector<std::string> operands;  // everything that is not an option, in order
  std::vector<std::string> names;     // options given, in order
  std::vector<std::string> values;    // their values ("" for options without one)

  // True when the option was given.
  bool Has(const char* name) const;
  // The value of the option's last occurrence; `fallback` when it was not given.
  std::string Value(const char* name, const std::string& fallback) const;
};

// Takes the options of `table` (ended by a null name) out of `arguments`. An unknown option
// ("unknown option '--x'"), a missing value ("option '--x' needs a value") or a value given to
// an option without one ("option '--x' takes no value") gives ok false and that error.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments, const OptionSpec* table);

}  // namespace QuilletCli
