// The command line of quillet-host:
//   quillet-host [--library PATH] [--descriptor FILE] [--mode app|editor|test|quiet] [--answer yes|no]
//                SCRIPT...
#pragma once

#include "hostsim/runtime/host_process.h"

#include <string>
#include <vector>

namespace HostSim {

struct CommandLine {
  std::string library;     // empty: the library built beside the program
  std::string descriptor;  // empty: the library's own descriptor
  HostMode mode = HostMode::App;
  bool answerYes = false;
  bool help = false;
  std::vector<std::string> scripts;
};

struct CommandLineResult {
  bool ok = false;
  CommandLine options;
  std::string error;  // why the arguments were refused
};

// Reads the arguments after the program name with the option parser the command-line programs
// share (tools/common/option_parser.h: "--name VALUE" or "--name=VALUE", "--" ends the options).
// Refuses an unknown option, an option without its value or with a value it does not know, and
// a command line without scripts (unless --help is given).
CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text (several lines, ending with a line feed).
std::string UsageText();

}  // namespace HostSim
