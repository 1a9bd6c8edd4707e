// `quillet settings FILE [KEY...]`: what the framework reads from a settings file, as it reads
// it, so that a user can see why a setting has no effect. The keys and what each does come from
// the framework's one list of them (core/settings_keys.h).
//
// The file is read by the framework's own load (LoadSettingsContentAt) and every value comes from
// its own look-up (LookUpSetting): the normalisation, the first-occurrence rule and the line ends
// are the framework's, not restated here. What this file adds is the reading of each value the
// way its reader takes it, and notes on lines that look like a key but are not read.
#include "tools/quillet/commands.h"

#include "core/ascii_case.h"
#include "core/settings_file.h"
#include "core/settings_keys.h"
#include "core/update_checker.h"
#include "core/update_response.h"
#include "platform/platform.h"
#include "tools/quillet/quillet_tool.h"
#include "tools/quillet/tool_support.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace QuilletTool {

namespace {

using namespace Kestrune;

const OptionSpec kSettingsOptions[] = {{nullptr, false}};

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// `text` broken into lines of at most `width` columns, each indented by `indent` spaces.
std::string WrapIndented(const std::string& text, size_t indent, size_t width) {
  std::string wrapped, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      wrapped += std::string(indent, ' ') + line + '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  if (!line.empty()) wrapped += std::string(indent, ' ') + line + '\n';
  return wrapped;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// What the framework does with `value` of `key` (the value as the look-up answers it).
std::string Meaning(const std::string& key, const std::string& value) {
  if (key == "Languages") {
    if (value.empty()) return "not set: the descriptor's default language block is used";
    std::string names;
    for (std::string name : SplitAt(value, ';')) {
      if (!name.empty() && name[0] == ' ') name.erase(0, 1);  // one leading space is dropped
      names += (names.empty() ? "" : ", ") + Quoted(name);
    }
    return "language blocks in order of preference (matched ignoring case, in the editor only): " + names +
           "; the default block when none matches";
  }
  if (key == "DisableUpdateCheckFor") {
    if (value.empty()) return "not set: the update check runs";
    if (Update::IsUpdateCheckDisabled(value, Update::kProductName))
      return std::string("switches the update check of ") + Update::kProductName + " off";
    return std::string("does not name ") + Update::kProductName + " (exact case) or \"*\": the update check of " +
           Update::kProductName + " runs";
  }
  if (key == "UpdateServer") {
    const std::string builtIn = Update::BuiltInUpdateServer();
    if (value.empty())
      return builtIn.empty() ? "not set: this build names no update server, so no update check runs"
                             : "not set: the update check asks the server this build names, " + builtIn;
    Update::ServerAddress server;
    if (!Update::ParseServerAddress(value, server))
      return "not a host name or host:port: the update check ends with an error box";
    return "the update check asks " + server.host + " at port " + std::to_string(server.port);
  }
  if (key == "ReportAllUpdateCheckErrors")
    return value == "true" ? "every update-check error is reported"
                           : "not exactly \"true\": the update-check errors that are usually suppressed stay silent";
  if (key == "MsgBoxForMajorUpdate")
    return value == "false" ? "the major-update message box is not shown"
                            : "not exactly \"false\": the major-update message box is shown";
  if (key == "MsgBoxForMinorUpdate")
    return value == "true" ? "the minor-update message box is shown"
                           : "not exactly \"true\": no minor-update message box";
  if (key == "SmartPropertiesUpgradeBox") {
    if (value.empty()) return "not set: \"for reset only, once\"";
    static const std::string kOnce = ", once";
    std::string base = value;
    const bool once =
        value.size() > kOnce.size() && value.compare(value.size() - kOnce.size(), kOnce.size(), kOnce) == 0;
    if (once) base.resize(value.size() - kOnce.size());
    if (value == "never" || base == "for reset only" || base == "always") return "understood (exact case)";
    return "not one of \"always\", \"always, once\", \"for reset only\", \"for reset only, once\", \"never\" "
           "(exact case): \"for reset only, once\" is used, and a \"Kestrune INI error\" box says so when "
           "older objects are upgraded";
  }
  return "not a key the framework reads";
}

// Notes on the lines of `content` (the normalised content) that mention `key`: the line the value
// came from, later lines that are ignored, and lines that look like the key but are not read.
std::vector<std::string> LineNotes(const std::string& content, const std::string& key) {
  std::vector<std::string> notes;
  // Content line i (after the leading line feed) is line i of the file: normalisation removes
  // only spaces, never line feeds.
  const std::vector<std::string> lines = SplitAt(content, '\n');
  bool found = false;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string line_number = "line " + std::to_string(i);
    if (line.compare(0, key.size() + 1, key + "=") == 0) {
      notes.push_back(found ? line_number + " sets it again and is ignored: the first line counts"
                            : "from " + line_number);
      found = true;
      continue;
    }
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && first > 0 && line.compare(first, key.size() + 1, key + "=") == 0) {
      notes.push_back(line_number + " is indented and is not read: a key must start its line");
      continue;
    }
    if (line.size() > key.size() && line[key.size()] == '=' &&
        EqualsIgnoringAsciiCase(line.data(), key.size(), key.data(), key.size()) &&
        line.compare(0, key.size(), key) != 0) {
      notes.push_back(line_number + " writes the key as " + Quoted(line.substr(0, key.size())) +
                      " and is not read: keys are case-sensitive");
    }
  }
  return notes;
}

// Records the boxes the load shows instead of showing them.
struct Boxes {
  std::vector<std::string> lines;
};

std::string OneLine(const char16_t* text) {
  std::string utf8 = text ? Platform::Utf16ToUtf8(text, Platform::Utf16Length(text)) : std::string();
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

int OnMessageBox(void* user, void*, const char16_t* text, const char16_t* caption, unsigned) {
  static_cast<Boxes*>(user)->lines.push_back("[box:error] " + OneLine(caption) + ": " + OneLine(text));
  return Platform::AnswerOk;
}

void OnDebugOutput(void*, int, const char16_t*) {}
void OnProcessEnding(void*, unsigned) {}

}  // namespace

void DescribeSettings(const std::string& content, std::vector<std::string> keys, std::ostream& out) {
  if (keys.empty())
    for (const SettingsKey* known = kSettingsKeys; known->name; ++known) keys.push_back(known->name);
  for (const std::string& key : keys) {
    const std::string value = LookUpSetting(content, key.data(), key.size());
    const bool set = content.find("\n" + key + "=") != std::string::npos;
    out << (set ? key + "=" + value : key + " is not set") << '\n';
    out << "    " << (FindSettingsKey(key.c_str()) ? Meaning(key, value) : "not a key the framework reads") << '\n';
    for (const std::string& note : LineNotes(content, key)) out << "    " << note << '\n';
  }
}

const char kSettingsHelp[] =
    "Usage: quillet settings FILE [KEY...]\n"
    "\n"
    "Reads FILE the way the framework reads its settings file Kestrune.ini (in the editor's\n"
    "Extensions folder) and prints, for every key the framework knows or for the KEYs given,\n"
    "the value it reads and what that value does:\n"
    "  KEY=VALUE            the value as read, or 'KEY is not set'\n"
    "      what it means    one indented line, then notes on the lines of FILE\n"
    "The framework removes one space on each side of every '=', reads the first line that\n"
    "starts with the key and '=' (keys are case-sensitive, an indented line is not read), and a\n"
    "value ends at the line's end. A file that exists but cannot be read is reported by the\n"
    "framework in a box, printed here as '[box:error] CAPTION: TEXT'; it then reads every key\n"
    "as not set.\n"
    "\n"
    "Exit status: 0 the file was read; 1 FILE does not exist or cannot be read; 2 wrong\n"
    "command line.\n"
    "\n"
    "The keys the framework reads:\n";

int RunSettings(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const ParsedOptions options = ParseOptions(arguments, kSettingsOptions);
  if (!options.ok) return UsageError(err, "settings", options.error);
  if (options.help) {
    out << kSettingsHelp;
    for (const SettingsKey* key = kSettingsKeys; key->name; ++key)
      out << "  " << key->name << '\n' << WrapIndented(key->effect, 6, 78);
    return kExitOk;
  }
  if (options.operands.empty()) return UsageError(err, "settings", "expected a FILE");
  const std::string& path = options.operands[0];
  const std::vector<std::string> keys(options.operands.begin() + 1, options.operands.end());

  const std::u16string widePath = WidePath(path);
  uint32_t systemError = 0;
  if (Platform::QueryFile(widePath, systemError) == Platform::FileQuery::NotFound) {
    Complain(err, "settings", "'" + path + "' does not exist; without the file every key reads as not set");
    return kExitFailed;
  }

  Boxes boxes;
  Platform::InstallSink(Platform::Sink{&OnMessageBox, &OnDebugOutput, &OnProcessEnding, &boxes});
  const std::string content = LoadSettingsContentAt(widePath);
  Platform::RemoveSink();
  for (const std::string& line : boxes.lines) out << line << '\n';

  DescribeSettings(content, keys, out);
  if (!boxes.lines.empty()) {
    Complain(err, "settings", "'" + path + "' cannot be read; the framework reads every key as not set");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace QuilletTool
