// The sink callbacks. They run inside library calls, so they only format and write.
#include "hostsim/runtime/host_sink.h"

#include "hostsim/script/output_format.h"
#include "hostsim/script/text_encoding.h"
#include "tools/common/message_lines.h"

#include <chrono>
#include <cstdlib>

namespace HostSim {
namespace {

using namespace Kestrune::Platform;

// A null text becomes the empty string; any other is converted from UTF-16 to UTF-8.
std::string Text(const char16_t* text) {
  if (!text) return std::string();
  return Utf16ToUtf8(std::u16string(text));
}

// Writes the box as one line. Only a Yes/No box (the low four bits of `style` equal BoxYesNo) gets
// its answer from `answerYes`; every other style is answered with AnswerOk.
int OnMessageBox(void* user, void*, const char16_t* text, const char16_t* caption, unsigned style) {
  auto* state = static_cast<SinkState*>(user);
  WriteErrorLine(QuilletCli::BoxLine(style, Text(caption), Text(text)));
  if ((style & 0xF) == BoxYesNo) return state->answerYes ? AnswerYes : AnswerNo;
  return AnswerOk;
}

// A level-7 line is kept for OnProcessEnding. The line is written before the lock is taken; the
// lock covers only the list and the wake-up, so a waiter sees each line once it is pushed.
void OnDebugOutput(void* user, int level, const char16_t* text) {
  auto* state = static_cast<SinkState*>(user);
  std::string line = Text(text);
  if (level == 7) state->lastFatalText = line;
  WriteErrorLine(QuilletCli::LogLine(level, line));
  std::lock_guard<std::mutex> lock(state->logMutex);
  state->logLines.push_back(line);
  state->logArrived.notify_all();
}

// Trailing CR/LF is trimmed; with no fatal text the line names `code`. std::_Exit does not flush,
// so the streams are flushed first.
[[noreturn]] void OnProcessEnding(void* user, unsigned code) {
  auto* state = static_cast<SinkState*>(user);
  std::string text = state->lastFatalText;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) text = "the library ended the process with code " + std::to_string(code);
  WriteErrorLine(QuilletCli::FatalLine(text));
  FlushStandardStreams();
  std::_Exit(kExitFatal);
}

}  // namespace

// The predicate scans every line so far, so a line logged before the call counts. On timeout
// wait_for answers the predicate's last result, false.
bool WaitForLogLine(SinkState& state, const std::string& text, int milliseconds) {
  std::unique_lock<std::mutex> lock(state.logMutex);
  return state.logArrived.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
    for (const std::string& line : state.logLines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  });
}

// `user` carries `state` back to each callback.
Sink MakeSink(SinkState& state) {
  Sink sink{};
  sink.messageBox = &OnMessageBox;
  sink.debugOutput = &OnDebugOutput;
  sink.processEnding = &OnProcessEnding;
  sink.user = &state;
  return sink;
}

}  // namespace HostSim
