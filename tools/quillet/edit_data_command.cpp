// `quillet edit-data show` prints a stored edit-time block as an extension author reads it, and
// `quillet edit-data upgrade` writes what the framework's upgrade engine makes of an old block
// for a descriptor, printing the boxes the editor would show.
//
// Both read the block as outside input: every field is checked against the file's size before
// it is read, and what is wrong is printed instead of read.
#include "tools/quillet/commands.h"

#include "exports/framework_builder.h"
#include "platform/platform.h"
#include "platform/whole_file.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block.h"
#include "properties/descriptor/stored_value_reading.h"
#include "properties/upgrade/upgrade_engine.h"
#include "services/process_facts.h"
#include "tools/quillet/quillet_tool.h"
#include "tools/quillet/tool_support.h"
#include "xml_object/legacy_prop_reader.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace QuilletTool {

namespace {

using namespace Kestrune;
using namespace Kestrune::Properties;

const OptionSpec kShowOptions[] = {{"--descriptor", true}, {nullptr, false}};
const OptionSpec kUpgradeOptions[] = {{nullptr, false}};

std::string Hex(uint32_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << value;
  return text.str();
}

std::string Quoted(const uint8_t* bytes, size_t size) {
  std::string text = "\"";
  for (size_t i = 0; i < size; ++i) {
    const uint8_t c = bytes[i];
    if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c == '\n') {
      text += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text + "\"";
}

// The value of a record as its type stores it; `problem` tells what does not fit.
std::string ValueText(const RecordView& record, std::string& problem) {
  const StoredValue value = ReadStoredValue(record);
  switch (value.form) {
    case StoredValueForm::Text:
      return Quoted(value.bytes, value.length);
    case StoredValueForm::Integer:
      return std::to_string(value.numbers[0]);
    case StoredValueForm::Real: {
      std::ostringstream text;
      text << value.real;
      return text.str();
    }
    case StoredValueForm::Size:
      return std::to_string(value.numbers[0]) + " x " + std::to_string(value.numbers[1]);
    case StoredValueForm::ListItem:
      return "item " + Quoted(value.bytes, value.length);
    case StoredValueForm::PropSet:
      return "set " + Quoted(value.set.setName, value.set.setNameLength) + ": entries " +
             std::to_string(value.set.entryCount) + ", properties " + std::to_string(value.set.firstJsonIndex) +
             ".." + std::to_string(value.set.lastJsonIndex) + ", name property " +
             std::to_string(value.set.nameJsonIndex) + ", shown entry " + std::to_string(value.set.selectedEntry);
    case StoredValueForm::Images: {
      std::string text = std::to_string(value.imageCount) + " images:";
      for (size_t i = 0; i < value.imageCount; ++i) text += " " + std::to_string(StoredImageAt(value, i));
      return text;
    }
    case StoredValueForm::Empty:
      return "-";
    case StoredValueForm::Opaque:
      return std::to_string(value.length) + " bytes";
    case StoredValueForm::Misfit:
      break;
  }
  problem = "a value of " + std::to_string(value.length) + " bytes does not fit its type";
  return std::to_string(value.length) + " bytes";
}

using ProblemSink = std::function<void(const std::string&)>;

// One record's line (without a JSON index for a version-1 record), and a problem line when its
// value does not fit its type.
void PrintRecord(size_t position, const RecordView& record, bool hasJsonIndex, bool checked, std::ostream& out,
                 const ProblemSink& problem) {
  std::string valueProblem;
  const std::string text = ValueText(record, valueProblem);
  const uint16_t typeId = record.typeId;
  out << "record " << position << ": " << Quoted(record.name, record.nameLength) << ", type " << typeId << " ("
      << (typeId < PropertyTypeCount ? kPropertyTypes[typeId].name : "unknown") << ")";
  if (hasJsonIndex) out << ", JSON index " << record.jsonIndex;
  out << ", value " << text << ", checkbox " << (checked ? "on" : "off") << '\n';
  if (!valueProblem.empty()) problem("record " + std::to_string(position) + ": " + valueProblem);
}

// The records of a version-1 block (7-byte heads, no JSON index), which only the upgrade reads:
// the block's end is the file's, as the upgrade's reader takes it.
void ShowVersionOneRecords(const std::vector<uint8_t>& block, size_t bits, uint16_t count, std::ostream& out,
                           const ProblemSink& problem) {
  const uint8_t* b = block.data();
  size_t at = bits + CheckboxBytes(count);
  if (at > block.size()) {
    problem("the checkbox bits of " + std::to_string(count) + " records run past the block");
    return;
  }
  for (size_t p = 0; p < count; ++p) {
    if (block.size() - at < Layout::kRecordHeadSizeV1) {
      problem("record " + std::to_string(p) + " at " + std::to_string(at) + " runs past the block");
      break;
    }
    const uint32_t recordSize = ReadU32(b + at + Layout::kRecordSizeV1);
    const uint8_t nameLength = b[at + Layout::kRecordNameLengthV1];
    if (recordSize < Layout::kRecordHeadSizeV1 + nameLength || recordSize > block.size() - at) {
      problem("record " + std::to_string(p) + " at " + std::to_string(at) + " has the size " +
              std::to_string(recordSize) + ", which does not fit the block");
      break;
    }
    RecordView record;
    record.offset = at;
    record.recordSize = recordSize;
    record.typeId = ReadU16(b + at + Layout::kRecordTypeIdV1);
    record.name = b + at + Layout::kRecordHeadSizeV1;
    record.nameLength = nameLength;
    record.value = record.name + nameLength;
    record.valueSize = recordSize - Layout::kRecordHeadSizeV1 - nameLength;
    PrintRecord(p, record, false, ((b[bits + p / 8] >> (p % 8)) & 1) != 0, out, problem);
    at += recordSize;
  }
}

// Prints the block; answers the number of problems found.
int ShowBlock(const std::vector<uint8_t>& block, const PropertyHashes* descriptor, std::ostream& out) {
  int problems = 0;
  auto problem = [&](const std::string& text) {
    out << "problem: " << text << '\n';
    ++problems;
  };
  if (block.size() < Layout::kHostHeaderSize) {
    problem("the block has " + std::to_string(block.size()) + " bytes, fewer than its 20-byte host header");
    return problems;
  }
  const uint8_t* b = block.data();
  const uint32_t size = ReadU32(b + Layout::kSizeWord), version = ReadU32(b + Layout::kExtVersion);
  const uint32_t offset = ReadU32(b + Layout::kPrivateDataWord);
  out << "size " << size << ", maximum size " << ReadU32(b + Layout::kMaxSizeWord) << ", version " << Hex(version)
      << " (edit data " << (version & ~0x100u) << ((version & 0x100u) ? ", smart properties" : "") << "), identifier "
      << Hex(ReadU32(b + Layout::kIdentifierWord)) << ", private-data offset " << offset << '\n';
  if (size != block.size())
    problem("the size word says " + std::to_string(size) + " bytes, the file has " + std::to_string(block.size()));
  if (offset == 0) {
    out << "no smart-property block (data from before smart properties)\n";
    return problems;
  }
  if (offset > block.size() || block.size() - offset < Layout::kHeaderSizeV1) {
    problem("the smart-property header at " + std::to_string(offset) + " lies outside the block");
    return problems;
  }
  const uint8_t* header = b + offset;
  const uint32_t tag = ReadU32(header + Layout::kVersionTag);
  const bool v1 = tag == kVersionTagV1;
  if (tag != kVersionTagV2 && !v1) {
    problem("unknown smart-property tag " + Hex(tag));
    return problems;
  }
  const size_t headerSize = v1 ? Layout::kHeaderSizeV1 : Layout::kHeaderSizeV2;
  if (block.size() - offset < headerSize) {
    problem("the smart-property header is cut short");
    return problems;
  }
  const uint16_t count = ReadU16(header + Layout::kPropCount);
  const uint32_t sizeBytes = ReadU32(header + Layout::kSizeBytes);
  const uint32_t listHash = ~ReadU32(header + Layout::kPropertyListHash);
  const uint32_t typeHash = ~ReadU32(header + Layout::kTypeListHash);
  out << "smart properties version " << (v1 ? 1 : 2) << ", property-list hash " << Hex(listHash) << ", type-list hash "
      << Hex(typeHash) << ", " << count << " records, sizeBytes " << sizeBytes << '\n';
  if (!v1 && sizeBytes != size) problem("sizeBytes " + std::to_string(sizeBytes) + " differs from the size word");
  if (descriptor)
    out << "descriptor: property-list hash " << (descriptor->propertyListHash == listHash ? "matches" : "differs")
        << ", type-list hash " << (descriptor->typeListHash == typeHash ? "matches" : "differs") << '\n';
  if (v1) {
    ShowVersionOneRecords(block, offset + headerSize, count, out, problem);
    return problems;
  }

  // Version 2: the records as the product's own view walks them, up to the described size.
  const StoredBlockView view(b, block.size(), offset);
  if (!view.readable()) {
    problem("the checkbox bits of " + std::to_string(count) + " records run past the block");
    return problems;
  }
  size_t at = view.firstRecordOffset();
  for (size_t p = 0; p < count; ++p) {
    RecordView record;
    if (!view.RecordAt(at, record)) {
      if (view.end() - at < Layout::kRecordHeadSize)
        problem("record " + std::to_string(p) + " at " + std::to_string(at) + " runs past the block");
      else
        problem("record " + std::to_string(p) + " at " + std::to_string(at) + " has the size " +
                std::to_string(ReadU32(b + at + Layout::kRecordSize)) + ", which does not fit the block");
      break;
    }
    PrintRecord(p, record, true, view.CheckboxAt(p), out, problem);
    at += record.recordSize;
  }
  return problems;
}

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
  return ShowBlock(block, haveDescriptor ? &hashes : nullptr, out) == 0 ? kExitOk : kExitFailed;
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
    "it): the host header's words, the smart-property version and hashes, then each record with\n"
    "its title, type, JSON index, value and checkbox, and a 'problem:' line for whatever does\n"
    "not fit. With --descriptor, also whether the block's hashes match that descriptor's.\n"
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
