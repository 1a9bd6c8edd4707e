// Turns an expression's text into its compiled tree (ast.h), or a message and a column.
#pragma once

#include "xpath/ast.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace Quillet::XPath::detail {

struct ParseResult {
  std::unique_ptr<Expr> expr;  // null when the text is not an expression
  std::string message;         // why not
  size_t column = 0;           // where (1-based, in characters)
};

// Parses `text`. Nests at most kMaxNesting levels (xpath.h); deeper is an error at the token
// that goes too deep. May throw std::bad_alloc (Query catches it).
ParseResult ParseExpression(std::string_view text);

// What a call of `function` answers: ValueType as an int, for the static checks of the parser.
struct FunctionInfo {
  const char* name;
  Function function;
  int minArguments;
  int maxArguments;  // -1: no limit
};
const FunctionInfo* FindFunction(std::string_view name);
const FunctionInfo& InfoOf(Function function);

}  // namespace Quillet::XPath::detail
