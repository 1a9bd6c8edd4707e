// `quillet`: the command-line tool for game makers and extension authors. It reads and writes
// the XML object's encrypted files, prints XML files as the object prints them, and runs the
// framework's start-up checks on a descriptor JSON. Every command uses the library's own code
// (the encrypted file format, the printers, the start-up), so the tool and the object agree.
//
// The entry point takes the arguments as UTF-8 and writes to the given streams, so tests run it
// in-process; main.cpp only gathers the arguments. Failures come back as exit codes, never as
// exceptions or crashes.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace QuilletTool {

// Exit codes of every command.
enum ExitCode : int {
  kExitOk = 0,      // done (a descriptor showed no error or warning box)
  kExitFailed = 1,  // the work failed: a file could not be read or written, a document has an
                    // error, a descriptor check found an error or warning, or start-up fails
  kExitUsage = 2,   // the command line is wrong (unknown command or option, missing operand)
};

// Runs the command named by arguments[0] with the rest (program name not included). Output
// goes to `out`, messages to `err`. Answers an ExitCode.
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace QuilletTool
