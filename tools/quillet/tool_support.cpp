// Option parsing, messages and object-like XML reading shared by the `quillet` commands.
#include "tools/quillet/tool_support.h"

#include "platform/platform.h"
#include "platform/whole_file.h"
#include "tools/quillet/quillet_tool.h"
#include "xml_object/xml_deep_parse.h"
#include "xml_object/xml_errors.h"
#include "xml_object/xml_file_text.h"
#include "xml_object/xml_tree_release.h"

#include <cstring>
#include <ostream>

namespace QuilletTool {

namespace {

const OptionSpec* FindOption(const OptionSpec* table, const std::string& name) {
  for (const OptionSpec* option = table; option && option->name; ++option)
    if (name == option->name) return option;
  return nullptr;
}

}  // namespace

bool ParsedOptions::Has(const char* name) const {
  for (const std::string& given : names)
    if (given == name) return true;
  return false;
}

std::string ParsedOptions::Value(const char* name, const std::string& fallback) const {
  std::string value = fallback;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) value = values[i];
  return value;
}

ParsedOptions ParseOptions(const std::vector<std::string>& arguments, const OptionSpec* table) {
  ParsedOptions parsed;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      parsed.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      parsed.help = true;
      continue;
    }
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const OptionSpec* option = FindOption(table, name);
    if (!option) {
      parsed.ok = false;
      parsed.error = "unknown option '" + name + "'";
      return parsed;
    }
    std::string value;
    if (option->takesValue) {
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        parsed.ok = false;
        parsed.error = "option '" + name + "' needs a value";
        return parsed;
      }
    } else if (equals != std::string::npos) {
      parsed.ok = false;
      parsed.error = "option '" + name + "' takes no value";
      return parsed;
    }
    parsed.names.push_back(name);
    parsed.values.push_back(value);
  }
  return parsed;
}

void Complain(std::ostream& err, const std::string& command, const std::string& message) {
  err << "quillet " << command << ": " << message << '\n';
}

int UsageError(std::ostream& err, const std::string& command, const std::string& message) {
  Complain(err, command, message);
  err << "Try 'quillet " << command << " --help'.\n";
  return kExitUsage;
}

Document::Document() = default;

Document::~Document() {
  Quillet::ReleaseTreeIteratively(&tree_);
}

void ParseLikeTheObject(Document& document, const std::string& text) {
  TiXmlBase::SetCondenseWhiteSpace(true);  // the object switches it on in its constructor
  Quillet::ReleaseTreeIteratively(&document.tree());
  Quillet::ParseWithoutStackLimit(document.tree(), text.c_str(), std::strlen(text.c_str()));
}

bool LoadFileLikeTheObject(Document& document, const std::string& path, std::string& problem) {
  std::string text;
  const Kestrune::Platform::FileStatus status = Kestrune::Platform::ReadWholeFile(WidePath(path), text);
  if (status != Kestrune::Platform::FileStatus::Ok) {
    problem = "'" + path + "' " + Kestrune::Platform::FileStatusMessage(status);
    return false;
  }
  Quillet::DecodeXmlFileBytes(text);
  ParseLikeTheObject(document, text);
  return true;
}

std::string DescribeError(const TiXmlDocument& document) {
  if (!document.Error()) return {};
  const Quillet::ErrorRecord record = Quillet::ReadObjectErrorRecord(document);
  std::string text = "error " + std::to_string(record.number) + " \"" + record.text + "\"";
  if (record.row >= 0)
    text += " at row " + std::to_string(record.row + 1) + ", column " + std::to_string(record.column + 1);
  return text;
}

std::u16string WidePath(const std::string& path) {
  return Kestrune::Platform::Utf8ToUtf16(path);
}

}  // namespace QuilletTool
