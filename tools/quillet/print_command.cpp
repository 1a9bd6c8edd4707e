// `quillet print`: an XML file as the XML object prints it, after reading it as "Load File" does.
// The printed forms are the object's own printers (xml_printer.h): the formatted form that
// "Save File" writes, and the compact form of "GetDocText(".
#include "tools/quillet/commands.h"

#include "tools/quillet/quillet_tool.h"
#include "tools/quillet/tool_support.h"
#include "xml_object/xml_printer.h"

#include <ostream>
#include <string>
#include <vector>

namespace QuilletTool {

namespace {

// The table ends at its null-named entry; --indent is the only entry marked true, and it is the
// one whose value is read back with Value in RunPrint.
const OptionSpec kPrintOptions[] = {{"--compact", false},
                                    {"--formatted", false},
                                    {"--indent", true},
                                    {"--keep-whitespace", false},
                                    {nullptr, false}};

// The value of --indent as "Set Indentation" takes it: "tab", or 0 to 16 spaces per level.
bool ReadIndentation(const std::string& value, Quillet::FormatOptions& options) {
  // "tab" is matched exactly, so "Tab" or " tab" falls through to the digit test below and is
  // refused.
  if (value == "tab") {
    options.indentUnit = '\t';
    options.unitsPerLevel = 1;
    return true;
  }
  // At most two digits, and digits only, so signs, spaces and "+4" are refused, and std::stoi gets
  // a number it can always convert: "16" passes, "17" passes here but fails the next test, and
  // "100" or "" is refused here.
  if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos) return false;
  const int spaces = std::stoi(value);
  if (spaces > 16) return false;
  options.indentUnit = ' ';
  // Zero is accepted and gives the formatted form with no indentation at all.
  options.unitsPerLevel = static_cast<size_t>(spaces);
  return true;
}

}  // namespace

const char kPrintHelp[] =
    "Usage: quillet print [--compact|--formatted] [--indent N|tab] [--keep-whitespace] FILE\n"
    "\n"
    "Reads the XML file FILE as the XML object's \"Load File\" does and prints the document as the\n"
    "object prints it.\n"
    "\n"
    "Options:\n"
    "  --formatted        the form \"Save File\" writes: one node per line, indented by four\n"
    "                     spaces per level (the default).\n"
    "  --indent N|tab     indent the formatted form by N spaces per level (0 to 16) or by one\n"
    "                     tab, as \"Set Indentation\" does.\n"
    "  --keep-whitespace  read and print FILE as the object does after \"Set Keep Whitespace\"\n"
    "                     to 1: white space in text kept as written, the line breaks and\n"
    "                     indentation between elements included, and the formatted form\n"
    "                     without line breaks or indentation of its own inside the top-level\n"
    "                     element: the file's layout, line breaks and tabs as they are.\n"
    "  --compact          the form of \"GetDocText(\" and of encrypted files: nothing added\n"
    "                     between nodes; followed here by one line feed.\n"
    "  --help             show this help.\n"
    "\n"
    "When the document has an error, the nodes read before it are printed (the object keeps them\n"
    "too) and the error is reported as \"GetErrorID(\", \"GetErrorStr(\", \"GetErrorRow(\" and\n"
    "\"GetErrorColumn(\" would report it.\n"
    "Exit status: 0 done, 1 FILE could not be read or has an error, 2 wrong command line.\n";

// All usage errors are found before any file is read, so a wrong command line answers 2 even when
// FILE is missing.
int RunPrint(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const ParsedOptions options = ParseOptions(arguments, kPrintOptions);
  if (!options.ok) return UsageError(err, "print", options.error);
  if (options.help) {
    out << kPrintHelp;
    return kExitOk;
  }
  // The two forms exclude each other; naming neither leaves the formatted form.
  if (options.Has("--compact") && options.Has("--formatted"))
    return UsageError(err, "print", "choose one of --compact and --formatted");
  // --indent only shapes the formatted form, so pairing it with --compact is refused rather than
  // ignored.
  if (options.Has("--compact") && options.Has("--indent"))
    return UsageError(err, "print", "--indent is for the formatted form, not --compact");
  Quillet::FormatOptions format;
  if (options.Has("--indent") && !ReadIndentation(options.Value("--indent", ""), format))
    return UsageError(err, "print", "--indent takes a number of spaces from 0 to 16, or tab");
  const bool keepWhiteSpace = options.Has("--keep-whitespace");
  // One flag sets both the load's white-space mode and the printer's layout, so the file is read
  // and printed under the same rule.
  format.keepTextLayout = keepWhiteSpace;
  if (options.operands.size() != 1) return UsageError(err, "print", "expected one FILE");
  const std::string& path = options.operands[0];

  Document document;
  std::string problem;
  // A false answer means the file could not be loaded; a document with a parse error still loads
  // and is handled after printing.
  if (!LoadFileLikeTheObject(document, path, problem,
                             keepWhiteSpace ? Quillet::WhiteSpace::Keep : Quillet::WhiteSpace::Condense)) {
    Complain(err, "print", problem);
    return kExitFailed;
  }
  // The compact form adds nothing between nodes, so the line feed here is the only one this
  // command adds.
  if (options.Has("--compact"))
    out << Quillet::NodeText(&document.tree()) << '\n';
  else
    out << Quillet::FormattedText(document.tree(), format);
  // The error is tested after printing, so the nodes read before the error reach out first and the
  // exit status is still 1.
  if (document.tree().Error()) {
    Complain(err, "print", "'" + path + "': " + DescribeError(document.tree()));
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace QuilletTool
