// Fuzz target for quillet-host's scenario language: any bytes are tokenized and parsed; a
// script that parses is bound against a small fixed catalog (names, parameter counts and
// types), and every literal is formatted as `print` and `expect` would show it. Nothing may
// crash, read out of bounds or recurse without limit.
#include "hostsim/script/catalog.h"
#include "hostsim/script/output_format.h"
#include "hostsim/script/script_binder.h"
#include "hostsim/script/script_parser.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace HostSim;

CatalogEntry Entry(int number, const char* name, std::vector<uint16_t> codes, uint16_t flags) {
  CatalogEntry e;
  e.number = number;
  e.names.push_back(name);
  e.parameterCodes = std::move(codes);
  e.flags = flags;
  e.hasInfo = true;
  return e;
}

const Catalog& FuzzCatalog() {
  static const Catalog catalog = [] {
    Catalog c;
    c.actions = {Entry(0, "Load File", {40}, 0), Entry(1, "Set Attribute value", {45, 22}, 0),
                 Entry(2, "Start Parsing", {}, 0)};
    c.conditions = {Entry(0, "Load Successful?", {}, 0x220), Entry(1, "On Element", {}, 0)};
    c.expressions = {Entry(0, "XmlFileName", {}, ResultCodeText), Entry(1, "XmlAttribName", {1}, ResultCodeText),
                     Entry(2, "XmlElemAttribVal", {3}, ResultCodeInteger), Entry(3, "Ratio", {}, ResultCodeFloat)};
    return c;
  }();
  return catalog;
}

size_t FormatLiterals(const std::vector<Expr>& values) {
  size_t total = 0;
  for (const Expr& e : values) {
    switch (e.kind) {
      case Expr::Kind::Integer:
        total += FormatQuoted(Value::Integer(e.integer)).size();
        break;
      case Expr::Kind::Float:
        total += FormatQuoted(Value::Float(e.real)).size();
        break;
      case Expr::Kind::Text:
        total += FormatQuoted(Value::Text(e.text)).size() + EscapeLineBreaks(e.text).size() + HexBytes(e.text).size();
        break;
      case Expr::Kind::Call:
        total += FormatLiterals(e.args);
        break;
    }
  }
  return total;
}

size_t FormatStatements(const std::vector<Statement>& statements) {
  size_t total = 0;
  for (const Statement& s : statements) total += FormatLiterals(s.values) + FormatStatements(s.body);
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  ParseResult parsed = ParseScript(source, "fuzz.qscript");
  if (!parsed.ok) return 0;
  volatile size_t sink = FormatStatements(parsed.script.statements);
  (void)sink;
  BindScript(parsed.script, FuzzCatalog());
  return 0;
}
