// Command-line parsing of quillet-host.
#include "hostsim/command_line.h"

#include "tools/common/option_parser.h"

namespace HostSim {

namespace {

// Every option here takes a value; the null-named entry ends the table for ParseOptions.
const QuilletCli::OptionSpec kOptions[] = {
    {"--library", true}, {"--descriptor", true}, {"--mode", true}, {"--answer", true}, {nullptr, false}};

}  // namespace

CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineResult result;
  const QuilletCli::ParsedOptions parsed = QuilletCli::ParseOptions(arguments, kOptions);
  // On every early return, ok stays false, so the caller sees only the error text.
  if (!parsed.ok) {
    result.error = parsed.error;
    return result;
  }
  CommandLine& o = result.options;
  o.help = parsed.help;
  o.scripts = parsed.operands;
  o.library = parsed.Value("--library", "");
  o.descriptor = parsed.Value("--descriptor", "");
  // An absent --mode means app; any other text is refused with that text quoted, so "--mode=debug"
  // reports "not debug".
  const std::string mode = parsed.Value("--mode", "app");
  if (mode == "app")
    o.mode = HostMode::App;
  else if (mode == "editor")
    o.mode = HostMode::Editor;
  else if (mode == "test")
    o.mode = HostMode::Test;
  else if (mode == "quiet")
    o.mode = HostMode::Quiet;
  else {
    result.error = "--mode takes app, editor, test or quiet, not " + mode;
    return result;
  }
  // An absent --answer means no; only the exact words yes and no are accepted.
  const std::string answer = parsed.Value("--answer", "no");
  if (answer != "yes" && answer != "no") {
    result.error = "--answer takes yes or no, not " + answer;
    return result;
  }
  o.answerYes = answer == "yes";
  // This check comes last so that "--help" alone passes with no scripts, while other options
  // without a script are refused.
  if (o.scripts.empty() && !o.help) {
    result.error = "no script given";
    return result;
  }
  result.ok = true;
  return result;
}

std::string UsageText() {
  return "usage: quillet-host [--library PATH] [--descriptor FILE] [--mode app|editor|test|quiet] [--answer yes|no]\n"
         "                    SCRIPT...\n"
         "  --library PATH  the extension library to load (default: the one built beside quillet-host)\n"
         "  --descriptor FILE  run the library with the descriptor JSON in FILE (see the documentation)\n"
         "  --mode MODE     the kind of host process: app (default), editor, test, quiet\n"
         "  --answer A      how Yes/No message boxes are answered: no (default) or yes\n"
         "Exit status: 0 all passed, 1 an expect failed, 2 a script or command-line error,\n"
         "3 the library ended the process, 4 the library could not be loaded or initialised.\n";
}

}  // namespace HostSim
