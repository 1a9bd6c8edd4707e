// The `quillet` command table and the top-level help. Each command lives in its own file
// (commands.h); this file only finds it by name.
#include "tools/quillet/quillet_tool.h"

#include "tools/quillet/commands.h"
#include "tools/quillet/tool_support.h"

#include <ostream>

namespace QuilletTool {

namespace {

using CommandFunction = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);

// name is what FindCommand matches, summary is a line of the overview, help is printed for
// "COMMAND --help" routes and "help COMMAND", and run gets the arguments after the name.
struct Command {
  const char* name;
  const char* summary;
  const char* help;
  CommandFunction run;
};

// Ends with a null name.
const Command kCommands[] = {
    {"encrypt", "encipher a file as \"Save Encrypted File\" writes it", kEncryptHelp, &RunEncrypt},
    {"decrypt", "decipher a file as \"Load Encrypted File\" reads it", kDecryptHelp, &RunDecrypt},
    {"seal", "seal a file as \"Save Sealed File\" writes it", kSealHelp, &RunSeal},
    {"unseal", "open a sealed file or text as \"Load Sealed File\" reads it", kUnsealHelp, &RunUnseal},
    {"print", "print an XML file as the XML object prints it", kPrintHelp, &RunPrint},
    {"descriptor", "check a descriptor JSON: quillet descriptor check FILE", kDescriptorHelp, &RunDescriptor},
    {"settings", "show what the framework reads from a settings file", kSettingsHelp, &RunSettings},
    {"edit-data", "show or upgrade a stored edit-time block", kEditDataHelp, &RunEditData},
    {"xpath", "evaluate an XPath expression over an XML file", kXPathHelp, &RunXPath},
    {nullptr, nullptr, nullptr, nullptr},
};

// Walks kCommands up to the null-named entry with an exact, case-sensitive comparison; answers
// null for an unknown name.
const Command* FindCommand(const std::string& name) {
  for (const Command* command = kCommands; command->name; ++command)
    if (name == command->name) return command;
  return nullptr;
}

void WriteOverview(std::ostream& out) {
  out << "Usage: quillet COMMAND [OPTIONS] ARGUMENTS\n"
         "\n"
         "Tools for the Quillet XML object and its framework, built on their own code.\n"
         "\n"
         "Commands:\n";
  // Each name is padded to 12 columns so the summaries line up; resize would also cut a name of
  // more than 12 characters, and the longest here has 10.
  for (const Command* command = kCommands; command->name; ++command) {
    std::string name = command->name;
    name.resize(12, ' ');
    out << "  " << name << command->summary << '\n';
  }
  out << "\n"
         "'quillet COMMAND --help' (or 'quillet help COMMAND') describes a command.\n"
         "'quillet --version' names the build and its default key's fingerprint.\n"
         "Exit status: 0 done, 1 the work failed, 2 wrong command line.\n";
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) {
    // With no command at all the overview goes to err, not out, because it answers a wrong command
    // line with exit status 2.
    WriteOverview(err);
    return kExitUsage;
  }
  const std::string& name = arguments[0];
  // --version and the help words are recognised only as the first argument; after a command name
  // they reach that command's own option parser.
  if (name == "--version") {
    WriteVersion(out);
    return kExitOk;
  }
  if (name == "--help" || name == "-h" || name == "help") {
    if (arguments.size() == 1) {
      WriteOverview(out);
      return kExitOk;
    }
    // Only arguments[1] is looked up; anything after it is ignored.
    const Command* command = FindCommand(arguments[1]);
    if (!command) {
      err << "quillet: unknown command '" << arguments[1] << "'\nTry 'quillet --help'.\n";
      return kExitUsage;
    }
    out << command->help;
    return kExitOk;
  }
  const Command* command = FindCommand(name);
  if (!command) {
    err << "quillet: unknown command '" << name << "'\nTry 'quillet --help'.\n";
    return kExitUsage;
  }
  // The command's own name is dropped, so each command sees its options and operands from index 0.
  return command->run(std::vector<std::string>(arguments.begin() + 1, arguments.end()), out, err);
}

}  // namespace QuilletTool
