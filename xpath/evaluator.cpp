// The evaluation of expressions, paths, steps and comparisons (see evaluator.h); the core
// functions are in functions.cpp.
#include "xpath/evaluator.h"

#include "xpath/node_model.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace Quillet::XPath::detail {

namespace {

bool IsRelational(Op op) {
  return op == Op::Less || op == Op::LessOrEqual || op == Op::Greater || op == Op::GreaterOrEqual;
}

// Turns the operator around so that a comparison with the node-set on the right can run with the
// set on the left: `5 < $s` becomes `$s > 5`. Equality and inequality stay as they are.
Op Mirrored(Op op) {
  switch (op) {
    case Op::Less: return Op::Greater;
    case Op::LessOrEqual: return Op::GreaterOrEqual;
    case Op::Greater: return Op::Less;
    case Op::GreaterOrEqual: return Op::LessOrEqual;
    default: return op;
  }
}

// Under IEEE rules a NaN operand makes every case false except NotEqual. Operators that are not
// comparisons also give false.
bool CompareNumbers(Op op, double a, double b) {
  switch (op) {
    case Op::Equal: return a == b;
    case Op::NotEqual: return a != b;
    case Op::Less: return a < b;
    case Op::LessOrEqual: return a <= b;
    case Op::Greater: return a > b;
    case Op::GreaterOrEqual: return a >= b;
    default: return false;
  }
}

// The principal kind is attribute on the attribute axis and element on every other axis, so `*`
// finds attributes only after `@` and elements only elsewhere.
bool MatchesTest(NodeRef node, const NodeTest& test, Axis axis) {
  const NodeKind principal = axis == Axis::Attribute ? NodeKind::Attribute : NodeKind::Element;
  switch (test.kind) {
    case TestKind::AnyNode: return true;
    case TestKind::Text: return !node.attribute && node.node->Type() == TiXmlNode::TINYXML_TEXT;
    case TestKind::Comment: return !node.attribute && node.node->Type() == TiXmlNode::TINYXML_COMMENT;
    case TestKind::ProcessingInstruction:
      return KindOf(node) == NodeKind::ProcessingInstruction &&
             (!test.hasTarget || ProcessingInstructionTarget(node.node) == test.name);
    case TestKind::AnyName: return KindOf(node) == principal;
    case TestKind::AnyNameWithPrefix:
      // Compares the leading bytes of the name with "prefix:", so "a:" matches "a:b" but not
      // "ab:c".
      return KindOf(node) == principal && NameOf(node).substr(0, test.name.size()) == test.name;
    case TestKind::Name:
      // An attribute name test compares the full attribute name, prefix included, and an element
      // name test compares the tag name.
      if (principal == NodeKind::Attribute) return node.attribute && node.attribute->NameTStr() == test.name;
      return !node.attribute && node.node->Type() == TiXmlNode::TINYXML_ELEMENT && node.node->ValueStr() == test.name;
  }
  return false;
}

Value BooleanValue(bool b) {
  Value value;
  value.type = ValueType::Boolean;
  value.boolean = b;
  return value;
}

}  // namespace

// On failure the evaluator returns its own failure_ record, with the value emptied, in place of
// the partly built outcome.
Outcome Evaluator::Run(const Expr& expr) {
  Outcome outcome;
  Context context;
  context.node = context_;
  if (!Eval(expr, context, outcome.value)) {
    failure_.value = Value();
    return failure_;
  }
  return outcome;
}

bool Evaluator::Eval(const Expr& expr, const Context& context, Value& out) {
  switch (expr.kind) {
    case ExprKind::Literal:
      out.type = ValueType::String;
      out.string = expr.literal;
      return true;
    case ExprKind::Number:
      out.type = ValueType::Number;
      out.number = expr.number;
      return true;
    case ExprKind::Negate: {
      Value operand;
      if (!Eval(*expr.operands[0], context, operand)) return false;
      const double number = ToNumber(operand);
      // Reset because out may be a Value reused by the caller, such as the one FilterByPredicate
      // keeps across nodes, and stale nodes or strings must not remain.
      out = Value();
      out.type = ValueType::Number;
      // An even run only converts: `--'3'` gives the number 3.
      out.number = expr.oddSigns ? -number : number;
      return true;
    }
    case ExprKind::Chain: return EvalChain(expr, context, out);
    case ExprKind::Path: return EvalPath(expr, context, out);
    case ExprKind::Call: return EvalCall(expr, context, out);
  }
  return false;
}

bool Evaluator::EvalNodeSet(const Expr& expr, const Context& context, Value& out, const char* what) {
  if (!Eval(expr, context, out)) return false;
  if (out.type == ValueType::NodeSet) return true;
  return Fail(Status::Failed, std::string(what) + " must be a node-set", expr.column);
}

bool Evaluator::EvalChain(const Expr& expr, const Context& context, Value& out) {
  // All operators in a chain share one precedence, so the first operator tells which kind of chain
  // this is.
  const Op first = expr.ops.front();
  if (first == Op::Or || first == Op::And) {
    // Left to right, stopping at the first operand that decides.
    const bool decisive = first == Op::Or;
    for (const auto& operand : expr.operands) {
      Value value;
      if (!Eval(*operand, context, value)) return false;
      if (ToBoolean(value) == decisive) {
        out = BooleanValue(decisive);
        return true;
      }
    }
    out = BooleanValue(!decisive);
    return true;
  }
  if (first == Op::Union) {
    Value all;
    if (!EvalNodeSet(*expr.operands[0], context, all, "each operand of '|'")) return false;
    for (size_t i = 1; i < expr.operands.size(); ++i) {
      Value more;
      if (!EvalNodeSet(*expr.operands[i], context, more, "each operand of '|'")) return false;
      // The concatenation may hold one node more than once. Sorting puts the nodes in document
      // order and drops the repeats.
      all.nodes.insert(all.nodes.end(), more.nodes.begin(), more.nodes.end());
    }
    SortDocumentOrder(all.nodes);
    // SortDocumentOrder reports failure only through failure_.status.
    if (failure_.status != Status::Ok) return false;
    out = std::move(all);
    return true;
  }
  Value left;
  if (!Eval(*expr.operands[0], context, left)) return false;
  // Folds from the left: `1 + 2 - 3` is (1 + 2) - 3 = 0, and `3 > 2 > 1` is (true) > 1, so 1 > 1,
  // which is false.
  for (size_t i = 0; i < expr.ops.size(); ++i) {
    Value right;
    if (!Eval(*expr.operands[i + 1], context, right)) return false;
    const Op op = expr.ops[i];
    if (op == Op::Add || op == Op::Subtract || op == Op::Multiply || op == Op::Divide || op == Op::Modulo) {
      const double a = ToNumber(left);
      const double b = ToNumber(right);
      double result = 0;
      switch (op) {
        case Op::Add: result = a + b; break;
        case Op::Subtract: result = a - b; break;
        case Op::Multiply: result = a * b; break;
        case Op::Divide: result = a / b; break;
        // fmod keeps the sign of the dividend: 5 mod -2 is 1 and -5 mod 2 is -1.
        default: result = std::fmod(a, b); break;
      }
      left = Value();
      left.type = ValueType::Number;
      left.number = result;
    } else {
      bool result = false;
      if (!Compare(op, left, right, result)) return false;
      left = BooleanValue(result);
    }
  }
  out = std::move(left);
  return true;
}

// Chooses among three cases: two node-sets, one node-set against another value, or two plain
// values. Each case yields true when some pairing of the values compares true.
bool Evaluator::Compare(Op op, const Value& left, const Value& right, bool& result) {
  const bool leftSet = left.type == ValueType::NodeSet;
  const bool rightSet = right.type == ValueType::NodeSet;
  if (leftSet && rightSet) {
    // Both sides' string values are about to be computed, so they are charged first, and a false
    // answer from Spend ends the comparison.
    if (!Spend(left.nodes.size() + right.nodes.size())) return false;
    if (!IsRelational(op)) {
      std::vector<std::string> a;
      a.reserve(left.nodes.size());
      for (NodeRef node : left.nodes) a.push_back(StringValue(node));
      std::vector<std::string> b;
      b.reserve(right.nodes.size());
      for (NodeRef node : right.nodes) b.push_back(StringValue(node));
      if (op == Op::Equal) {
        // A hash set of the left strings answers equality in one pass over each side, not by
        // comparing every pair.
        const std::unordered_set<std::string> known(a.begin(), a.end());
        result = std::any_of(b.begin(), b.end(), [&](const std::string& s) { return known.count(s) != 0; });
      } else {
        // Some pair differs unless every string on both sides is one and the same.
        result = false;
        // An empty side has no pairs, so the result stays false. For example, {"a","a"} != {"a"}
        // is false, while {"a"} != {"a","b"} is true.
        if (!a.empty() && !b.empty()) {
          const std::string& one = a.front();
          result = std::any_of(a.begin(), a.end(), [&](const std::string& s) { return s != one; }) ||
                   std::any_of(b.begin(), b.end(), [&](const std::string& s) { return s != one; });
        }
      }
      return true;
    }
    // Some pair compares true exactly when the extremes do.
    double minA = std::numeric_limits<double>::infinity(), maxA = -minA, minB = minA, maxB = -minA;
    bool anyA = false, anyB = false;
    for (NodeRef node : left.nodes) {
      const double n = ParseNumber(StringValue(node));
      // A string that is not a number compares false with everything, so it is skipped. When a
      // side has only such strings, the result stays false.
      if (std::isnan(n)) continue;
      anyA = true;
      minA = std::min(minA, n);
      maxA = std::max(maxA, n);
    }
    for (NodeRef node : right.nodes) {
      const double n = ParseNumber(StringValue(node));
      if (std::isnan(n)) continue;
      anyB = true;
      minB = std::min(minB, n);
      maxB = std::max(maxB, n);
    }
    result = false;
    if (anyA && anyB) {
      // Some a < b holds exactly when the smallest a is below the largest b. With A={1,5} and
      // B={3}, A < B tests 1 < 3 and A > B tests 5 > 3.
      if (op == Op::Less || op == Op::LessOrEqual) result = CompareNumbers(op, minA, maxB);
      else result = CompareNumbers(op, maxA, minB);
    }
    return true;
  }
  if (leftSet || rightSet) {
    const Value& set = leftSet ? left : right;
    const Value& other = leftSet ? right : left;
    const Op setOp = leftSet ? op : Mirrored(op);
    if (other.type == ValueType::Boolean) {
      // The set becomes a boolean, true when it is not empty. Relational operators compare it as 1
      // or 0, so `$s = false()` holds for an empty set.
      const bool a = ToBoolean(set);
      if (IsRelational(setOp)) result = CompareNumbers(setOp, a ? 1 : 0, other.boolean ? 1 : 0);
      else result = (a == other.boolean) == (setOp == Op::Equal);
      return true;
    }
    if (!Spend(set.nodes.size())) return false;
    result = false;
    if (other.type == ValueType::String && !IsRelational(setOp)) {
      for (NodeRef node : set.nodes)
        if ((StringValue(node) == other.string) == (setOp == Op::Equal)) return result = true;
      return true;
    }
    // A number, a boolean already handled, or a string under a relational operator: the other
    // value becomes one number, and each node's string is parsed and compared with it.
    const double number = ToNumber(other);
    for (NodeRef node : set.nodes)
      if (CompareNumbers(setOp, ParseNumber(StringValue(node)), number)) return result = true;
    return true;
  }
  // Two plain values: a boolean on either side compares as booleans, else a number on either side
  // compares as numbers, else the two compare as strings.
  if (!IsRelational(op)) {
    if (left.type == ValueType::Boolean || right.type == ValueType::Boolean)
      result = (ToBoolean(left) == ToBoolean(right)) == (op == Op::Equal);
    else if (left.type == ValueType::Number || right.type == ValueType::Number)
      result = CompareNumbers(op, ToNumber(left), ToNumber(right));
    else
      result = (left.string == right.string) == (op == Op::Equal);
    return true;
  }
  result = CompareNumbers(op, ToNumber(left), ToNumber(right));
  return true;
}

bool Evaluator::EvalPath(const Expr& expr, const Context& context, Value& out) {
  NodeSet current;
  switch (expr.start) {
    case PathStart::Context:
      current.nodes.push_back(context.node);
      break;
    case PathStart::Root:
      // An absolute path starts at the top of the context node's tree, never at an attribute.
      current.nodes.push_back({TopOf(context.node.node), nullptr});
      break;
    case PathStart::Filter: {
      Value start;
      // A primary expression with neither predicates nor steps keeps its own type, such as a
      // number from a call or a string literal.
      if (expr.filterPredicates.empty() && expr.steps.empty()) return Eval(*expr.filter, context, out);
      if (!EvalNodeSet(*expr.filter, context, start, expr.steps.empty() ? "a value with a predicate" : "a value before '/'"))
        return false;
      current.nodes = std::move(start.nodes);
      // A set of at most one node counts as flat, which later lets child and descendant steps from
      // it skip sorting.
      current.flat = current.nodes.size() <= 1;
      // A filter's predicates count positions in document order.
      for (const auto& predicate : expr.filterPredicates)
        if (!FilterByPredicate(current.nodes, *predicate)) return false;
      break;
    }
  }
  for (const Step& step : expr.steps) {
    NodeSet next;
    if (!EvalStep(current, step, next)) return false;
    current = std::move(next);
    // Later steps from an empty set find nothing, so the walk stops.
    if (current.nodes.empty()) break;
  }
  if (!current.sorted) {
    SortDocumentOrder(current.nodes);
    if (failure_.status != Status::Ok) return false;
  }
  out = Value();
  out.type = ValueType::NodeSet;
  out.nodes = std::move(current.nodes);
  return true;
}

// Per input node, collects the axis in axis order and filters it by the predicates. Reverse-axis
// results are then turned into document order, the results are appended, and the flags decide
// whether the joined result still needs sorting.
bool Evaluator::EvalStep(const NodeSet& input, const Step& step, NodeSet& output) {
  const bool reverse = IsReverseAxis(step.axis);
  // A first predicate that reads no position is tested as the axis offers its nodes.
  AttributeEquals first;
  size_t predicatesLeft = 0;
  // A constant position is handled by the collection limit, so the attribute shortcut is used only
  // without one. predicatesLeft of 1 marks the first predicate as already applied.
  if (step.constantPosition == 0 && !step.predicates.empty() && IsAttributeEqualsLiteral(*step.predicates[0], first))
    predicatesLeft = 1;
  std::vector<NodeRef> found;
  for (NodeRef from : input.nodes) {
    found.clear();
    // With constantPosition k, the walk stops after k matches: `item[3]` visits children only up
    // to the third item.
    if (!CollectAxis(from, step.axis, step.test, static_cast<size_t>(step.constantPosition), first, found)) return false;
    if (step.constantPosition > 0) {
      if (found.size() >= static_cast<size_t>(step.constantPosition)) {
        // found is in axis order, nearest first on reverse axes, so `preceding-sibling::*[1]`
        // keeps the nearest previous sibling.
        const NodeRef kept = found[static_cast<size_t>(step.constantPosition) - 1];
        found.assign(1, kept);
      } else {
        found.clear();
      }
    } else {
      // Predicates see axis order, so position() counts from the nearest node on reverse axes.
      for (size_t i = predicatesLeft; i < step.predicates.size(); ++i) {
        if (found.empty()) break;
        if (!FilterByPredicate(found, *step.predicates[i])) return false;
      }
    }
    // Reversed only after the predicates, giving document order.
    if (reverse)
      std::reverse(found.begin(), found.end());
    if (output.nodes.empty())
      output.nodes.swap(found);  // a step from one node (the usual case) copies nothing
    else
      output.nodes.insert(output.nodes.end(), found.begin(), found.end());
  }
  // Whether the nodes came out in document order (see evaluator.h).
  const bool siblingsOnly = step.axis == Axis::Child || step.axis == Axis::Attribute || step.axis == Axis::Self ||
                            step.axis == Axis::Parent || step.axis == Axis::FollowingSibling ||
                            step.axis == Axis::PrecedingSibling;
  // One node's axis results are in document order after the reversal, and the sibling-like axes
  // yield nodes that lie side by side.
  if (input.nodes.size() <= 1) {
    output.sorted = true;
    output.flat = siblingsOnly;
  } else if (input.sorted && input.flat &&
             (step.axis == Axis::Child || step.axis == Axis::Attribute || step.axis == Axis::Self ||
              step.axis == Axis::Descendant || step.axis == Axis::DescendantOrSelf)) {
    // From a sorted, flat set, the children or descendants of one node all precede those of the
    // next, so appending keeps document order.
    output.sorted = true;
    output.flat = step.axis != Axis::Descendant && step.axis != Axis::DescendantOrSelf;
  } else if (input.sorted && (step.axis == Axis::Attribute || step.axis == Axis::Self)) {
    // Each node's attributes or the node itself directly follow the node's place, so a sorted set
    // stays sorted.
    output.sorted = true;
    output.flat = step.axis == Axis::Attribute;
  } else {
    // Parent, ancestor, following and preceding steps from several nodes can overlap or repeat
    // nodes, for example the shared parent of two siblings.
    output.sorted = false;
    output.flat = false;
  }
  if (!output.sorted) {
    // The sort also drops repeated nodes.
    SortDocumentOrder(output.nodes);
    if (failure_.status != Status::Ok) return false;
    output.sorted = true;
  }
  return true;
}

bool Evaluator::CollectAxis(NodeRef from, Axis axis, const NodeTest& test, size_t limit, const AttributeEquals& also,
                            std::vector<NodeRef>& out) {
  // visited counts every node looked at, including rejected ones, and is charged to Spend at the
  // end. Long walks call SpendNow once 0x10000 visits build up, so an oversized walk can stop
  // early.
  uint64_t visited = 0;
  size_t matched = 0;
  // Adds a node that passes the tests; answers false once the limit is reached.
  auto offer = [&](NodeRef node) {
    ++visited;
    if (!MatchesTest(node, test, axis)) return true;
    if (also.name) {
      ++visited;  // the predicate's test, as FilterByPredicate counts it
      if (!Passes(node, also)) return true;
    }
    out.push_back(node);
    // A limit of 0 means no limit. With limit 1, the first match pushes, matched becomes 1, and
    // the walk stops.
    return limit == 0 || ++matched < limit;
  };
  const TiXmlNode* node = from.node;
  switch (axis) {
    case Axis::Self:
      offer(from);
      break;
    case Axis::Child:
      if (from.attribute) break;
      for (const TiXmlNode* child = FirstChildOnAxes(node); child; child = NextSiblingOnAxes(child))
        if (!offer({child, nullptr})) break;
      break;
    case Axis::DescendantOrSelf:
      // The node itself comes first. If it already meets the limit, no descendant is visited.
      if (!offer(from)) break;
      [[fallthrough]];
    case Axis::Descendant:
      if (from.attribute) break;
      // NextInSubtree bounded by node keeps the walk inside node's subtree.
      for (const TiXmlNode* next = FirstChildOnAxes(node); next; next = NextInSubtree(next, node)) {
        // A big document's walk waits on each node's memory in turn; asking for the next
        // sibling now lets its load overlap the visit of this node's children.
        PrefetchForReading(next->NextSibling());
        if (!offer({next, nullptr})) break;
        if (visited >= 0x10000 && !SpendNow(visited)) return false;
      }
      break;
    case Axis::Attribute:
      // Only an element has attributes, and an attribute reference has none.
      if (from.attribute || node->Type() != TiXmlNode::TINYXML_ELEMENT) break;
      for (const TiXmlAttribute* attribute = node->ToElement()->FirstAttribute(); attribute; attribute = attribute->Next())
        if (IsAttribute(attribute) && !offer({node, attribute})) break;
      break;
    // The namespace axis yields no nodes.
    case Axis::Namespace:
      break;
    case Axis::Parent: {
      const NodeRef parent = ParentOf(from);
      if (parent.node) offer(parent);
      break;
    }
    case Axis::AncestorOrSelf:
      if (!offer(from)) break;
      [[fallthrough]];
    case Axis::Ancestor:
      // Ancestors come nearest first, as a reverse axis lists them.
      for (NodeRef up = ParentOf(from); up.node; up = ParentOf(up))
        if (!offer(up)) break;
      break;
    case Axis::FollowingSibling:
      if (from.attribute) break;
      for (const TiXmlNode* sibling = NextSiblingOnAxes(node); sibling; sibling = NextSiblingOnAxes(sibling))
        if (!offer({sibling, nullptr})) break;
      break;
    case Axis::PrecedingSibling:
      if (from.attribute) break;
      for (const TiXmlNode* sibling = PreviousSiblingOnAxes(node); sibling; sibling = PreviousSiblingOnAxes(sibling))
        if (!offer({sibling, nullptr})) break;
      break;
    case Axis::Following: {
      // An attribute is followed by its element's descendants, then by what follows the element.
      const TiXmlNode* next = from.attribute ? NextInSubtree(node, nullptr, true) : NextInSubtree(node, nullptr, false);
      if (!node->Parent() && !from.attribute) next = nullptr;  // nothing follows the root
      for (; next; next = NextInSubtree(next, nullptr)) {
        PrefetchForReading(next->NextSibling());  // as in the descendant walk
        if (!offer({next, nullptr})) break;
        if (visited >= 0x10000 && !SpendNow(visited)) return false;
      }
      break;
    }
    case Axis::Preceding: {
      // Backwards through document order, leaving out the ancestors of the starting node (and,
      // for an attribute, its element).
      const TiXmlNode* at = node;
      const TiXmlNode* ancestor = node;
      while (at) {
        // The deepest last descendant of the previous sibling is the node just before in document
        // order. When there is no previous sibling, the parent is the node just before, unless it
        // is an ancestor of the start, which ancestor tracks. For root R holding A (a1, a2) then
        // B, starting at B gives a2, a1, A and then skips R.
        const TiXmlNode* sibling = at->Parent() ? PreviousSiblingOnAxes(at) : nullptr;
        if (sibling) {
          while (const TiXmlNode* last = LastChildOnAxes(sibling)) sibling = last;
          at = sibling;
          if (!offer({at, nullptr})) break;
        } else {
          const TiXmlNode* parent = at->Parent();
          if (!parent) break;
          if (parent == ancestor->Parent()) {
            ancestor = parent;
          } else if (!offer({parent, nullptr})) {
            break;
          }
          at = parent;
        }
        if (visited >= 0x10000 && !SpendNow(visited)) return false;
      }
      break;
    }
  }
  // Charges all visits not yet charged. A false answer fails the step.
  return Spend(visited);
}

// Recognises `@name = 'text'` and `'text' = @name`: one = joining a literal and a relative path of
// one named attribute step with no predicates. test keeps pointers into predicate, valid while the
// expression lives.
bool Evaluator::IsAttributeEqualsLiteral(const Expr& predicate, AttributeEquals& test) {
  if (predicate.kind != ExprKind::Chain || predicate.ops.size() != 1 || predicate.ops[0] != Op::Equal) return false;
  const Expr* path = predicate.operands[0].get();
  const Expr* text = predicate.operands[1].get();
  // Swapped so that path holds the non-literal side in either written order.
  if (path->kind == ExprKind::Literal) std::swap(path, text);
  if (text->kind != ExprKind::Literal || path->kind != ExprKind::Path || path->start != PathStart::Context ||
      path->steps.size() != 1)
    return false;
  const Step& step = path->steps[0];
  if (step.axis != Axis::Attribute || step.test.kind != TestKind::Name || !step.predicates.empty()) return false;
  test.name = &step.test.name;
  test.literal = &text->literal;
  return true;
}

bool Evaluator::Passes(NodeRef node, const AttributeEquals& test) {
  // Only elements pass, and a matching name with another value fails without looking further.
  if (node.attribute || node.node->Type() != TiXmlNode::TINYXML_ELEMENT) return false;
  // The first attribute of that name decides (TinyXML keeps one per name).
  for (const TiXmlAttribute* a = node.node->ToElement()->FirstAttribute(); a; a = a->Next())
    if (a->NameTStr() == *test.name && IsAttribute(a)) return a->ValueStr() == *test.literal;
  return false;
}

bool Evaluator::FilterByPredicate(std::vector<NodeRef>& nodes, const Expr& predicate) {
  const size_t size = nodes.size();
  // Each node is charged once before its predicate is tested.
  if (!Spend(size)) return false;
  size_t kept = 0;
  AttributeEquals test;
  // The shortcut compacts the nodes in place, keeping their order.
  if (IsAttributeEqualsLiteral(predicate, test)) {
    // Some attribute named `name` has the value `literal`: no node-set needed.
    for (size_t i = 0; i < size; ++i)
      if (Passes(nodes[i], test)) nodes[kept++] = nodes[i];
    nodes.resize(kept);
    return true;
  }
  Value value;
  for (size_t i = 0; i < size; ++i) {
    Context context;
    context.node = nodes[i];
    // Positions start at 1, and size is the count before filtering, as last() reads it.
    context.position = i + 1;
    context.size = size;
    if (!Eval(predicate, context, value)) return false;
    // A number keeps only the node at that position, so `[2]` keeps the second. Any other value
    // keeps the node when it converts to true.
    const bool keep = value.type == ValueType::Number ? value.number == static_cast<double>(i + 1) : ToBoolean(value);
    if (keep) nodes[kept++] = nodes[i];
  }
  nodes.resize(kept);
  return true;
}

// Puts the node's order index in the high 32 bits and an attribute ordinal in the low bits: 0 for
// the node itself and 1, 2 and so on for its attributes. An element numbered 7 sorts before its
// second attribute (7 << 32 | 2), which sorts before its first child (8 << 32). A node missing
// from order_ gets index 0.
uint64_t Evaluator::OrderKey(NodeRef node) {
  const auto found = order_.find(node.node);
  const uint64_t index = found == order_.end() ? 0 : found->second;
  uint64_t ordinal = 0;
  if (node.attribute) {
    ordinal = 1;
    for (const TiXmlAttribute* a = node.node->ToElement()->FirstAttribute(); a && a != node.attribute; a = a->Next())
      ++ordinal;
  }
  return index << 32 | ordinal;
}

void Evaluator::SortDocumentOrder(std::vector<NodeRef>& nodes) {
  if (nodes.size() < 2) return;
  // order_ is built once, on the first sort that has two or more nodes, and reused by every later
  // sort of the evaluation.
  if (!orderBuilt_) {
    // Numbers every node of the tree in document order, once per evaluation. Nodes off the axes
    // (a cursor on a declaration) get their place too, so that every node has one.
    const TiXmlNode* top = TopOf(context_.node);
    uint32_t number = 0;
    for (const TiXmlNode* next = top; next;) {
      order_.emplace(next, number++);
      // Enters every child regardless of kind, so the numbering is a full preorder of the tree.
      if (const TiXmlNode* child = next->FirstChild()) {
        next = child;
        continue;
      }
      while (next && next != top && !next->NextSibling()) next = next->Parent();
      next = (next && next != top) ? next->NextSibling() : nullptr;
    }
    orderBuilt_ = true;
    if (!Spend(number)) return;
  }
  std::vector<std::pair<uint64_t, NodeRef>> keyed;
  keyed.reserve(nodes.size());
  for (NodeRef node : nodes) keyed.emplace_back(OrderKey(node), node);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  nodes.clear();
  // Equal keys lie next to each other after sorting, so a repeat of the same node is dropped here.
  for (size_t i = 0; i < keyed.size(); ++i)
    if (i == 0 || keyed[i].first != keyed[i - 1].first || keyed[i].second != keyed[i - 1].second)
      nodes.push_back(keyed[i].second);
}

}  // namespace Quillet::XPath::detail
