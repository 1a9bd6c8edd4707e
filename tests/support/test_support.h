// Helpers shared by the unit tests: a platform sink that records message boxes, debugger output
// and the end of the process, and answers Yes/No boxes as told.
#pragma once

#include "exports/framework_builder.h"
#include "properties/descriptor/property_context.h"

#include <string>
#include <vector>

namespace QuilletTest {

// Clears SDK, as before Initialize; the next Initialize or UseDescriptor publishes a new state.
void ForgetFrameworkState();
// Builds the framework state from `json` with the start-up's builder and publishes it in place
// of the current one; `operations` are linked with their checks. Null when the JSON does not
// parse.
Kestrune::FrameworkState* UseDescriptor(const std::string& json,
                                        const Kestrune::OperationTable& operations = Kestrune::OperationTable());

// The property context of the published state, as the entry points pass it down; throws when
// no state is published.
const Kestrune::Properties::PropertyContext& Published();
// A context over an explicit "Properties" value without property data (no list, no sets, hashes
// computed), quoting the current language name in its boxes, as the explicit forms always did.
Kestrune::Properties::PropertyContext ContextOver(const Kestrune::Json::Value& properties);

struct RecordedBox {
  std::string caption;  // UTF-8
  std::string text;     // UTF-8
  unsigned style;
};

struct RecordedLog {
  int level;
  std::string text;  // UTF-8
};

// Installs the recording sink (once per process is enough; Reset clears what it recorded).
class Recorder {
 public:
  static Recorder& Instance();
  void Install();
  void Reset();
  std::vector<RecordedBox> boxes;
  std::vector<RecordedLog> logs;
  int yesNoAnswer = 7;  // No
  bool processEnded = false;
};

// Routes boxes and log lines to standard error (for death tests, whose parent reads it).
void InstallStderrSink();

// UTF-8 <-> UTF-16 for test texts.
std::u16string U16(const std::string& utf8);
std::string U8(const std::u16string& utf16);
std::string U8(const char16_t* utf16);  // "<null>" for a null pointer
// `text` as the formatted form is written to disk: CR LF line ends on Windows, as it is elsewhere.
std::string OnDisk(const std::string& text);

// A fresh empty directory under the system's temporary folder; removed by the caller if wanted.
std::string MakeTempDir(const std::string& tag);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace QuilletTest
