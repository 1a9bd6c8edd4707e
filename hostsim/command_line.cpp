// Command-line parsing of quillet-host.
#include "hostsim/command_line.h"

namespace HostSim {

CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineResult result;
  CommandLine& o = result.options;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
      o.scripts.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a != "--library" && a != "--mode" && a != "--answer") {
      result.error = "unknown option " + a;
      return result;
    }
    if (i + 1 >= arguments.size()) {
      result.error = a + " needs a value";
      return result;
    }
    const std::string& v = arguments[++i];
    if (a == "--library") {
      o.library = v;
    } else if (a == "--mode") {
      if (v == "app")
        o.mode = HostMode::App;
      else if (v == "editor")
        o.mode = HostMode::Editor;
      else if (v == "test")
        o.mode = HostMode::Test;
      else if (v == "quiet")
        o.mode = HostMode::Quiet;
      else {
        result.error = "--mode takes app, editor, test or quiet, not " + v;
        return result;
      }
    } else {
      if (v == "yes")
        o.answerYes = true;
      else if (v == "no")
        o.answerYes = false;
      else {
        result.error = "--answer takes yes or no, not " + v;
        return result;
      }
    }
  }
  if (o.scripts.empty() && !o.help) {
    result.error = "no script given";
    return result;
  }
  result.ok = true;
  return result;
}

std::string UsageText() {
  return "usage: quillet-host [--library PATH] [--mode app|editor|test|quiet] [--answer yes|no] SCRIPT...\n"
         "  --library PATH  the extension library to load (default: the one built beside quillet-host)\n"
         "  --mode MODE     the kind of host process: app (default), editor, test, quiet\n"
         "  --answer A      how Yes/No message boxes are answered: no (default) or yes\n"
         "Exit status: 0 all passed, 1 an expect failed, 2 a script or command-line error,\n"
         "3 the library ended the process, 4 the library could not be loaded or initialised.\n";
}

}  // namespace HostSim
