// Messages and object-like XML reading shared by the `quillet` commands.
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

void Complain(std::ostream& err, const std::string& command, const std::string& message) {
  err << "quillet " << command << ": " << message << '\n';
}

// Returns kExitUsage after the complaint and the help hint, so a command can end with `return
// UsageError(...)`.
int UsageError(std::ostream& err, const std::string& command, const std::string& message) {
  Complain(err, command, message);
  err << "Try 'quillet " << command << " --help'.\n";
  return kExitUsage;
}

Document::Document() = default;

// Empties the tree with ReleaseTreeIteratively before the TiXmlDocument member's own destructor
// runs, so that destructor finds nothing left to free.
Document::~Document() {
  Quillet::ReleaseTreeIteratively(&tree_);
}

void ParseLikeTheObject(Document& document, const std::string& text, Quillet::WhiteSpace whiteSpace) {
  // Empties the tree first, so a reused Document holds only the result of this parse.
  Quillet::ReleaseTreeIteratively(&document.tree());
  // The length comes from strlen, so parsing stops at the first zero byte: "a\0b" is parsed as
  // "a".
  Quillet::ParseWithoutStackLimit(document.tree(), text.c_str(), std::strlen(text.c_str()), whiteSpace);
}

bool LoadFileLikeTheObject(Document& document, const std::string& path, std::string& problem,
                           Quillet::WhiteSpace whiteSpace) {
  std::string text;
  const Kestrune::Platform::FileStatus status = Kestrune::Platform::ReadWholeFile(WidePath(path), text);
  if (status != Kestrune::Platform::FileStatus::Ok) {
    problem = "'" + path + "' " + Kestrune::Platform::FileStatusMessage(status);
    return false;
  }
  const Quillet::FileEncoding encoding = Quillet::DecodeXmlFileBytes(text);
  // The file could be read, so the answer stays true; the problem is recorded in the tree as a
  // parse error of an empty document.
  if (encoding == Quillet::FileEncoding::Unrecognised) {
    ParseLikeTheObject(document, std::string(), whiteSpace);
    Quillet::RecordUnrecognisedEncoding(document.tree());
    return true;
  }
  ParseLikeTheObject(document, text, whiteSpace);
  // After a UTF-16 source is parsed, the tree is declared UTF-8.
  if (encoding == Quillet::FileEncoding::Utf16) Quillet::DeclareUtf8(document.tree());
  return true;
}

std::string DescribeError(const TiXmlDocument& document) {
  if (!document.Error()) return {};
  const Quillet::ErrorRecord record = Quillet::ReadObjectErrorRecord(document);
  std::string text = "error " + std::to_string(record.number) + " \"" + record.text + "\"";
  // A negative row means the error has no position. A stored row of 1 and column of 4 print as
  // "row 2, column 5".
  if (record.row >= 0)
    text += " at row " + std::to_string(record.row + 1) + ", column " + std::to_string(record.column + 1);
  return text;
}

std::u16string WidePath(const std::string& path) {
  return Kestrune::Platform::Utf8ToUtf16(path);
}

}  // namespace QuilletTool
