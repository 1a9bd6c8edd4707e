// The compiled form of an expression: a tree of Expr nodes made by the parser (parser.h) and
// read by the evaluator (evaluator.cpp). Internal to xpath/.
//
// Chains of operators of one precedence (`a or b or c`, `1 + 2 - 3`, `a | b | c`) are one node
// with a list of operands, and a run of minus signs is one Negate node, so that the tree is only
// as deep as the expression nests (parentheses, predicates, function arguments).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quillet::XPath::detail {

enum class Axis {
  Ancestor,
  AncestorOrSelf,
  Attribute,
  Child,
  Descendant,
  DescendantOrSelf,
  Following,
  FollowingSibling,
  Namespace,
  Parent,
  Preceding,
  PrecedingSibling,
  Self
};

// Reverse axes list their nodes nearest first, against document order.
bool IsReverseAxis(Axis axis);

enum class TestKind {
  AnyName,                // *
  AnyNameWithPrefix,      // prefix:*  (name holds "prefix:")
  Name,                   // a name as written, prefix included
  AnyNode,                // node()
  Text,                   // text()
  Comment,                // comment()
  ProcessingInstruction,  // processing-instruction() or processing-instruction('target')
};

struct NodeTest {
  TestKind kind = TestKind::AnyNode;
  std::string name;         // Name, AnyNameWithPrefix; the target of processing-instruction('t')
  bool hasTarget = false;   // processing-instruction('t')
};

struct Expr;

struct Step {
  Axis axis = Axis::Child;
  NodeTest test;
  std::vector<std::unique_ptr<Expr>> predicates;
  // When the only predicate is a constant whole number k >= 1: k (the step keeps the k-th node
  // of the axis and stops looking there). 0 otherwise.
  int64_t constantPosition = 0;
};

enum class Function {
  Last, Position, Count, Id, LocalName, NamespaceUri, Name,
  String, Concat, StartsWith, Contains, SubstringBefore, SubstringAfter, Substring,
  StringLength, NormalizeSpace, Translate,
  Boolean, Not, True, False, Lang,
  Number, Sum, Floor, Ceiling, Round
};

enum class Op { Or, And, Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, Add, Subtract, Multiply, Divide, Modulo, Union };

enum class ExprKind { Chain, Negate, Literal, Number, Call, Path };

enum class PathStart { Context, Root, Filter };

struct Expr {
  ExprKind kind = ExprKind::Literal;
  size_t column = 0;  // 1-based column where the expression starts (or, for a chain, its first operator)

  // Chain: operands[i + 1] joined to what comes before by ops[i]. Call: the arguments.
  // Negate: operands[0].
  std::vector<std::unique_ptr<Expr>> operands;
  std::vector<Op> ops;
  std::vector<size_t> opColumns;  // Chain: the column of each operator

  bool oddSigns = true;  // Negate: an odd number of minus signs (an even run only converts)
  std::string literal;   // Literal
  double number = 0;     // Number
  Function function = Function::True;  // Call

  // Path: where it starts; for Filter, the primary expression and its predicates.
  PathStart start = PathStart::Context;
  std::unique_ptr<Expr> filter;
  std::vector<std::unique_ptr<Expr>> filterPredicates;
  std::vector<Step> steps;
};

}  // namespace Quillet::XPath::detail
