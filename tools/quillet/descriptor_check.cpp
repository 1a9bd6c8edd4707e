// `quillet descriptor check`: the framework's start-up run on a descriptor JSON, with every
// message box it shows printed instead.
//
// The check runs the start-up's own builder (BuildFrameworkState) on the file's bytes, so it
// reports exactly what an extension built from the descriptor would show: the JSON reader's
// parse error, the choice of the language block, the action/condition/expression tables, the
// properties and the menus. It runs as for a built application, which uses the default language
// block. The object's operations are not linked: the descriptor is checked on its own. Boxes and
// log lines reach the platform sink, which records them; nothing is shown.
#include "tools/quillet/commands.h"

#include "exports/framework_builder.h"
#include "host/host_interface.h"
#include "host/host_numbers.h"
#include "platform/platform.h"
#include "services/process_facts.h"
#include "tools/common/message_lines.h"
#include "platform/whole_file.h"
#include "tools/quillet/quillet_tool.h"
#include "tools/quillet/tool_support.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace QuilletTool {

namespace {

using namespace Kestrune;

const OptionSpec kCheckOptions[] = {{nullptr, false}};

// What the sink saw during start-up.
struct Observed {
  std::vector<std::string> lines;  // "[box:KIND] CAPTION: TEXT" and "[log:LEVEL] TEXT"
  int faults = 0;                  // error, warning and yes/no boxes; error and fatal log lines
  std::ostream* out = nullptr;
};

std::string Utf8(const char16_t* text) {
  return text ? Platform::Utf16ToUtf8(text, Platform::Utf16Length(text)) : std::string();
}

int OnMessageBox(void* user, void*, const char16_t* text, const char16_t* caption, unsigned style) {
  auto* observed = static_cast<Observed*>(user);
  observed->lines.push_back(QuilletCli::BoxLine(style, Utf8(caption), Utf8(text)));
  if (std::string(QuilletCli::BoxKind(style)) != "info") ++observed->faults;
  return (style & 0xF) == Platform::BoxYesNo ? Platform::AnswerNo : Platform::AnswerOk;
}

void OnDebugOutput(void* user, int level, const char16_t* text) {
  auto* observed = static_cast<Observed*>(user);
  std::string line = Utf8(text);
  while (!line.empty() && line.back() == '\n') line.pop_back();  // log texts end their own line
  observed->lines.push_back(QuilletCli::LogLine(level, line));
  if (level >= 6) ++observed->faults;  // error and fatal levels
}

// The start-up ends the process only for a broken host contract; print what was seen first.
void OnProcessEnding(void* user, unsigned code) {
  auto* observed = static_cast<Observed*>(user);
  if (!observed->out) return;
  for (const std::string& line : observed->lines) *observed->out << line << '\n';
  *observed->out << QuilletCli::FatalLine("start-up ended the process with code " + std::to_string(code)) << '\n';
  observed->out->flush();
}

uint32_t KESTRUNE_HOSTCALL VersionOfFusion25(Host::mV*) {
  return Host::MakeVersionWord(Host::kHostVersion25, 0);
}

// Builds the framework state from `descriptor` (the file's bytes) as a built application's
// start-up would, and answers what Initialize would answer (0 or -1) in `startupResult`.
void RunStartupOn(const std::string& descriptor, Observed& observed, int& startupResult) {
  RunMode = RunModeApplication;
  IsFusion25 = true;
  Platform::InstallSink(Platform::Sink{&OnMessageBox, &OnDebugOutput, &OnProcessEnding, &observed});
  Host::mV host{};
  host.versionQuery = &VersionOfFusion25;  // a built application of Fusion 2.5: no window, no editor
  const BuildOutcome built = BuildFrameworkState(descriptor.data(), descriptor.size(), &host, OperationTable());
  Platform::RemoveSink();
  startupResult = built.status == StateBuildStatus::Ok ? 0 : -1;
}

}  // namespace

const char kDescriptorHelp[] =
    "Usage: quillet descriptor check FILE\n"
    "\n"
    "Runs the framework's start-up on the descriptor JSON in FILE, as an extension built with it\n"
    "would run it in a game, and prints every message box and log line the start-up would show,\n"
    "one per line:\n"
    "  [box:error] CAPTION: TEXT      (also box:warning, box:info, box:yesno)\n"
    "  [log:LEVEL] TEXT\n"
    "A line feed inside a text is written as \\n, a carriage return as \\r, a backslash as \\\\.\n"
    "The checks are the framework's own: the JSON reader, the choice of the language block (the\n"
    "first whose \"About\" holds a \"Name\"), the action, condition and expression tables, the\n"
    "properties and the editor menus. A summary goes to standard error.\n"
    "\n"
    "Exit status: 0 start-up succeeds and shows no error or warning (information boxes may\n"
    "appear); 1 start-up fails, shows an error or warning, or FILE cannot be read; 2 wrong\n"
    "command line.\n";

int RunDescriptor(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) return UsageError(err, "descriptor", "expected a subcommand: check");
  if (arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help") {
    out << kDescriptorHelp;
    return kExitOk;
  }
  if (arguments[0] != "check") return UsageError(err, "descriptor", "unknown subcommand '" + arguments[0] + "'");

  const ParsedOptions options =
      ParseOptions(std::vector<std::string>(arguments.begin() + 1, arguments.end()), kCheckOptions);
  if (!options.ok) return UsageError(err, "descriptor", options.error);
  if (options.help) {
    out << kDescriptorHelp;
    return kExitOk;
  }
  if (options.operands.size() != 1) return UsageError(err, "descriptor", "expected one FILE");
  const std::string& path = options.operands[0];

  std::string bytes;
  const Platform::FileStatus status = Platform::ReadWholeFile(WidePath(path), bytes);
  if (status != Platform::FileStatus::Ok) {
    Complain(err, "descriptor check", "'" + path + "' " + Platform::FileStatusMessage(status));
    return kExitFailed;
  }

  Observed observed;
  observed.out = &out;
  int startupResult = -1;
  RunStartupOn(bytes, observed, startupResult);

  for (const std::string& line : observed.lines) out << line << '\n';
  const std::string count =
      std::to_string(observed.lines.size()) + (observed.lines.size() == 1 ? " message" : " messages");
  if (startupResult != 0) {
    Complain(err, "descriptor check", "'" + path + "': start-up would fail (" + count + ")");
    return kExitFailed;
  }
  if (observed.faults > 0) {
    Complain(err, "descriptor check",
             "'" + path + "': start-up would go on after " + count + ", with the faulty entries left out or replaced");
    return kExitFailed;
  }
  Complain(err, "descriptor check", "'" + path + "': start-up succeeds (" + count + ")");
  return kExitOk;
}

}  // namespace QuilletTool
