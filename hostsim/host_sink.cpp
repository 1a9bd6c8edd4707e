// The sink callbacks. They run inside library calls, so they only format and write.
#include "hostsim/host_sink.h"

#include "hostsim/output_format.h"
#include "hostsim/text_encoding.h"

#include <cstdlib>

namespace HostSim {
namespace {

using namespace Kestrune::Platform;

// A null text becomes an empty string, so captions and log lines can always be concatenated.
std::string Text(const char16_t* text) {
  if (!text) return std::string();
  return Utf16ToUtf8(std::u16string(text));
}

// Echoes the box to the error stream as "[box:kind] caption: text" and answers at once. The low
// four bits of style pick the button set, and only a yes/no box gets the answer held in state;
// every other box gets AnswerOk.
int OnMessageBox(void* user, void*, const char16_t* text, const char16_t* caption, unsigned style) {
  auto* state = static_cast<SinkState*>(user);
  WriteErrorLine(std::string("[box:") + BoxKind(style) + "] " + EscapeLineBreaks(Text(caption)) + ": " +
                 EscapeLineBreaks(Text(text)));
  if ((style & 0xF) == BoxYesNo) return state->answerYes ? AnswerYes : AnswerNo;
  return AnswerOk;
}

void OnDebugOutput(void* user, int level, const char16_t* text) {
  auto* state = static_cast<SinkState*>(user);
  std::string line = Text(text);
  // A level-7 message is stored as lastFatalText, which OnProcessEnding prints in place of the
  // bare exit code.
  if (level == 7) state->lastFatalText = line;
  WriteErrorLine("[log:" + std::to_string(level) + "] " + EscapeLineBreaks(line));
}

[[noreturn]] void OnProcessEnding(void* user, unsigned code) {
  auto* state = static_cast<SinkState*>(user);
  std::string text = state->lastFatalText;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) text = "the library ended the process with code " + std::to_string(code);
  WriteErrorLine("[fatal] " + EscapeLineBreaks(text));
  // _Exit skips destructors and atexit handlers, so the streams are flushed here or buffered
  // output would be lost.
  FlushStandardStreams();
  std::_Exit(kExitFatal);
}

}  // namespace

// A yes/no box is named by its button bits. Any other box is named by the icon bits in 0xF0, and
// an unrecognised icon counts as info.
const char* BoxKind(unsigned style) {
  if ((style & 0xF) == BoxYesNo) return "yesno";
  switch (style & 0xF0) {
    case BoxIconError:
      return "error";
    case BoxIconWarning:
      return "warning";
    default:
      return "info";
  }
}

// Every callback receives `state` as its user pointer, so the SinkState must outlive all library
// calls made with this sink.
Sink MakeSink(SinkState& state) {
  Sink sink{};
  sink.messageBox = &OnMessageBox;
  sink.debugOutput = &OnDebugOutput;
  sink.processEnding = &OnProcessEnding;
  sink.user = &state;
  return sink;
}

}  // namespace HostSim
