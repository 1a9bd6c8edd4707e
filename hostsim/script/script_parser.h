// The scenario language's parser: one statement per line, blocks closed by `end`. It checks the
// shape of every statement; names are resolved later, against the loaded extension, by the
// binder (hostsim/script/script_binder.h).
#pragma once

#include "hostsim/script/script_ast.h"

#include <string>

namespace HostSim {

struct ParseResult {
  bool ok = false;
  Script script;
  int errorLine = 0;  // the line of the first error
  std::string error;  // its message
};

// Blocks and calls may nest this deep; deeper is an error (and keeps hostile input off the stack).
constexpr int kMaxNesting = 64;
// The editor frame of `display` is at most this many pixels a side; `wait` lasts at most this
// long (the update check ends within a few seconds).
constexpr int kMaxFrameSide = 4096;
constexpr int kMaxWaitMs = 60000;

// Parses a whole script. Fails on the first lexical or syntax error: an unknown statement, a
// missing or surplus operand, a block without `end` (reported at its opening line), an `end`
// without a block, an `on` that is not at the top level, or `property`, `create`, `destroy` or
// `frame` inside an `on` block (which runs while the object is raising an event).
ParseResult ParseScript(const std::string& source, const std::string& path);

}  // namespace HostSim
