// XPath 1.0 over a TinyXML 2.6.2 tree: the expression language's parser and evaluator.
//
// Owns: compiled expressions (Query) and the values they answer. Relies on TinyXML's
// parent/child/sibling links and attribute lists only; reads the tree, never changes it.
//
// The XPath data model over TinyXML's node kinds (node_model.h has the details):
//   - the document (TiXmlDocument) is the root node;
//   - elements, text (CDATA sections included), comments are the nodes of those kinds;
//   - an unknown node written `<?target data?>` is a processing instruction;
//   - attributes are not TinyXML nodes: an attribute node is the pair (element, attribute);
//     attributes named `xmlns` or `xmlns:...` declare namespaces and are not attributes;
//   - declarations and the other unknown nodes (`<!DOCTYPE ...>`) have no XPath kind and are not
//     on any axis; children that the object's editing gave to nodes other than elements and the
//     document are not on any axis either (they are not printed when the document is saved);
//   - adjacent text nodes stay separate nodes (a CDATA section beside text is two text nodes);
//   - names are compared as written: TinyXML keeps no namespaces, so `a:b` matches the element
//     named "a:b", namespace-uri() is always empty and the namespace axis is always empty.
//   - id() finds elements by their `xml:id` attribute (a tree read by TinyXML has no DTD).
//
// Limits, so that an expression from outside can do no harm: an expression nests at most
// kMaxNesting levels (parentheses, predicates, function arguments, unary minus signs); an
// evaluation visits at most Limits::maxVisits nodes, then ends with Status::TooCostly. The
// parser and the evaluator never recurse deeper than the expression nests, walk trees in loops
// (any depth), and nothing here throws: failures come back as an Outcome's status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TiXmlNode;
class TiXmlAttribute;

namespace Quillet::XPath {

// One node of the data model: `node` alone (the document, an element, text, a comment or a
// processing instruction), or the attribute `attribute` of the element `node`.
struct NodeRef {
  const TiXmlNode* node = nullptr;
  const TiXmlAttribute* attribute = nullptr;
  bool operator==(const NodeRef& other) const { return node == other.node && attribute == other.attribute; }
  bool operator!=(const NodeRef& other) const { return !(*this == other); }
};

enum class ValueType { NodeSet, String, Number, Boolean };

// What an expression answers. Only the member of its type is meaningful.
struct Value {
  ValueType type = ValueType::Boolean;
  std::vector<NodeRef> nodes;  // a node-set, in document order, without duplicates
  std::string string;          // UTF-8
  double number = 0;
  bool boolean = false;
};

enum class Status {
  Ok,           // the value is the answer
  Malformed,    // the text is not an expression (message and column say why and where)
  Failed,       // a well-formed expression that cannot be evaluated, such as a number used as a
                // node-set (message and column say which part)
  TooCostly,    // the evaluation visited more nodes than its limit allows
  OutOfMemory,  // memory ran out
};

struct Outcome {
  Status status = Status::Ok;
  std::string message;  // empty with Status::Ok
  size_t column = 0;    // 1-based column (in characters) of the fault in the expression; 0 if none
  Value value;
};

struct Limits {
  // Nodes an evaluation may visit (each node an axis passes, each predicate tested).
  uint64_t maxVisits = 100'000'000;
};

// Parentheses, predicates, function arguments and minus signs nest at most this deep.
constexpr int kMaxNesting = 100;

namespace detail {
struct Expr;
}

// A compiled expression; compiling never fails with an exception, evaluating neither.
class Query {
 public:
  // Compiles `text` (UTF-8). When it is not an expression, ok() is false and error() holds
  // the Malformed outcome with the message and the column.
  explicit Query(std::string_view text);
  ~Query();
  Query(Query&&) noexcept;
  Query& operator=(Query&&) noexcept;

  bool ok() const { return root_ != nullptr; }
  const Outcome& error() const { return error_; }

  // Evaluates against `context` (the context position and size are 1). A node of a document's
  // tree, or the document itself. Answers error() when the query did not compile.
  Outcome Evaluate(NodeRef context, const Limits& limits = {}) const;

 private:
  std::unique_ptr<detail::Expr> root_;
  Outcome error_;
};

// Compiles and evaluates in one call.
Outcome Evaluate(std::string_view text, NodeRef context, const Limits& limits = {});

// The conversions of the language, for callers that want a value as one type.
std::string StringValue(NodeRef node);
std::string ToString(const Value& value);
double ToNumber(const Value& value);
bool ToBoolean(const Value& value);
// A number as the language writes it: "NaN", "Infinity", "-Infinity", integers without a
// decimal point ("0" for negative zero), others in the shortest decimal form that reads back
// as the same number, never with an exponent.
std::string FormatNumber(double number);
// A string read as a number: optional white space, an optional minus sign, digits with an
// optional decimal point, optional white space; anything else is NaN.
double ParseNumber(std::string_view text);

}  // namespace Quillet::XPath
