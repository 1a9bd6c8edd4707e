// Recursive descent over the tokens of lexer.h, one function per rule of the grammar. Only
// nesting constructs (parentheses, predicates, function arguments) recurse, each counted
// against kMaxNesting; operator chains and minus runs are loops.
#include "xpath/parser.h"

#include "xpath/lexer.h"
#include "xpath/xpath.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Quillet::XPath::detail {

// The axes that run from the context node towards earlier nodes in document order (ancestors,
// parent, preceding ones). In XPath a predicate on such a step counts positions starting from the
// nearest node.
bool IsReverseAxis(Axis axis) {
  return axis == Axis::Ancestor || axis == Axis::AncestorOrSelf || axis == Axis::Preceding ||
         axis == Axis::PrecedingSibling || axis == Axis::Parent;
}

namespace {

// The function library: each entry holds the name as written, the enum value, and the fewest and
// most arguments, where -1 means there is no upper bound (concat). FindFunction and InfoOf search
// this table, and ParsePrimary checks argument counts against it.
constexpr FunctionInfo kFunctions[] = {
    {"last", Function::Last, 0, 0},
    {"position", Function::Position, 0, 0},
    {"count", Function::Count, 1, 1},
    {"id", Function::Id, 1, 1},
    {"local-name", Function::LocalName, 0, 1},
    {"namespace-uri", Function::NamespaceUri, 0, 1},
    {"name", Function::Name, 0, 1},
    {"string", Function::String, 0, 1},
    {"concat", Function::Concat, 2, -1},
    {"starts-with", Function::StartsWith, 2, 2},
    {"contains", Function::Contains, 2, 2},
    {"substring-before", Function::SubstringBefore, 2, 2},
    {"substring-after", Function::SubstringAfter, 2, 2},
    {"substring", Function::Substring, 2, 3},
    {"string-length", Function::StringLength, 0, 1},
    {"normalize-space", Function::NormalizeSpace, 0, 1},
    {"translate", Function::Translate, 3, 3},
    {"boolean", Function::Boolean, 1, 1},
    {"not", Function::Not, 1, 1},
    {"true", Function::True, 0, 0},
    {"false", Function::False, 0, 0},
    {"lang", Function::Lang, 1, 1},
    {"number", Function::Number, 0, 1},
    {"sum", Function::Sum, 1, 1},
    {"floor", Function::Floor, 1, 1},
    {"ceiling", Function::Ceiling, 1, 1},
    {"round", Function::Round, 1, 1},
};

struct AxisName {
  const char* name;
  Axis axis;
};
// Matched against the exact text of an AxisName token in ParseStep; a text with no match here is
// an "unknown axis" error.
constexpr AxisName kAxes[] = {
    {"ancestor", Axis::Ancestor},
    {"ancestor-or-self", Axis::AncestorOrSelf},
    {"attribute", Axis::Attribute},
    {"child", Axis::Child},
    {"descendant", Axis::Descendant},
    {"descendant-or-self", Axis::DescendantOrSelf},
    {"following", Axis::Following},
    {"following-sibling", Axis::FollowingSibling},
    {"namespace", Axis::Namespace},
    {"parent", Axis::Parent},
    {"preceding", Axis::Preceding},
    {"preceding-sibling", Axis::PrecedingSibling},
    {"self", Axis::Self},
};

// The type an expression may answer, as far as the text tells; Unknown when it depends on the
// document or the context.
enum class StaticType { NodeSet, String, Number, Boolean, Unknown };

// Infers a type from the tree's shape alone. A chain's type follows its first operator, which is
// enough because ParseChain puts one precedence level in each chain: "a + b - c" has ops Add and
// Subtract and is Number, while "a = b" or "a and b" falls to Boolean.
StaticType TypeOf(const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::Literal: return StaticType::String;
    case ExprKind::Number: return StaticType::Number;
    case ExprKind::Negate: return StaticType::Number;
    case ExprKind::Chain:
      switch (expr.ops.front()) {
        case Op::Add: case Op::Subtract: case Op::Multiply: case Op::Divide: case Op::Modulo: return StaticType::Number;
        case Op::Union: return StaticType::NodeSet;
        default: return StaticType::Boolean;
      }
    case ExprKind::Path:
      // A filter path with neither predicates nor steps only wraps its primary, so it answers what
      // the primary answers; any other path is a node-set.
      if (expr.start == PathStart::Filter && expr.steps.empty() && expr.filterPredicates.empty()) return TypeOf(*expr.filter);
      return StaticType::NodeSet;
    case ExprKind::Call:
      switch (expr.function) {
        case Function::Last: case Function::Position: case Function::Count: case Function::StringLength:
        case Function::Number: case Function::Sum: case Function::Floor: case Function::Ceiling: case Function::Round:
          return StaticType::Number;
        case Function::Id: return StaticType::NodeSet;
        case Function::Boolean: case Function::Not: case Function::True: case Function::False: case Function::StartsWith:
        case Function::Contains: case Function::Lang:
          return StaticType::Boolean;
        // Every function not listed above, such as concat, substring or local-name, answers a
        // string.
        default: return StaticType::String;
      }
  }
  // Reached only for an expression kind that the switch does not list.
  return StaticType::Unknown;
}

// Whether `expr`, evaluated as a predicate, reads the context position or size: it calls
// position() or last() in its own context, or it may answer a number (a number predicate
// compares with the position).
bool CallsPositionOrLast(const Expr& expr) {
  if (expr.kind == ExprKind::Call && (expr.function == Function::Position || expr.function == Function::Last)) return true;
  if (expr.kind == ExprKind::Path) {
    // Predicates and steps have contexts of their own; only the filter's primary shares ours.
    return expr.filter && CallsPositionOrLast(*expr.filter);
  }
  // A chain's operands, a Negate's operand and a call's arguments are evaluated in the caller's
  // context, so a position() or last() anywhere among them counts: "string(position())" yields
  // true.
  for (const auto& operand : expr.operands)
    if (CallsPositionOrLast(*operand)) return true;
  return false;
}
// A predicate needs positions when it may answer a number, when its type is unknown, or when it
// calls position() or last(). "[2]" and "[last()]" are Number, so the answer is true; "[@id =
// 'x']" is a Boolean chain with no such call, so the answer is false.
bool DependsOnPosition(const Expr& predicate) {
  const StaticType type = TypeOf(predicate);
  return type == StaticType::Number || type == StaticType::Unknown || CallsPositionOrLast(predicate);
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // Parses the whole token list as one Or expression. Tokens left over make the parse fail: a
  // stray ')' or ']', as in "a)", is reported as lacking its opening bracket, and any other token
  // as coming after the end. On failure the result carries a null expr plus the first message and
  // column that Fail recorded.
  ParseResult Run() {
    ParseResult result;
    std::unique_ptr<Expr> expr = ParseOr();
    if (expr && Peek().kind != TokenKind::End) {
      if (Peek().kind == TokenKind::RightParen || Peek().kind == TokenKind::RightBracket)
        Fail("unexpected " + Describe(Peek()) + " without its opening bracket", Peek().column);
      else
        Fail("unexpected " + Describe(Peek()) + " after the end of the expression", Peek().column);
      expr.reset();
    }
    if (!expr) {
      result.message = message_;
      result.column = column_;
      return result;
    }
    result.expr = std::move(expr);
    return result;
  }

 private:
  // Lookahead past the end is clamped to the last token, so reading ahead never indexes out of
  // range and keeps seeing the final token.
  const Token& Peek(size_t ahead = 0) const {
    const size_t index = position_ + ahead;
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }
  // Never advances past the last token: a Take at the end returns the last token again and leaves
  // position_ unchanged.
  const Token& Take() {
    const Token& token = tokens_[position_];
    if (position_ + 1 < tokens_.size()) ++position_;
    return token;
  }
  bool Accept(TokenKind kind) {
    if (Peek().kind != kind) return false;
    Take();
    return true;
  }

  // Only the first failure is recorded, so the message and column describe the earliest error
  // reported. Fail returns nullptr, so a parse function can write "return Fail(...)".
  std::nullptr_t Fail(const std::string& message, size_t column) {
    if (message_.empty()) {
      message_ = message;
      column_ = column;
    }
    return nullptr;
  }

  // Names a token for error messages; Multiply and Star both print as '*'. The final return covers
  // any kind the switch does not list.
  static std::string Describe(const Token& token) {
    switch (token.kind) {
      case TokenKind::End: return "the end of the expression";
      case TokenKind::Literal: return "the literal '" + token.text + "'";
      case TokenKind::Number: return "the number " + token.text;
      case TokenKind::Name: case TokenKind::FunctionName: case TokenKind::NodeType: case TokenKind::AxisName:
        return "'" + token.text + "'";
      case TokenKind::Variable: return "'$" + token.text + "'";
      case TokenKind::Slash: return "'/'";
      case TokenKind::DoubleSlash: return "'//'";
      case TokenKind::LeftBracket: return "'['";
      case TokenKind::RightBracket: return "']'";
      case TokenKind::LeftParen: return "'('";
      case TokenKind::RightParen: return "')'";
      case TokenKind::At: return "'@'";
      case TokenKind::Comma: return "','";
      case TokenKind::DoubleColon: return "'::'";
      case TokenKind::Dot: return "'.'";
      case TokenKind::DoubleDot: return "'..'";
      case TokenKind::Pipe: return "'|'";
      case TokenKind::Plus: return "'+'";
      case TokenKind::Minus: return "'-'";
      case TokenKind::Equal: return "'='";
      case TokenKind::NotEqual: return "'!='";
      case TokenKind::Less: return "'<'";
      case TokenKind::LessOrEqual: return "'<='";
      case TokenKind::Greater: return "'>'";
      case TokenKind::GreaterOrEqual: return "'>='";
      case TokenKind::Multiply: case TokenKind::Star: return "'*'";
      case TokenKind::And: return "'and'";
      case TokenKind::Or: return "'or'";
      case TokenKind::Mod: return "'mod'";
      case TokenKind::Div: return "'div'";
    }
    return "a token";
  }

  // Nesting guard: one level per parenthesis, predicate, argument list or minus sign.
  bool Enter(size_t column) {
    // depth_ rises before the check, so the level that would exceed kMaxNesting is the one
    // reported, at its own token's column. Each successful Enter must be matched by a Leave.
    if (++depth_ > kMaxNesting) {
      Fail("the expression nests more than " + std::to_string(kMaxNesting) + " levels deep", column);
      return false;
    }
    return true;
  }
  void Leave() { --depth_; }

  using Operand = std::unique_ptr<Expr> (Parser::*)();

  // One precedence level: operands joined by any of the level's operators, left to right.
  std::unique_ptr<Expr> ParseChain(Operand operand, std::initializer_list<std::pair<TokenKind, Op>> operators) {
    // Parses one operand, then takes an operator of this level and parses another operand, for as
    // long as such operators follow. The Chain node is built only when the first operator appears,
    // so a lone operand comes back unwrapped. Example: "a + b - c" becomes one Chain with operands
    // a, b, c and ops Add, Subtract; its column is that of '+'.
    std::unique_ptr<Expr> first = (this->*operand)();
    if (!first) return nullptr;
    std::unique_ptr<Expr> chain;
    while (true) {
      const Token& token = Peek();
      const Op* found = nullptr;
      for (const auto& candidate : operators)
        if (candidate.first == token.kind) found = &candidate.second;
      if (!found) break;
      const Op op = *found;
      const size_t column = token.column;
      Take();
      std::unique_ptr<Expr> next = (this->*operand)();
      if (!next) return nullptr;
      if (!chain) {
        chain = std::make_unique<Expr>();
        chain->kind = ExprKind::Chain;
        chain->column = column;
        chain->operands.push_back(std::move(first));
      }
      chain->ops.push_back(op);
      chain->opColumns.push_back(column);
      chain->operands.push_back(std::move(next));
    }
    return chain ? std::move(chain) : std::move(first);
  }

  // The levels, from loosest to tightest: or, and, equality, relational, additive, multiplicative,
  // unary minus, union, path. Each level calls the next tighter one for its operands.
  std::unique_ptr<Expr> ParseOr() { return ParseChain(&Parser::ParseAnd, {{TokenKind::Or, Op::Or}}); }
  std::unique_ptr<Expr> ParseAnd() { return ParseChain(&Parser::ParseEquality, {{TokenKind::And, Op::And}}); }
  std::unique_ptr<Expr> ParseEquality() {
    return ParseChain(&Parser::ParseRelational, {{TokenKind::Equal, Op::Equal}, {TokenKind::NotEqual, Op::NotEqual}});
  }
  std::unique_ptr<Expr> ParseRelational() {
    return ParseChain(&Parser::ParseAdditive, {{TokenKind::Less, Op::Less},
                                               {TokenKind::LessOrEqual, Op::LessOrEqual},
                                               {TokenKind::Greater, Op::Greater},
                                               {TokenKind::GreaterOrEqual, Op::GreaterOrEqual}});
  }
  std::unique_ptr<Expr> ParseAdditive() {
    return ParseChain(&Parser::ParseMultiplicative, {{TokenKind::Plus, Op::Add}, {TokenKind::Minus, Op::Subtract}});
  }
  std::unique_ptr<Expr> ParseMultiplicative() {
    return ParseChain(&Parser::ParseUnary,
                      {{TokenKind::Multiply, Op::Multiply}, {TokenKind::Div, Op::Divide}, {TokenKind::Mod, Op::Modulo}});
  }

  // A run of minus signs is read in a loop, each sign taking one nesting level. The run gives a
  // single Negate node that records only whether the count is odd: "--x" has two signs and
  // oddSigns false, "---x" has three and true.
  std::unique_ptr<Expr> ParseUnary() {
    if (Peek().kind != TokenKind::Minus) return ParseUnion();
    const size_t column = Peek().column;
    size_t signs = 0;
    while (Peek().kind == TokenKind::Minus) {
      if (!Enter(Peek().column)) return nullptr;
      Take();
      ++signs;
    }
    std::unique_ptr<Expr> operand = ParseUnion();
    // The levels taken for the signs are released before the null check, so depth_ is restored
    // even when the operand fails.
    for (size_t i = 0; i < signs; ++i) Leave();
    if (!operand) return nullptr;
    auto negate = std::make_unique<Expr>();
    negate->kind = ExprKind::Negate;
    negate->column = column;
    negate->oddSigns = signs % 2 == 1;
    negate->operands.push_back(std::move(operand));
    return negate;
  }

  std::unique_ptr<Expr> ParseUnion() { return ParseChain(&Parser::ParsePath, {{TokenKind::Pipe, Op::Union}}); }

  // Tokens that can begin a location step: a name test, '*', a node type, an axis, '@', '.' or
  // '..'.
  static bool StartsStep(TokenKind kind) {
    return kind == TokenKind::Name || kind == TokenKind::Star || kind == TokenKind::NodeType ||
           kind == TokenKind::AxisName || kind == TokenKind::At || kind == TokenKind::Dot ||
           kind == TokenKind::DoubleDot;
  }
  // Tokens that can begin a filter expression: a variable, '(', a literal, a number or a function
  // name.
  static bool StartsFilter(TokenKind kind) {
    return kind == TokenKind::Variable || kind == TokenKind::LeftParen || kind == TokenKind::Literal ||
           kind == TokenKind::Number || kind == TokenKind::FunctionName;
  }

  // Chooses how a path starts from its first token: a primary expression, '/', '//', or a step
  // taken from the context node.
  std::unique_ptr<Expr> ParsePath() {
    auto path = std::make_unique<Expr>();
    path->kind = ExprKind::Path;
    path->column = Peek().column;
    const TokenKind kind = Peek().kind;
    if (StartsFilter(kind)) {
      std::unique_ptr<Expr> primary = ParsePrimary();
      if (!primary) return nullptr;
      // "count(x)" or "'a'" comes back as the primary itself; only text such as "(x)[1]" or
      // "id('a')/b" builds a Filter path.
      if (Peek().kind != TokenKind::LeftBracket && Peek().kind != TokenKind::Slash && Peek().kind != TokenKind::DoubleSlash)
        return primary;  // a primary expression alone is no path
      path->start = PathStart::Filter;
      path->filter = std::move(primary);
      while (Peek().kind == TokenKind::LeftBracket) {
        std::unique_ptr<Expr> predicate = ParsePredicate();
        if (!predicate) return nullptr;
        path->filterPredicates.push_back(std::move(predicate));
      }
      if (Peek().kind == TokenKind::Slash || Peek().kind == TokenKind::DoubleSlash) {
        if (!ParseRelativeSteps(*path, true)) return nullptr;
      }
      return path;
    }
    // A '/' that is not followed by a step start selects the root alone, as in "/" or "/ | x".
    if (kind == TokenKind::Slash) {
      path->start = PathStart::Root;
      Take();
      if (!StartsStep(Peek().kind)) return path;  // "/" alone: the root
      if (!ParseRelativeSteps(*path, false)) return nullptr;
      return path;
    }
    // The '//' is not taken here: ParseRelativeSteps reads it as its leading separator, so it is
    // expanded or merged like any later '//'.
    if (kind == TokenKind::DoubleSlash) {
      path->start = PathStart::Root;
      if (!ParseRelativeSteps(*path, true)) return nullptr;
      return path;
    }
    if (!StartsStep(kind)) {
      if (kind == TokenKind::End) return Fail("the expression ends where a value or a path was expected", Peek().column);
      return Fail("expected a value or a path, found " + Describe(Peek()), Peek().column);
    }
    path->start = PathStart::Context;
    if (!ParseRelativeSteps(*path, false)) return nullptr;
    return path;
  }

  // Steps joined by '/' or '//'. With `separatorFirst`, a separator comes before the first step.
  bool ParseRelativeSteps(Expr& path, bool separatorFirst) {
    // Each pass reads a separator, when one is needed, and then one step. After the first step a
    // separator is always required, and the loop ends with success at the first token that is
    // neither '/' nor '//'.
    bool needSeparator = separatorFirst;
    while (true) {
      bool descendants = false;
      if (needSeparator) {
        if (Peek().kind == TokenKind::DoubleSlash) {
          descendants = true;
        } else if (Peek().kind != TokenKind::Slash) {
          return true;
        }
        const size_t column = Peek().column;
        Take();
        if (!StartsStep(Peek().kind)) {
          Fail("expected a location step after '" + std::string(descendants ? "//" : "/") + "', found " + Describe(Peek()),
               Peek().kind == TokenKind::End ? column : Peek().column);
          return false;
        }
      }
      needSeparator = true;
      Step step;
      if (!ParseStep(step)) return false;
      if (descendants) {
        // '//' is /descendant-or-self::node()/. Followed by a child step whose predicates do
        // not read positions, the two steps select what one descendant step selects, in
        // document order, without the duplicates the two steps would make.
        bool merge = step.axis == Axis::Child;
        // "//a" becomes the single step descendant::a, but "//a[1]" stays as
        // descendant-or-self::node() followed by child::a[1]. The predicate [1] picks the first a
        // child of each parent, not the first a in the document.
        for (const auto& predicate : step.predicates)
          if (DependsOnPosition(*predicate)) merge = false;
        if (merge) {
          step.axis = Axis::Descendant;
        } else {
          Step any;
          any.axis = Axis::DescendantOrSelf;
          any.test.kind = TestKind::AnyNode;
          path.steps.push_back(std::move(any));
        }
      }
      path.steps.push_back(std::move(step));
    }
  }

  bool ParseStep(Step& step) {
    const Token& first = Peek();
    // '.' and '..' stand for self::node() and parent::node(). They return before the predicate
    // loop, so a '[' after them is left unread here.
    if (first.kind == TokenKind::Dot) {
      Take();
      step.axis = Axis::Self;
      step.test.kind = TestKind::AnyNode;
      return true;
    }
    if (first.kind == TokenKind::DoubleDot) {
      Take();
      step.axis = Axis::Parent;
      step.test.kind = TestKind::AnyNode;
      return true;
    }
    // With no axis given, a step selects children; '@' switches to the attribute axis.
    step.axis = Axis::Child;
    if (first.kind == TokenKind::At) {
      Take();
      step.axis = Axis::Attribute;
    } else if (first.kind == TokenKind::AxisName) {
      const Token& axisToken = Take();
      bool known = false;
      for (const AxisName& axis : kAxes) {
        if (axisToken.text == axis.name) {
          step.axis = axis.axis;
          known = true;
        }
      }
      if (!known) {
        Fail("unknown axis '" + axisToken.text + "'", axisToken.column);
        return false;
      }
      Take();  // '::', which the lexer made sure follows
    }
    const Token& test = Peek();
    switch (test.kind) {
      case TokenKind::Star:
        Take();
        step.test.kind = TestKind::AnyName;
        break;
      case TokenKind::Name:
        Take();
        // A name ending in ":*" matches any name with that prefix. The stored name keeps the colon
        // and drops only the star: "svg:*" stores "svg:".
        if (test.text.size() >= 2 && test.text.compare(test.text.size() - 2, 2, ":*") == 0) {
          step.test.kind = TestKind::AnyNameWithPrefix;
          step.test.name = test.text.substr(0, test.text.size() - 1);
        } else {
          step.test.kind = TestKind::Name;
          step.test.name = test.text;
        }
        break;
      case TokenKind::NodeType: {
        const Token& type = Take();
        Take();  // '(', which the lexer made sure follows
        // Any node type other than node, text or comment is taken as processing-instruction, the
        // only test that may carry a literal target.
        if (type.text == "node") step.test.kind = TestKind::AnyNode;
        else if (type.text == "text") step.test.kind = TestKind::Text;
        else if (type.text == "comment") step.test.kind = TestKind::Comment;
        else step.test.kind = TestKind::ProcessingInstruction;
        if (step.test.kind == TestKind::ProcessingInstruction && Peek().kind == TokenKind::Literal) {
          step.test.hasTarget = true;
          step.test.name = Take().text;
        }
        // For example, "text(1)" fails with "text() takes nothing between its parentheses; found
        // the number 1".
        if (!Accept(TokenKind::RightParen)) {
          Fail(type.text + "() takes " + (step.test.kind == TestKind::ProcessingInstruction ? "at most a literal" : "nothing") +
                   " between its parentheses; found " + Describe(Peek()),
               Peek().column);
          return false;
        }
        break;
      }
      default:
        Fail("expected a node test after " + Describe(first) + ", found " + Describe(test), test.column);
        return false;
    }
    while (Peek().kind == TokenKind::LeftBracket) {
      std::unique_ptr<Expr> predicate = ParsePredicate();
      if (!predicate) return false;
      step.predicates.push_back(std::move(predicate));
    }
    // Exactly one predicate that is a number literal is recorded in constantPosition when it is a
    // positive whole number below 9e15, which a double holds exactly. "a[3]" sets 3, while "a[0]",
    // "a[2.5]" or "a[1][2]" leave it unset.
    if (step.predicates.size() == 1 && step.predicates[0]->kind == ExprKind::Number) {
      const double k = step.predicates[0]->number;
      if (k >= 1 && k < 9e15 && std::floor(k) == k) step.constantPosition = static_cast<int64_t>(k);
    }
    return true;
  }

  std::unique_ptr<Expr> ParsePredicate() {
    // The caller has seen '[', so Take consumes it; its column names the opening bracket in the
    // error if ']' is missing.
    const Token& open = Take();  // '['
    if (!Enter(open.column)) return nullptr;
    std::unique_ptr<Expr> expr = ParseOr();
    Leave();
    if (!expr) return nullptr;
    if (!Accept(TokenKind::RightBracket))
      return Fail("expected ']' to close the predicate opened at column " + std::to_string(open.column) + ", found " +
                      Describe(Peek()),
                  Peek().column);
    return expr;
  }

  std::unique_ptr<Expr> ParsePrimary() {
    // The token is consumed before its kind is examined, so every error below reports that token's
    // own column.
    const Token& token = Take();
    auto expr = std::make_unique<Expr>();
    expr->column = token.column;
    switch (token.kind) {
      case TokenKind::Literal:
        expr->kind = ExprKind::Literal;
        expr->literal = token.text;
        return expr;
      case TokenKind::Number:
        expr->kind = ExprKind::Number;
        expr->number = ParseNumber(token.text);
        return expr;
      case TokenKind::Variable:
        // No variables are defined, so every variable reference fails here.
        return Fail("unknown variable '$" + token.text + "': no variables are defined", token.column);
      case TokenKind::LeftParen: {
        if (!Enter(token.column)) return nullptr;
        std::unique_ptr<Expr> inner = ParseOr();
        Leave();
        if (!inner) return nullptr;
        if (!Accept(TokenKind::RightParen))
          return Fail("expected ')' to close the parenthesis opened at column " + std::to_string(token.column) +
                          ", found " + Describe(Peek()),
                      Peek().column);
        // A parenthesized expression returns its inner tree with no wrapper node, so "(a)" parses
        // to the same tree as "a".
        return inner;
      }
      case TokenKind::FunctionName: {
        const FunctionInfo* info = FindFunction(token.text);
        if (!info) return Fail("unknown function '" + token.text + "'", token.column);
        expr->kind = ExprKind::Call;
        expr->function = info->function;
        const Token& open = Take();  // '('
        if (!Enter(open.column)) return nullptr;
        // "f()" has no arguments; otherwise each argument is read as an Or expression, and reading
        // stops when no comma follows.
        if (Peek().kind != TokenKind::RightParen) {
          while (true) {
            std::unique_ptr<Expr> argument = ParseOr();
            if (!argument) return nullptr;
            expr->operands.push_back(std::move(argument));
            if (!Accept(TokenKind::Comma)) break;
          }
        }
        Leave();
        if (!Accept(TokenKind::RightParen))
          return Fail("expected ',' or ')' in the arguments of " + token.text + "(), found " + Describe(Peek()),
                      Peek().column);
        const int count = static_cast<int>(expr->operands.size());
        // The count is checked only after the closing parenthesis. For example, substring with one
        // argument gives "substring() takes 2 to 3 arguments, not 1", concat with one gives "at
        // least 2 arguments", and count() gives "1 argument".
        if (count < info->minArguments || (info->maxArguments >= 0 && count > info->maxArguments)) {
          std::string wanted;
          if (info->maxArguments < 0) wanted = "at least " + std::to_string(info->minArguments) + " arguments";
          else if (info->minArguments == info->maxArguments)
            wanted = std::to_string(info->minArguments) + (info->minArguments == 1 ? " argument" : " arguments");
          else
            wanted = std::to_string(info->minArguments) + " to " + std::to_string(info->maxArguments) + " arguments";
          return Fail(token.text + "() takes " + wanted + ", not " + std::to_string(count), token.column);
        }
        return expr;
      }
      default:
        return Fail("expected a value, found " + Describe(token), token.column);
    }
  }

  std::vector<Token> tokens_;
  // Index of the next token to read; Take never moves it past the last token.
  size_t position_ = 0;
  // Current nesting level, raised by Enter and lowered by Leave.
  int depth_ = 0;
  // The first failure's message and column; an empty message means that nothing has failed yet.
  std::string message_;
  size_t column_ = 0;
};

}  // namespace

// Linear search by exact name; returns null for a name that is not in kFunctions.
const FunctionInfo* FindFunction(std::string_view name) {
  for (const FunctionInfo& info : kFunctions)
    if (name == info.name) return &info;
  return nullptr;
}

const FunctionInfo& InfoOf(Function function) {
  for (const FunctionInfo& info : kFunctions)
    if (info.function == function) return info;
  // A value that is not in the table falls back to the first entry.
  return kFunctions[0];
}

ParseResult ParseExpression(std::string_view text) {
  // A lexing error returns at once, with the lexer's message and column, before any parsing
  // happens.
  LexResult lexed = Tokenize(text);
  if (!lexed.message.empty()) {
    ParseResult result;
    result.message = std::move(lexed.message);
    result.column = lexed.column;
    return result;
  }
  return Parser(std::move(lexed.tokens)).Run();
}

}  // namespace Quillet::XPath::detail
