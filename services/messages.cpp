// Boxes and log lines. Buffers live on the stack of each call: 4000 characters for a box text,
// 2024 for a log line, 2048 for a fatal-error text.
#include "services/messages.h"

#include "services/process_facts.h"
#include "platform/platform.h"
#include "services/wide_format.h"

#include <mutex>
#include <string>

namespace Kestrune {
namespace {

constexpr size_t kBoxChars = 4000;
constexpr size_t kLogChars = 2024;
constexpr size_t kFatalChars = 2048;
// The 2006 kept characters, the 15-unit marker, at most two line-end units and the terminator fill
// exactly the 2024-unit log buffer.
constexpr size_t kLogKeptChars = 2006;

const std::u16string& CaptionSuffix() {
  // Built once by whichever thread shows the first box; the magic static guards concurrent use.
  static const std::u16string suffix = u" - Quillet";
  return suffix;
}

}  // namespace

int ShowMessageBoxV(const char16_t* title, unsigned style, const char16_t* format, va_list args) {
  using namespace Platform;
  // On the editor's main thread, a box with no modality of its own is made task-modal and brought
  // to the front. Other threads and run modes keep the style as passed.
  if (RunMode == RunModeEditor && CurrentThreadId() == MainThreadID && (style & (BoxTaskModal | BoxSystemModal)) == 0)
    style |= BoxTaskModal | BoxSetForeground;
  std::u16string caption = std::u16string(title ? title : u"") + CaptionSuffix();

  char16_t text[kBoxChars];
  FormatResult r = FormatWideV(text, kBoxChars, format, args);
  // FormatWideV reports the full length it would have written, so a length of 4000 or more means
  // the text was cut. That case and an empty text both fall through to the fixed failure box.
  if (r.valid && r.length > 0 && r.length < kBoxChars)
    return Platform::ShowMessageBox(EditorWindow, text, caption.c_str(), style);

  Platform::ShowMessageBox(EditorWindow, u"Failed to format a message box. Contact extension developer.",
                           caption.c_str(), BoxIconError);
  if (IsDebuggerAttached()) BreakIntoDebugger();
  return AnswerCancel;
}

int ShowMessageBox(const char16_t* title, unsigned style, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int answer = ShowMessageBoxV(title, style, format, args);
  va_end(args);
  return answer;
}

// Each generated box is a variadic wrapper over ShowMessageBoxV that only fixes the style bits.
#define KESTRUNE_BOX(name, style)                                \
  int name(const char16_t* title, const char16_t* format, ...) { \
    va_list args;                                                \
    va_start(args, format);                                      \
    int answer = ShowMessageBoxV(title, style, format, args);    \
    va_end(args);                                                \
    return answer;                                               \
  }
KESTRUNE_BOX(ErrorBox, Platform::BoxIconError)
KESTRUNE_BOX(WarningBox, Platform::BoxIconWarning)
KESTRUNE_BOX(InfoBox, Platform::BoxIconInformation)
KESTRUNE_BOX(YesNoBox, Platform::BoxIconWarning | Platform::BoxYesNo)
#undef KESTRUNE_BOX

namespace {
void ShowFatalTextV(const char16_t* format, va_list args) {
  char16_t text[kFatalChars];
  FormatResult r = FormatWideV(text, kFatalChars, format, args);
  if (!r.valid) text[0] = 0;
  // The formatted text is passed as the argument of "%s", so percent signs in it are printed
  // rather than read again as directives.
  LogMessage(LogFatal, u"%s", text);
  ErrorBox(u"Fatal error", u"%s", text);
}
}  // namespace

void FatalError(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  ShowFatalTextV(format, args);
  va_end(args);
  // The process ends with exit code 3 only after ErrorBox returns, so the text is logged and shown
  // first.
  Platform::EndProcess(3);
}

void ReportFatalText(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  ShowFatalTextV(format, args);
  va_end(args);
}

void LogMessageV(int level, const char16_t* format, va_list args) {
  char16_t text[kLogChars];
  FormatResult r = FormatWideV(text, kLogChars, format, args);
  if (!r.valid) text[0] = 0;
  // A valid result at or above the buffer size means the formatter stopped after 2023 characters,
  // so the tail is overwritten from position 2006.
  if (r.valid && r.length >= kLogChars) {
    // Keep the first 2006 characters, the marker and the line end the format ends with.
    size_t formatLength = Platform::Utf16Length(format);
    const char16_t* lineEnd = u"";
    // The line end is taken from the format, not the text, so "%s\r\n" keeps "\r\n" after the
    // marker even when the argument filled the buffer.
    if (formatLength >= 2 && format[formatLength - 2] == u'\r' && format[formatLength - 1] == u'\n')
      lineEnd = u"\r\n";
    else if (formatLength >= 1 && format[formatLength - 1] == u'\n')
      lineEnd = u"\n";
    std::u16string tail = std::u16string(u"... [truncated]") + lineEnd;
    for (size_t i = 0; i <= tail.size(); ++i) text[kLogKeptChars + i] = i < tail.size() ? tail[i] : 0;
  }
  // Under Wine the line is converted to UTF-8 and written through the narrow output call.
  if (IsWine) {
    std::string narrow = Platform::Utf16ToUtf8(text, Platform::Utf16Length(text));
    Platform::WriteDebugOutputNarrow(level, narrow.c_str());
  } else {
    Platform::WriteDebugOutput(level, text);
  }
}

void LogMessage(int level, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  LogMessageV(level, format, args);
  va_end(args);
}

void VerboseLog(const char16_t*, ...) {}

}  // namespace Kestrune
