// Query: compiling and evaluating behind one face that throws nothing (xpath.h).
#include "xpath/evaluator.h"
#include "xpath/parser.h"
#include "xpath/xpath.h"

#include <new>

namespace Quillet::XPath {

namespace {

Outcome OutOfMemory() {
  Outcome outcome;
  outcome.status = Status::OutOfMemory;
  outcome.message = "out of memory";
  return outcome;
}

}  // namespace

// Compiles the text once. A parse failure leaves root_ null and stores a Malformed outcome with
// the parser's message and column. A std::bad_alloc resets root_ and stores OutOfMemory instead.
Query::Query(std::string_view text) {
  try {
    detail::ParseResult parsed = detail::ParseExpression(text);
    if (parsed.expr) {
      root_ = std::move(parsed.expr);
      return;
    }
    error_.status = Status::Malformed;
    error_.message = std::move(parsed.message);
    error_.column = parsed.column;
  } catch (const std::bad_alloc&) {
    root_.reset();
    error_ = OutOfMemory();
  }
}

Query::~Query() = default;
Query::Query(Query&&) noexcept = default;
Query& Query::operator=(Query&&) noexcept = default;

Outcome Query::Evaluate(NodeRef context, const Limits& limits) const {
  // Without a compiled tree, every evaluation answers the stored compile error.
  if (!root_) return error_;
  // A null context node fails before any evaluator is built.
  if (!context.node) {
    Outcome outcome;
    outcome.status = Status::Failed;
    outcome.message = "there is no context node";
    return outcome;
  }
  try {
    detail::Evaluator evaluator(context, limits);
    return evaluator.Run(*root_);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

// Compiles the text anew on every call.
Outcome Evaluate(std::string_view text, NodeRef context, const Limits& limits) {
  const Query query(text);
  return query.Evaluate(context, limits);
}

}  // namespace Quillet::XPath
