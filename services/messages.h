// Message boxes, the fatal-error stop, the diagnostic log and the verbose trace channel, used by
// every part of the framework. Formats are wide printf formats (see services/wide_format.h):
// "%s" takes a UTF-16 string, "%hs" a narrow UTF-8 one. No service allocates for its text.
#pragma once

#include <cstdarg>

namespace Kestrune {

enum LogLevel : int { LogInfo = 4, LogWarning = 5, LogError = 6, LogFatal = 7 };

// Shows a box captioned "<title> - Quillet" owned by EditorWindow; answers the button code
// (Platform::Answer*). A text that cannot be formatted in 3999 characters, or is empty, shows
// "Failed to format a message box. Contact extension developer." instead and answers Cancel (2).
int ShowMessageBox(const char16_t* title, unsigned style, const char16_t* format, ...);
int ShowMessageBoxV(const char16_t* title, unsigned style, const char16_t* format, va_list args);
int ErrorBox(const char16_t* title, const char16_t* format, ...);
int WarningBox(const char16_t* title, const char16_t* format, ...);
int InfoBox(const char16_t* title, const char16_t* format, ...);
// Answers Platform::AnswerYes or Platform::AnswerNo.
int YesNoBox(const char16_t* title, const char16_t* format, ...);

// Logs the text at level 7, shows it in the "Fatal error" box, then ends the process.
[[noreturn]] void FatalError(const char16_t* format, ...);
// Shows a text the way FatalError does (log line and "Fatal error" box) without ending the
// process; used where a lookup fault is reported but the caller carries on.
void ReportFatalText(const char16_t* format, ...);

// Writes one line to the debugger output; a line longer than 2023 characters is cut to 2006
// characters, "... [truncated]" and the format's own line end.
void LogMessage(int level, const char16_t* format, ...);
void LogMessageV(int level, const char16_t* format, va_list args);
// Verbose trace lines are discarded in this build.
void VerboseLog(const char16_t* format, ...);

}  // namespace Kestrune
