// `quillet descriptor check`: the framework's start-up run on a descriptor JSON, with every
// message box it shows printed instead.
//
// The check runs the real start-up (RunStartup of core/framework_state.h), so it reports exactly
// what an extension built from the descriptor would show: the JSON reader's parse error, the
// choice of the language block, the action/condition/expression tables, the properties and the
// menus. Start-up finds its descriptor as a file beside the library; the tool copies FILE into a
// fresh temporary folder as "Check.json" and points the library and host-program paths there, so
// that no other file (and not the library's own embedded descriptor) can be picked up. Start-up
// runs as for a built application, which uses the default language block. Boxes and log lines
// reach the platform sink, which records them; nothing is shown.
#include "tools/quillet/commands.h"

#include "core/framework_state.h"
#include "core/startup_facts.h"
#include "host/host_interface.h"
#include "platform/platform.h"
#include "platform/whole_file.h"
#include "tools/quillet/quillet_tool.h"
#include "tools/quillet/tool_support.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace QuilletTool {

namespace {

namespace fs = std::filesystem;
using namespace Kestrune;

const OptionSpec kCheckOptions[] = {{nullptr, false}};

// What the sink saw during start-up.
struct Observed {
  std::vector<std::string> lines;  // "[box:KIND] CAPTION: TEXT" and "[log:LEVEL] TEXT"
  int faults = 0;                  // error, warning and yes/no boxes; error and fatal log lines
  std::ostream* out = nullptr;
};

std::string Escaped(const char16_t* text) {
  const std::string utf8 = text ? Platform::Utf16ToUtf8(text, Platform::Utf16Length(text)) : std::string();
  std::string escaped;
  for (char c : utf8) {
    if (c == '\n')
      escaped += "\\n";
    else if (c == '\r')
      escaped += "\\r";
    else if (c == '\\')
      escaped += "\\\\";
    else
      escaped += c;
  }
  return escaped;
}

const char* BoxKind(unsigned style) {
  if ((style & 0xF) == Platform::BoxYesNo) return "yesno";
  switch (style & 0xF0) {
    case Platform::BoxIconError:
      return "error";
    case Platform::BoxIconWarning:
      return "warning";
    default:
      return "info";
  }
}

int OnMessageBox(void* user, void*, const char16_t* text, const char16_t* caption, unsigned style) {
  auto* observed = static_cast<Observed*>(user);
  const std::string kind = BoxKind(style);
  observed->lines.push_back("[box:" + kind + "] " + Escaped(caption) + ": " + Escaped(text));
  if (kind != "info") ++observed->faults;
  return (style & 0xF) == Platform::BoxYesNo ? Platform::AnswerNo : Platform::AnswerOk;
}

void OnDebugOutput(void* user, int level, const char16_t* text) {
  auto* observed = static_cast<Observed*>(user);
  std::string line = Escaped(text);
  while (line.size() >= 2 && line.compare(line.size() - 2, 2, "\\n") == 0) line.resize(line.size() - 2);
  observed->lines.push_back("[log:" + std::to_string(level) + "] " + line);
  if (level >= 6) ++observed->faults;  // error and fatal levels
}

// The start-up ends the process only for a broken host contract; print what was seen first.
void OnProcessEnding(void* user, unsigned code) {
  auto* observed = static_cast<Observed*>(user);
  if (!observed->out) return;
  for (const std::string& line : observed->lines) *observed->out << line << '\n';
  *observed->out << "[fatal] start-up ended the process with code " << code << '\n';
  observed->out->flush();
}

uint32_t KESTRUNE_HOSTCALL VersionOfFusion25(Host::mV*) {
  return 0x02050000u;
}

// A new empty folder under the system's temporary folder; empty path when none can be made.
fs::path MakeScratchFolder() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return {};
  std::mt19937_64 random(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         std::random_device{}());
  for (int attempt = 0; attempt < 16; ++attempt) {
    const fs::path folder = base / ("quillet-descriptor-check-" + std::to_string(random()));
    if (fs::create_directory(folder, error) && !error) return folder;
  }
  return {};
}

// Runs the start-up on `descriptor` (the file's bytes) and answers what it showed; `startupResult`
// is RunStartup's answer (0 or -1). False (with `problem`) when the scratch copy cannot be made.
bool RunStartupOn(const std::string& descriptor, Observed& observed, int& startupResult, std::string& problem) {
  const fs::path folder = MakeScratchFolder();
  if (folder.empty()) {
    problem = "cannot make a temporary folder for the check";
    return false;
  }
  const std::u16string copy = (folder / "Check.json").u16string();
  const Platform::FileStatus written = Platform::WriteWholeFile(copy, descriptor.data(), descriptor.size());
  if (written != Platform::FileStatus::Ok) {
    problem = std::string("the temporary copy of the descriptor ") + Platform::FileStatusMessage(written);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return false;
  }

  Platform::OverrideLibraryPath((folder / "Check.mfx").u16string());
  Platform::OverrideHostProgramPath((folder / "CheckHost.exe").u16string());
  ResetFrameworkStateForTesting();
  ResetStartupFacts();
  Platform::InstallSink(Platform::Sink{&OnMessageBox, &OnDebugOutput, &OnProcessEnding, &observed});

  Host::mV host{};
  host.versionQuery = &VersionOfFusion25;  // a built application of Fusion 2.5: no window, no editor
  startupResult = RunStartup(&host, false);

  Platform::RemoveSink();
  ResetFrameworkStateForTesting();  // the state would keep a pointer to `host`
  Platform::OverrideLibraryPath(u"");
  Platform::OverrideHostProgramPath(u"");
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return true;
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
  std::string problem;
  if (!RunStartupOn(bytes, observed, startupResult, problem)) {
    Complain(err, "descriptor check", problem);
    return kExitFailed;
  }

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
