// The evaluation of a compiled expression against a context node. Internal to xpath/: Query
// (xpath.h) is its public face.
//
// Node-sets are kept in document order. Steps keep that order without sorting where the axis
// allows it (a forward axis from one node, or child and descendant steps from nodes none of
// which lies inside another); other steps, unions and filters sort by a document-order index of
// the tree, built once per evaluation when first needed.
#pragma once

#include "xpath/ast.h"
#include "xpath/xpath.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quillet::XPath::detail {

struct Context {
  NodeRef node;
  size_t position = 1;
  size_t size = 1;
};

class Evaluator {
 public:
  Evaluator(NodeRef context, const Limits& limits) : context_(context), limits_(limits) {}

  // Evaluates `expr` against the evaluator's context node; never throws but std::bad_alloc.
  Outcome Run(const Expr& expr);

 private:
  // Each returns false when the evaluation failed; the failure is kept in `failure_`.
  bool Eval(const Expr& expr, const Context& context, Value& out);
  bool EvalChain(const Expr& expr, const Context& context, Value& out);
  bool EvalPath(const Expr& expr, const Context& context, Value& out);
  bool EvalCall(const Expr& expr, const Context& context, Value& out);  // functions.cpp
  bool EvalNodeSet(const Expr& expr, const Context& context, Value& out, const char* what);

  struct NodeSet {
    std::vector<NodeRef> nodes;
    bool sorted = true;  // in document order, without duplicates
    bool flat = true;    // and no node lies inside another
  };
  bool EvalStep(const NodeSet& input, const Step& step, NodeSet& output);
  // A predicate `@name = 'text'`, which reads no position: tested on each node as an axis
  // offers it, in the same pass, rather than over the collected nodes afterwards (a second pass
  // over a large node-set reads every node from memory again).
  struct AttributeEquals {
    const std::string* name = nullptr;  // null: no such test
    const std::string* literal = nullptr;
  };
  bool CollectAxis(NodeRef from, Axis axis, const NodeTest& test, size_t limit, const AttributeEquals& also,
                   std::vector<NodeRef>& out);
  bool FilterByPredicate(std::vector<NodeRef>& nodes, const Expr& predicate);
  // The predicate as an AttributeEquals test; false when `predicate` has another shape.
  static bool IsAttributeEqualsLiteral(const Expr& predicate, AttributeEquals& test);
  // Whether `node` is an element with an attribute named as `test` says, of its value.
  static bool Passes(NodeRef node, const AttributeEquals& test);

  void SortDocumentOrder(std::vector<NodeRef>& nodes);
  uint64_t OrderKey(NodeRef node);

  bool Compare(Op op, const Value& left, const Value& right, bool& result);

  bool Spend(uint64_t visits) {
    visits_ += visits;
    if (visits_ <= limits_.maxVisits) return true;
    return Fail(Status::TooCostly, "the expression visits more than " + std::to_string(limits_.maxVisits) +
                                       " nodes; it is too costly for this document", 0);
  }
  // Spends what a long walk has visited so far, so that it stops once over the limit.
  bool SpendNow(uint64_t& visited) {
    const uint64_t spent = visited;
    visited = 0;
    return Spend(spent);
  }
  bool Fail(Status status, std::string message, size_t column) {
    if (failure_.status == Status::Ok) {
      failure_.status = status;
      failure_.message = std::move(message);
      failure_.column = column;
    }
    return false;
  }

  NodeRef context_;
  Limits limits_;
  uint64_t visits_ = 0;
  Outcome failure_;
  std::unordered_map<const void*, uint32_t> order_;  // node -> its number in document order
  bool orderBuilt_ = false;
};

}  // namespace Quillet::XPath::detail
