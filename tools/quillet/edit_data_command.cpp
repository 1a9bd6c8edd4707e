// `quillet edit-data show` prints a stored edit-time block as an extension author reads it, and
// `quillet edit-data upgrade` writes what the framework's upgrade engine makes of an old block
// for a descriptor, printing the boxes the editor would show.
//
// Both read the block as outside input. `show` prints through the product's one block printer
// (properties/descriptor/stored_block_printer.h), which reads only through the bounded view.
#include "tools/quillet/commands.h"

#include "exports/framework_builder.h"
#include "platform/platform.h"
#include "platform/whole_file.h"
#include "properties/block/stored_block.h"
#include "properties/descriptor/property_types.h"
#include "properties/descriptor/stored_block_printer.h"
#include "properties/upgrade/upgrade_engine.h"
#include "services/process_facts.h"
#include "tools/quillet/quillet_tool.h"
#include "tools/quillet/tool_support.h"
#include "xml_object/legacy_prop_reader.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace QuilletTool {

namespace {

using namespace Kestrune;
using namespace Kestrune::Properties;

const OptionSpec kShowOptions[] = {{"--descriptor", true}, {nullptr, false}};
const OptionSpec kUpgradeOptions[] = {{nullptr, false}};

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes, const char* command, std::ostream& err) {
  std::string text;
  const Platform::FileStatus status = Platform::ReadWholeFile(WidePath(path), text);
  if (status == Platform::FileStatus::Ok) {
    bytes.assign(text.begin(), text.end());
    return true;
  }
  Complain(err, command, "'" + path + "' " + Platform::FileStatusMessage(status));
  return false;
}

struct BoxLines {
  std::vector<std::string> lines;
  int faults = 0;
};

int RecordBox(void* user, void*, const char16_t* text, const char16_t* caption, unsigned style) {
  auto* boxes = static_cast<BoxLines*>(user);
  const char* kind = (style & 0xF0) == Platform::BoxIconError     ? "error"
                     : (style & 0xF0) == Platform::BoxIconWarning ? "warning"
                                                                  : "info";
  std::string line = std::string("[box:") + kind + "] " +
                     Platform::Utf16ToUtf8(caption, Platform::Utf16Length(caption)) + ": " +
                     Platform::Utf16ToUtf8(text, Platform::Utf16Length(text));
  for (size_t i = 0; (i = line.find('\n', i)) != std::string::npos;) line.replace(i, 1, "\\n");
  boxes->lines.push_back(line);
  if (std::string(kind) != "info") ++boxes->faults;
  return Platform::AnswerOk;
}

// Builds the descriptor's state with its boxes recorded; null when the JSON does not parse.
std::unique_ptr<FrameworkState> BuildDescriptor(const std::vector<uint8_t>& json, BoxLines& boxes) {
  RunMode = RunModeEditor;
  Platform::InstallSink(Platform::Sink{&RecordBox, nullptr, nullptr, &boxes});
  BuildOutcome built =
      BuildFrameworkState(reinterpret_cast<const char*>(json.data()), json.size(), nullptr, OperationTable());
  Platform::RemoveSink();
  return std::move(built.state);
}

int RunShow(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const ParsedOptions options = ParseOptions(arguments, kShowOptions);
  if (!options.ok) return UsageError(err, "edit-data", options.error);
  if (options.help) {
    out << kEditDataHelp;
    return kExitOk;
  }
  if (options.operands.size() != 1) return UsageError(err, "edit-data", "show expects one BLOCK");
  PropertyHashes hashes;
  bool haveDescriptor = false;
  if (options.Has("--descriptor")) {
    std::vector<uint8_t> json;
    if (!ReadBytes(options.Value("--descriptor", ""), json, "edit-data show", err)) return kExitFailed;
    BoxLines boxes;
    std::unique_ptr<FrameworkState> state = BuildDescriptor(json, boxes);
    if (!state || !state->language) {
      Complain(err, "edit-data show", "the descriptor cannot be read");
      return kExitFailed;
    }
    hashes.propertyListHash = state->properties.propertyListHash;
    hashes.typeListHash = state->properties.typeListHash;
    haveDescriptor = true;
  }
  std::vector<uint8_t> block;
  if (!ReadBytes(options.operands[0], block, "edit-data show", err)) return kExitFailed;
  BlockPrintOptions print;
  print.details = true;
  print.descriptor = haveDescriptor ? &hashes : nullptr;
  const PrintedBlock printed = PrintStoredBlock(block.data(), block.size(), print);
  out << printed.text;
  return printed.problems == 0 ? kExitOk : kExitFailed;
}

int RunUpgrade(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const ParsedOptions options = ParseOptions(arguments, kUpgradeOptions);
  if (!options.ok) return UsageError(err, "edit-data", options.error);
  if (options.help) {
    out << kEditDataHelp;
    return kExitOk;
  }
  if (options.operands.size() != 3) return UsageError(err, "edit-data", "upgrade expects DESCRIPTOR OLD NEW");
  std::vector<uint8_t> json, old;
  if (!ReadBytes(options.operands[0], json, "edit-data upgrade", err) ||
      !ReadBytes(options.operands[1], old, "edit-data upgrade", err))
    return kExitFailed;
  BoxLines boxes;
  std::unique_ptr<FrameworkState> state = BuildDescriptor(json, boxes);
  if (!state || !state->language) {
    for (const std::string& line : boxes.lines) out << line << '\n';
    Complain(err, "edit-data upgrade", "the descriptor cannot be read");
    return kExitFailed;
  }
  // The editor shows the start-up's boxes before it opens the project: they are printed and
  // counted with the upgrade's own.
  if (old.size() < Layout::kHostHeaderSize) old.resize(Layout::kHostHeaderSize, 0);
  WriteU32(old.data(), static_cast<uint32_t>(old.size()));  // the host's size word is the block's size
  // Each run stands for an editor that has just opened a project: the summary's "once" choices
  // then show the box as the editor does for a project's first object. The value is only
  // compared, never read through.
  static uintptr_t openedProjects = 0;
  Host::mV editor{};
  editor.editApplication = reinterpret_cast<void*>(++openedProjects * 16);
  UpgradeInputs inputs;
  inputs.mV = &editor;
  inputs.oldEditData = old.data();
  inputs.oldSize = old.size();
  inputs.properties = &(*state->language)["Properties"];
  inputs.propertyData = &state->properties;
  inputs.userConverter = GetUserConverter();
  inputs.upgradeExtraEditData = UpgradeExtraEditData;
  Platform::InstallSink(Platform::Sink{&RecordBox, nullptr, nullptr, &boxes});
  const UpgradeOutcome outcome = UpgradeEditData(inputs);
  Platform::RemoveSink();
  for (const std::string& line : boxes.lines) out << line << '\n';
  // Without a new block the host keeps the old one (its version word may have been brought up to date).
  const std::vector<uint8_t>& result = outcome.built ? outcome.block : old;
  const Platform::FileStatus written =
      Platform::WriteWholeFile(WidePath(options.operands[2]), result.data(), result.size());
  if (written != Platform::FileStatus::Ok) {
    Complain(err, "edit-data upgrade", "'" + options.operands[2] + "' " + Platform::FileStatusMessage(written));
    return kExitFailed;
  }
  Complain(
      err, "edit-data upgrade",
      outcome.built ? "converted into a new block" : "the old block is kept (nothing to convert, or it cannot be)");
  return boxes.faults == 0 ? kExitOk : kExitFailed;
}

}  // namespace

const char kEditDataHelp[] =
    "Usage: quillet edit-data show [--descriptor FILE] BLOCK\n"
    "       quillet edit-data upgrade DESCRIPTOR OLD NEW\n"
    "\n"
    "show: prints the stored edit-time block in BLOCK (an object's data as a project file holds\n"
    "it) as quillet-host's 'properties' statement does, with the host header's words and the\n"
    "smart-property hashes added: '#JSON-INDEX TITLE (TYPE): VALUE', '[x]' for a set checkbox,\n"
    "one line per record of a version-2 block. What cannot be read ends the print where it is\n"
    "met; a size word, sizeBytes or value that does not fit gets a 'problem:' line. With\n"
    "--descriptor, also whether the block's hashes match that descriptor's.\n"
    "\n"
    "upgrade: converts OLD for the descriptor JSON in DESCRIPTOR as the editor does when it opens\n"
    "a project saved with another version of the object, prints every box the editor would show\n"
    "(as 'quillet descriptor check' prints them) and writes the resulting block to NEW (the old\n"
    "block when the editor keeps it).\n"
    "\n"
    "Exit status: 0 done; 1 a file could not be read or written, the block has a problem (show),\n"
    "or an error or warning box was shown (upgrade); 2 wrong command line.\n";

int RunEditData(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) return UsageError(err, "edit-data", "expected a subcommand: show or upgrade");
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  if (arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help") {
    out << kEditDataHelp;
    return kExitOk;
  }
  if (arguments[0] == "show") return RunShow(rest, out, err);
  if (arguments[0] == "upgrade") return RunUpgrade(rest, out, err);
  return UsageError(err, "edit-data", "unknown subcommand '" + arguments[0] + "'");
}

}  // namespace QuilletTool
