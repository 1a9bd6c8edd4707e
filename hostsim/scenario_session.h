// One run of quillet-host: loads the library, installs the sink, initialises the library once,
// learns its catalog, then reads, parses, binds and runs each script in turn, and frees the
// library. Answers the process's exit status.
#pragma once

#include "hostsim/command_line.h"

namespace HostSim {

enum ExitStatus : int {
  ExitPassed = 0,
  ExitExpectFailed = 1,
  ExitScriptError = 2,  // also a command-line error
  ExitFatal = 3,        // left by the sink, which ends the process itself
  ExitLibraryFailed = 4,
};

// The library quillet-host loads when --library is not given: the one built beside it.
std::string DefaultLibraryPath();

// Runs the scripts of `options`; answers the worst outcome: 4 when the library could not be
// loaded or initialised (nothing runs), else 2 when a script could not be read or had a script
// error, else 1 when an expect failed, else 0.
int RunScenarios(const CommandLine& options);

}  // namespace HostSim
