// Process-wide facts recorded by the start-up and read by messages, the entry points and the
// object: in what kind of host process the library runs and which language the editor uses.
#pragma once

#include <cstdint>
#include <string>

namespace Kestrune {

// Kind of host process: -1 not determined, 0 built application, 1 quiet initialisation,
// 2 editor, 3 the editor's test run.
enum RunModeValue : int {
  RunModeUndetermined = -1,
  RunModeApplication = 0,
  RunModeQuiet = 1,
  RunModeEditor = 2,
  RunModeTestRun = 3,
};

extern int RunMode;
extern char16_t LanguageCode[3];  // "EN" (initial), "FR" or "JP"
extern uint32_t MainThreadID;     // the thread that ran Initialize
extern void* EditorWindow;        // owner of message boxes; the window carried by mV
extern bool IsFusion25;
extern bool IsWine;
extern bool IsFusion25Plus;
extern std::u16string CurrentLanguageName;  // "<default>" until a language block is chosen

// Puts every fact back to its initial value (start-up does this before recording them).
void ResetStartupFacts();

}  // namespace Kestrune
