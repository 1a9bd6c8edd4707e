// What the commands of the `quillet` tool share: the option parser, their messages, and the
// reading of XML the way the XML object reads it.
//
// Relies on the library's own code for everything that decides an outcome: the platform's
// whole-file reads (platform/whole_file.h), the depth-proof parse
// (xml_deep_parse.h), the object's error numbers (xml_errors.h) and the non-recursive tree
// release (xml_tree_release.h).
#pragma once

#include "tools/common/option_parser.h"
#include "xml_object/xml_deep_parse.h"

#include <tinyxml.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace QuilletTool {

// Each command names its options in a table for the shared option parser.
using QuilletCli::OptionSpec;
using QuilletCli::ParsedOptions;
using QuilletCli::ParseOptions;

// Writes "quillet COMMAND: MESSAGE" and a line feed to `err`.
void Complain(std::ostream& err, const std::string& command, const std::string& message);
// Writes the complaint, then "Try 'quillet COMMAND --help'." and answers kExitUsage.
int UsageError(std::ostream& err, const std::string& command, const std::string& message);

// A TinyXML document that frees its tree without recursion when it goes away, so documents of
// any nesting depth are safe to load and drop.
class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  TiXmlDocument& tree() { return tree_; }
  const TiXmlDocument& tree() const { return tree_; }

 private:
  TiXmlDocument tree_;
};

// Parses `text` (up to its first zero byte) into the emptied `document` as the object's Parse
// and Load Encrypted File do: white space condensed unless `whiteSpace` keeps it (the object's
// "Keep whitespace" choice), encoding detected, any nesting depth.
void ParseLikeTheObject(Document& document, const std::string& text,
                        Quillet::WhiteSpace whiteSpace = Quillet::WhiteSpace::Condense);

// Loads the file at `path` (UTF-8) as the object's Load File does: a UTF-16 file (with or
// without a byte-order mark) converted to UTF-8 and declared so, every CR LF pair and lone CR
// read as LF, then parsed as by ParseLikeTheObject; an empty file gives error 13, a file in no
// encoding the object reads error 20. Answers false (with `problem` set to why) only when the
// file cannot be read at all.
bool LoadFileLikeTheObject(Document& document, const std::string& path, std::string& problem,
                           Quillet::WhiteSpace whiteSpace = Quillet::WhiteSpace::Condense);

// The document's error as the object's expressions report it: `error 4 "Error parsing
// Element." at row 2, column 5` (the values of GetErrorID(, GetErrorStr(, GetErrorRow( and
// GetErrorColumn(); errors without a position leave out the row and column. "" with no error.
std::string DescribeError(const TiXmlDocument& document);

// The UTF-16 path for the platform's wide-character file API.
std::u16string WidePath(const std::string& path);

}  // namespace QuilletTool
