// Splits an expression into tokens, with the rules of the language that tell an operator name
// from an element name and `*` the operator from `*` the name test.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Quillet::XPath::detail {

enum class TokenKind {
  End,
  Slash, DoubleSlash, LeftBracket, RightBracket, LeftParen, RightParen, At, Comma, DoubleColon,
  Dot, DoubleDot, Pipe, Plus, Minus, Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual,
  Multiply, And, Or, Mod, Div,
  Star,          // the name test *
  Name,          // a name test: NCName, QName or NCName:* (text holds it as written)
  FunctionName,  // a name followed by '(' that is not a node type
  NodeType,      // comment, text, processing-instruction, node followed by '('
  AxisName,      // a name followed by '::'
  Variable,      // $name (text holds the name)
  Literal,       // text holds the content without quotes
  Number,        // text holds the digits
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  size_t column = 0;  // 1-based, in characters
};

struct LexResult {
  std::vector<Token> tokens;  // ends with an End token when `message` is empty
  std::string message;        // why the text cannot be split; empty on success
  size_t column = 0;          // where
};

LexResult Tokenize(std::string_view text);

}  // namespace Quillet::XPath::detail
