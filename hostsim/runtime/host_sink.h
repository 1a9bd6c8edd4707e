// Where the library's message boxes, log lines and end of the process go: one line each on
// standard error, in the form of tools/common/message_lines.h ("[box:KIND] CAPTION: TEXT",
// "[log:LEVEL] TEXT", "[fatal] TEXT"); Yes/No boxes
// are answered as the command line says; the end of the process exits with status 3.
#pragma once

#include "platform/platform.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace HostSim {

constexpr int kExitFatal = 3;

struct SinkState {
  bool answerYes = false;
  std::string lastFatalText;  // the last level-7 log line: the fatal error's text
  // Every log line so far, for scripts that wait for one (the library may log from its own
  // threads, such as the update check's).
  std::mutex logMutex;
  std::condition_variable logArrived;
  std::vector<std::string> logLines;
};

// Waits at most `milliseconds` until a log line that contains `text` has arrived (or had
// arrived before); false when none did.
bool WaitForLogLine(SinkState& state, const std::string& text, int milliseconds);

// A sink whose callbacks use `state` (which must outlive the library's use of the sink).
Kestrune::Platform::Sink MakeSink(SinkState& state);

}  // namespace HostSim
