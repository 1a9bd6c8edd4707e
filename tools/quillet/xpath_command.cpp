// `quillet xpath`: an XPath 1.0 expression evaluated over an XML file read as "Load File" reads
// it, at the document (where the object's cursor would be after "Root Node" is the first
// top-level node; a relative path here starts at the document itself).
#include "tools/quillet/commands.h"

#include "tools/quillet/quillet_tool.h"
#include "tools/quillet/tool_support.h"
#include "xml_object/xml_printer.h"
#include "xpath/xpath.h"

#include <tinyxml.h>

#include <ostream>
#include <string>
#include <vector>

namespace QuilletTool {

namespace {

const OptionSpec kXPathOptions[] = {{nullptr, false}};

}  // namespace

const char kXPathHelp[] =
    "Usage: quillet xpath FILE EXPRESSION\n"
    "\n"
    "Reads the XML file FILE as the XML object's \"Load File\" does and evaluates the XPath 1.0\n"
    "EXPRESSION with the document as its context node, as the object's queries do with the\n"
    "cursor. A set of nodes prints one node per line in document order, each in the compact form\n"
    "of \"GetDocText(\" (an attribute as name=\"value\"); any other value prints on one line, as\n"
    "\"XPathString(\" gives it.\n"
    "\n"
    "Exit status: 0 done, 1 FILE could not be read or has an error, or the expression is\n"
    "malformed or cannot be evaluated (the message gives its column), 2 wrong command line.\n";

int RunXPath(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const ParsedOptions options = ParseOptions(arguments, kXPathOptions);
  if (!options.ok) return UsageError(err, "xpath", options.error);
  if (options.help) {
    out << kXPathHelp;
    return kExitOk;
  }
  if (options.operands.size() != 2) return UsageError(err, "xpath", "expected FILE and EXPRESSION");
  const std::string& path = options.operands[0];

  Document document;
  std::string problem;
  if (!LoadFileLikeTheObject(document, path, problem)) {
    Complain(err, "xpath", problem);
    return kExitFailed;
  }
  if (document.tree().Error()) {
    Complain(err, "xpath", "'" + path + "': " + DescribeError(document.tree()));
    return kExitFailed;
  }
  const Quillet::XPath::Outcome outcome = Quillet::XPath::Evaluate(options.operands[1], {&document.tree(), nullptr});
  if (outcome.status != Quillet::XPath::Status::Ok) {
    std::string message = outcome.message;
    if (outcome.column > 0) message = "column " + std::to_string(outcome.column) + ": " + message;
    Complain(err, "xpath", "'" + options.operands[1] + "': " + message);
    return kExitFailed;
  }
  if (outcome.value.type != Quillet::XPath::ValueType::NodeSet) {
    out << Quillet::XPath::ToString(outcome.value) << '\n';
    return kExitOk;
  }
  for (const Quillet::XPath::NodeRef& node : outcome.value.nodes) {
    if (node.attribute) {
      // The attribute as the object writes it inside a tag.
      TiXmlElement holder("x");
      holder.SetAttribute(node.attribute->Name(), node.attribute->Value());
      const std::string tag = Quillet::NodeText(&holder);  // <x name="value" />
      out << tag.substr(3, tag.size() - 6) << '\n';
    } else {
      out << Quillet::NodeText(node.node) << '\n';
    }
  }
  return kExitOk;
}

}  // namespace QuilletTool
