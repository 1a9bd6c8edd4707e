// The differential check of the XPath evaluator against libxml2's XPath, shared by the unit test
// (tests/unit/xpath_oracle_test.cpp, fixed seeds) and the fuzz target (fuzz/fuzz_xpath_oracle.cpp,
// choices from the fuzzer's bytes). Header-only; include it only where libxml2 is linked.
//
// Documents and expressions are generated from a grammar that stays where both sides follow
// the language's text (docs/xpath-oracle-differences.md lists where libxml2 does not, and why
// the generator leaves those out): no white-space-only or padded text (TinyXML condenses it), no
// adjacent text nodes, no CDATA, namespaces, processing instructions or DOCTYPE; numbers become
// strings only where they are whole and small (libxml2 writes other numbers with fewer digits
// or with an exponent).
//
// Nodes are compared by their number in document order (attributes after their element), so
// the two trees never need to share pointers.
#pragma once

#include "xpath/xpath.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace QuilletTest {

// Choices from a byte source: the fuzzer's input, or a seeded generator's output.
class Choices {
 public:
  explicit Choices(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // A number below `n` (n >= 1); 0 once the bytes run out.
  size_t Below(size_t n) {
    if (at_ >= bytes_.size()) return 0;
    return bytes_[at_++] % n;
  }
  bool Exhausted() const { return at_ >= bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
};

inline const char* Pick(Choices& c, std::initializer_list<const char*> options) {
  return options.begin()[c.Below(options.size())];
}

inline void GenerateElement(Choices& c, std::string& out, int depth) {
  const char* name = Pick(c, {"a", "b", "c", "item"});
  out += "<";
  out += name;
  const size_t attributes = c.Below(3);
  const char* names[] = {"x", "id", "n"};
  for (size_t i = 0; i < attributes; ++i) {
    out += " ";
    out += names[i];
    out += "='";
    // No value holds a minus sign: libxml2 reads a lone "-" (a substring of "-3") as 0, not NaN
    // (documented difference), and every string meets number conversion somewhere.
    out += Pick(c, {"1", "2", "10", "03", "1.5", "sword", "a", "", "x y"});
    out += "'";
  }
  const size_t children = depth >= 4 ? 0 : c.Below(4);
  if (children == 0) {
    out += "/>";
    return;
  }
  out += ">";
  bool lastWasText = false;
  for (size_t i = 0; i < children; ++i) {
    const size_t kind = c.Below(5);
    if (kind == 0 && !lastWasText) {
      out += Pick(c, {"t", "7", "sword", "a b", "2.5"});
      lastWasText = true;
      continue;
    }
    if (kind == 1) {
      out += "<!--";
      out += Pick(c, {"c", "7", "note"});
      out += "-->";
    } else {
      GenerateElement(c, out, depth + 1);
    }
    lastWasText = false;
  }
  out += "</";
  out += name;
  out += ">";
}

inline std::string GenerateDocument(Choices& c) {
  std::string out;
  GenerateElement(c, out, 0);
  return out;
}

// Nesting of generated functions and operators; far below the evaluator's limit of 100.
constexpr int kMaxGeneratedDepth = 12;

inline std::string GeneratePath(Choices& c, int depth);
inline std::string GenerateExpression(Choices& c, int depth);

// On an attribute step the predicate's context node is the attribute: no path starts from it,
// because libxml2 walks the following axis of an attribute differently (documented difference)
// and a path could reach that axis from there.
inline std::string GeneratePredicate(Choices& c, int depth, bool onAttribute) {
  static const int kAttributeChoices[] = {0, 1, 2, 3, 4, 7};
  const int choice = onAttribute ? kAttributeChoices[c.Below(6)] : static_cast<int>(c.Below(9));
  switch (choice) {
    case 0: return Pick(c, {"1", "2", "3"});
    case 1: return "last()";
    case 2: return std::string("position() ") + Pick(c, {"<", ">", "=", "!="}) + " " + Pick(c, {"1", "2", "last()"});
    case 3: return std::string("@") + Pick(c, {"x", "id", "n"}) + " = '" + Pick(c, {"1", "sword", "a", ""}) + "'";
    case 4: return std::string("@") + Pick(c, {"x", "id", "n", "*"});
    case 5: return GeneratePath(c, depth + 1);
    case 6: return "not(" + GeneratePath(c, depth + 1) + ")";
    case 7: return std::string(". ") + Pick(c, {"=", "!=", "<", ">="}) + " " + Pick(c, {"'t'", "7", "2.5", "'sword'"});
    default: return "count(" + GeneratePath(c, depth + 1) + ") " + Pick(c, {">", "=", "<"}) + " " + Pick(c, {"0", "1", "2"});
  }
}

inline std::string GenerateStep(Choices& c, int depth) {
  std::string step;
  switch (c.Below(6)) {
    case 0: step = "."; break;
    case 1: step = ".."; break;
    case 2: step = std::string("@") + Pick(c, {"x", "id", "n", "*"}); break;
    default:
      step = std::string(Pick(c, {"child::", "", "descendant::", "descendant-or-self::", "parent::", "ancestor::",
                                  "ancestor-or-self::", "following-sibling::", "preceding-sibling::", "following::",
                                  "preceding::", "self::", "attribute::"})) +
             Pick(c, {"*", "a", "b", "item", "node()", "text()", "comment()"});
      break;
  }
  if (step != "." && step != ".." && depth < 3) {
    const size_t predicates = c.Below(3) == 0 ? 1 + c.Below(2) : 0;
    const bool onAttribute = step[0] == '@' || step.rfind("attribute::", 0) == 0;
    for (size_t i = 0; i < predicates; ++i) step += "[" + GeneratePredicate(c, depth, onAttribute) + "]";
  }
  return step;
}

inline std::string GeneratePath(Choices& c, int depth) {
  std::string path;
  switch (c.Below(4)) {
    case 0: path = "/"; break;
    case 1: path = "//"; break;  // a '.' right after it is avoided below
    case 2: {
      std::string first = GenerateStep(c, depth);
      if (first[0] == '@' || first.rfind("attribute::", 0) == 0) first = "*";
      path = "(" + first + (c.Below(2) ? "|//b" : "") + ")[" + Pick(c, {"1", "last()", "2"}) + "]/";
      break;
    }
    default: break;
  }
  const size_t steps = 1 + c.Below(3);
  for (size_t i = 0; i < steps; ++i) {
    std::string step = GenerateStep(c, depth);
    if (step == "." && path.size() >= 2 && path.compare(path.size() - 2, 2, "//") == 0) step = "*";
    // libxml2 answers '//.' after a path with the path's nodes alone (documented difference).
    if (i > 0) path += c.Below(3) == 0 && step != "." ? "//" : "/";
    path += step;
    // libxml2 starts the following axis of an attribute after its element's subtree
    // (documented difference): nothing steps on from an attribute.
    if (step[0] == '@' || step.rfind("attribute::", 0) == 0) break;
  }
  return path;
}

// An expression whose value is a string, without numbers turned into text.
inline std::string GenerateString(Choices& c, int depth) {
  // Past this depth a literal: the evaluator refuses expressions nested beyond its limit, which
  // libxml2 would go on to evaluate.
  if (depth > kMaxGeneratedDepth) return "'a'";
  switch (c.Below(7)) {
    case 0: return std::string("'") + Pick(c, {"", "a", "sword", " a  b ", "xyz"}) + "'";
    case 1: return "string(" + GeneratePath(c, depth + 1) + ")";
    case 2: return "name(" + GeneratePath(c, depth + 1) + ")";
    case 3: return "concat(" + GenerateString(c, depth + 1) + ", " + GenerateString(c, depth + 1) + ")";
    case 4: return "normalize-space(" + GenerateString(c, depth + 1) + ")";
    case 5: return "translate(" + GenerateString(c, depth + 1) + ", 'abs', 'AB')";
    default: return "substring(" + GenerateString(c, depth + 1) + ", " + Pick(c, {"0", "1.5", "2", "-1"}) + ", " + Pick(c, {"1", "2", "10", "0 div 0"}) + ")";
  }
}

inline std::string GenerateNumber(Choices& c, int depth) {
  if (depth > kMaxGeneratedDepth) return "1";
  switch (c.Below(7)) {
    case 0: return Pick(c, {"0", "1", "2.5", "-3", "1 div 0", "0 div 0"});
    case 1: return "count(" + GeneratePath(c, depth + 1) + ")";
    case 2: return "sum(" + GeneratePath(c, depth + 1) + ")";
    case 3: return "number(" + GenerateString(c, depth + 1) + ")";
    case 4: return "string-length(" + GenerateString(c, depth + 1) + ")";
    case 5: return std::string(Pick(c, {"floor(", "ceiling(", "round("})) + GenerateNumber(c, depth + 1) + ")";
    default:
      return "(" + GenerateNumber(c, depth + 1) + " " + Pick(c, {"+", "-", "*", "div", "mod"}) + " " + GenerateNumber(c, depth + 1) + ")";
  }
}

inline std::string GenerateExpression(Choices& c, int depth) {
  if (depth > 3) return GeneratePath(c, depth);
  switch (c.Below(6)) {
    case 0:
    case 1: return GeneratePath(c, depth);
    case 2: return GeneratePath(c, depth) + " | " + GeneratePath(c, depth);
    case 3: return GenerateString(c, depth);
    case 4: return GenerateNumber(c, depth);
    default:
      return GenerateExpression(c, depth + 1) + " " + Pick(c, {"=", "!=", "<", "<=", ">", ">=", "and", "or"}) + " " +
             GenerateExpression(c, depth + 1);
  }
}

// One result as text: "nodes:3,5,9", "string:...", "number:...", "boolean:true".
inline std::string DescribeNumber(double number) {
  if (std::isnan(number)) return "NaN";
  if (number == 0) return "0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", number);
  return buffer;
}

inline std::string OursDescribed(const TiXmlDocument& document, const std::string& expression, std::string& problem) {
  using namespace Quillet::XPath;
  Limits limits;
  limits.maxVisits = 10'000'000;
  const Outcome outcome = Evaluate(expression, {&document, nullptr}, limits);
  // The visit limit is the evaluator's own guard against runaway expressions, not an answer.
  if (outcome.status == Status::TooCostly) return "limit:" + outcome.message;
  if (outcome.status != Status::Ok) return "error:" + outcome.message;
  switch (outcome.value.type) {
    case ValueType::NodeSet: {
      // Numbers in document order, attributes after their element.
      std::unordered_map<const void*, int> numbers;
      int number = 0;
      for (const TiXmlNode* node = document.FirstChild(); node;) {
        numbers[node] = number++;
        if (const TiXmlElement* element = node->ToElement())
          for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) numbers[a] = number++;
        if (node->FirstChild()) {
          node = node->FirstChild();
          continue;
        }
        while (node && !node->NextSibling()) node = node->Parent();
        if (node) node = node->NextSibling();
      }
      std::string text = "nodes:";
      int last = -1;
      for (const NodeRef& ref : outcome.value.nodes) {
        const int n = ref.node == &document ? -1 : numbers[ref.attribute ? static_cast<const void*>(ref.attribute) : ref.node];
        if (n <= last && !(n == -1 && last == -1)) problem = "our node-set is not in document order";
        last = n;
        text += std::to_string(n) + ",";
      }
      return text;
    }
    case ValueType::String: return "string:" + outcome.value.string;
    case ValueType::Number: return "number:" + DescribeNumber(outcome.value.number);
    case ValueType::Boolean: return outcome.value.boolean ? "boolean:true" : "boolean:false";
  }
  return "?";
}

inline std::string OracleDescribed(xmlDocPtr document, const std::string& expression) {
  xmlXPathContextPtr context = xmlXPathNewContext(document);
  context->node = reinterpret_cast<xmlNodePtr>(document);  // the context node: the root, as ours
  xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context);
  std::string text;
  if (!result) {
    text = "error:";
  } else if (result->type == XPATH_NODESET) {
    std::unordered_map<const void*, int> numbers;
    int number = 0;
    for (xmlNodePtr node = document->children; node;) {
      numbers[node] = number++;
      if (node->type == XML_ELEMENT_NODE)
        for (xmlAttrPtr a = node->properties; a; a = a->next) numbers[a] = number++;
      if (node->children && node->type == XML_ELEMENT_NODE) {
        node = node->children;
        continue;
      }
      while (node && !node->next) node = node->parent == reinterpret_cast<xmlNodePtr>(document) ? nullptr : node->parent;
      if (node) node = node->next;
    }
    std::vector<int> found;
    if (result->nodesetval)
      for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
        const xmlNodePtr node = result->nodesetval->nodeTab[i];
        found.push_back(node == reinterpret_cast<xmlNodePtr>(document) ? -1 : numbers[node]);
      }
    std::sort(found.begin(), found.end());
    text = "nodes:";
    for (int n : found) text += std::to_string(n) + ",";
  } else if (result->type == XPATH_STRING) {
    text = std::string("string:") + reinterpret_cast<const char*>(result->stringval);
  } else if (result->type == XPATH_NUMBER) {
    text = "number:" + DescribeNumber(result->floatval);
  } else if (result->type == XPATH_BOOLEAN) {
    text = result->boolval ? "boolean:true" : "boolean:false";
  } else {
    text = "other";
  }
  xmlXPathFreeObject(result);
  xmlXPathFreeContext(context);
  return text;
}

struct Disagreement {
  std::string document, expression, ours, oracle, problem;
};

// Generates one document and one expression from `c` and compares. Answers false with the
// details in `found` when the two disagree (or ours is not in document order).
// libxml2 reads a decimal text into a double without correct rounding, so it can land an ulp or
// two away from the nearest double (documented difference: "1.503" gives 1.5030000000000001, not
// 1.5029999999999999). Numbers agree when they are equal, both NaN, or within four ulps.
inline bool NumbersAgree(const std::string& ours, const std::string& oracle) {
  if (ours == oracle) return true;
  const double a = std::strtod(ours.c_str(), nullptr);
  const double b = std::strtod(oracle.c_str(), nullptr);
  if (std::isnan(a) || std::isnan(b) || std::isinf(a) || std::isinf(b)) return false;
  const double scale = std::fmax(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= 4 * scale * std::numeric_limits<double>::epsilon();
}

inline bool CompareWithOracle(Choices& c, Disagreement& found) {
  found.document = GenerateDocument(c);
  found.expression = GenerateExpression(c, 0);
  TiXmlDocument ours;
  ours.Parse(found.document.c_str(), nullptr, TIXML_ENCODING_UTF8);
  xmlDocPtr oracle = xmlReadMemory(found.document.data(), static_cast<int>(found.document.size()), "doc.xml", "UTF-8",
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (ours.Error() || !oracle) {
    if (oracle) xmlFreeDoc(oracle);
    found.problem = "the generated document does not parse";
    return false;
  }
  found.problem.clear();
  found.ours = OursDescribed(ours, found.expression, found.problem);
  if (found.ours.rfind("limit:", 0) == 0) {  // refused by design: there is nothing to compare
    xmlFreeDoc(oracle);
    return found.problem.empty();
  }
  found.oracle = OracleDescribed(oracle, found.expression);
  xmlFreeDoc(oracle);
  if (found.ours.rfind("error:", 0) == 0 && found.oracle.rfind("error:", 0) == 0) return found.problem.empty();
  if (found.ours.rfind("number:", 0) == 0 && found.oracle.rfind("number:", 0) == 0) {
    return found.problem.empty() && NumbersAgree(found.ours.substr(7), found.oracle.substr(7));
  }
  return found.problem.empty() && found.ours == found.oracle;
}

}  // namespace QuilletTest
