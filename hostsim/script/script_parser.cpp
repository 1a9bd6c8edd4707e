// Recursive-descent parser over the token list of hostsim/script/script_lexer.h.
#include "hostsim/script/script_parser.h"

#include "hostsim/script/editor_syntax.h"
#include "hostsim/script/script_lexer.h"

#include <utility>

namespace HostSim {

// Maps a statement kind to the keyword used in parser messages. Both expect kinds give "expect"
// and both wait kinds give "wait". Every editor keyword shares one generic phrase. The "?" after
// the switch covers a value outside the enumerators.
const char* StatementKeyword(StatementKind kind) {
  switch (kind) {
    case StatementKind::Property:
      return "property";
    case StatementKind::Create:
      return "create";
    case StatementKind::Destroy:
      return "destroy";
    case StatementKind::Do:
      return "do";
    case StatementKind::Print:
      return "print";
    case StatementKind::Check:
      return "check";
    case StatementKind::ExpectCompare:
    case StatementKind::ExpectCondition:
      return "expect";
    case StatementKind::Frame:
      return "frame";
    case StatementKind::On:
      return "on";
    case StatementKind::If:
      return "if";
    case StatementKind::Write:
      return "write";
    case StatementKind::Dump:
      return "dump";
    case StatementKind::Cat:
      return "cat";
    case StatementKind::Icon:
      return "icon";
    case StatementKind::Display:
      return "display";
    case StatementKind::Wait:
    case StatementKind::WaitForLog:
      return "wait";
    case StatementKind::Editor:
      return "editor statement";
  }
  return "?";
}

namespace {

// Walks the token vector with one cursor. Statements nest through recursion, so a block's body is
// parsed by ParseStatement calling itself with depth + 1. Every failure goes through Fail, so only
// the first error's line and message survive.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // Parses top-level statements until EndOfFile. Each one is parsed at depth 0 and outside any
  // `on` block. A stray `end` here has no block to close, because every block's own loop consumes
  // its matching `end`.
  bool Run(Script& script) {
    while (Peek().kind != TokenKind::EndOfFile) {
      if (Peek().kind == TokenKind::Word && Peek().text == "end")
        return Fail(Peek().line, "'end' without an open block");
      Statement statement;
      if (!ParseStatement(statement, /*depth=*/0, /*insideOn=*/false)) return false;
      script.statements.push_back(std::move(statement));
    }
    return true;
  }

  // Set only by Fail, and only on the first failure.
  int errorLine = 0;
  std::string error;

 private:
  // Reading past the end yields the last token. The lexer ends the list with EndOfFile, so
  // look-ahead never runs off the vector.
  const Token& Peek(size_t ahead = 0) const {
    const size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  // Never moves past the last token, so repeated Take at the end keeps returning EndOfFile. The
  // returned reference stays valid because tokens_ is never modified after construction.
  const Token& Take() {
    const Token& t = Peek();
    if (pos_ < tokens_.size() - 1) ++pos_;
    return t;
  }
  // Always answers false, so callers can write `return Fail(...)`. A later, cascading error cannot
  // overwrite the first message.
  bool Fail(int line, std::string message) {
    if (error.empty()) {
      errorLine = line;
      error = std::move(message);
    }
    return false;
  }
  bool AtLineEnd() const { return Peek().kind == TokenKind::EndOfLine || Peek().kind == TokenKind::EndOfFile; }
  // Consumes the EndOfLine, or stays on EndOfFile. Any other token is reported as surplus, e.g.
  // the `3` in `create 3`.
  bool ExpectLineEnd() {
    if (!AtLineEnd()) return Fail(Peek().line, "unexpected " + DescribeToken(Peek()));
    Take();
    return true;
  }
  // Scans the current line without consuming anything, to tell `expect a() == 3` apart from
  // `expect "Ready"`. A `==` written inside a string is a String token, so it does not count.
  bool LineHasComparison() const {
    for (size_t i = pos_; i < tokens_.size(); ++i) {
      const TokenKind k = tokens_[i].kind;
      if (k == TokenKind::EndOfLine || k == TokenKind::EndOfFile) break;
      if (k == TokenKind::Equal || k == TokenKind::NotEqual) return true;
    }
    return false;
  }

  // Dispatches on the first word. depth counts enclosing blocks, and insideOn is true anywhere
  // under an `on` block, including inside a nested `if`. Each branch fills s and consumes the
  // statement's line end, or for blocks the line end after `end`.
  bool ParseStatement(Statement& s, int depth, bool insideOn) {
    const Token& first = Take();
    s.line = first.line;
    if (first.kind != TokenKind::Word)
      return Fail(first.line, "a statement must start with a keyword, not " + DescribeToken(first));
    const std::string& k = first.text;
    if (k == "property") {
      s.kind = StatementKind::Property;
      if (insideOn) return Fail(s.line, "'property' cannot be used inside an 'on' block");
      // The title is stored as a Text expression in values[0] and the literal value in values[1].
      // The runner relies on this layout.
      if (Peek().kind != TokenKind::String)
        return Fail(Peek().line, "'property' needs the property's title in double quotes");
      Expr title;
      title.kind = Expr::Kind::Text;
      title.text = Take().text;
      Expr value;
      if (!ParseValue(value, 0)) return false;
      // A call would need the object, and properties must be set before it exists.
      if (value.kind == Expr::Kind::Call) return Fail(s.line, "a property value must be a literal, not a call");
      s.values.push_back(std::move(title));
      s.values.push_back(std::move(value));
      return ExpectLineEnd();
    }
    if (k == "create" || k == "destroy") {
      s.kind = k == "create" ? StatementKind::Create : StatementKind::Destroy;
      if (insideOn) return Fail(s.line, "'" + k + "' cannot be used inside an 'on' block");
      return ExpectLineEnd();
    }
    if (k == "do") {
      s.kind = StatementKind::Do;
      return ParseEntry(s) && ParseValuesToLineEnd(s.values);
    }
    if (k == "print") {
      s.kind = StatementKind::Print;
      return ParseValuesToLineEnd(s.values);
    }
    if (k == "check") {
      s.kind = StatementKind::Check;
      s.negate = TakeNot();
      return ParseEntry(s) && ParseValuesToLineEnd(s.values);
    }
    if (k == "expect") {
      // The comparison form is chosen only if `==` or `!=` appears on the line. Otherwise the rest
      // is an optional `not`, an entry and its arguments.
      if (LineHasComparison()) {
        s.kind = StatementKind::ExpectCompare;
        Expr left, right;
        if (!ParseValue(left, 0)) return false;
        const Token& op = Take();
        if (op.kind != TokenKind::Equal && op.kind != TokenKind::NotEqual)
          return Fail(op.line, "expected '==' or '!=', found " + DescribeToken(op));
        s.notEqual = op.kind == TokenKind::NotEqual;
        if (!ParseValue(right, 0)) return false;
        s.values.push_back(std::move(left));
        s.values.push_back(std::move(right));
        return ExpectLineEnd();
      }
      s.kind = StatementKind::ExpectCondition;
      s.negate = TakeNot();
      return ParseEntry(s) && ParseValuesToLineEnd(s.values);
    }
    if (k == "frame") {
      s.kind = StatementKind::Frame;
      if (insideOn) return Fail(s.line, "'frame' cannot be used inside an 'on' block");
      // A bare `frame` means one frame. The lexer supplies Integer tokens, and a negative one is
      // rejected here.
      s.count = 1;
      if (Peek().kind == TokenKind::Integer) {
        s.count = Take().integer;
        if (s.count < 0) return Fail(s.line, "the number of frames cannot be negative");
      }
      return ExpectLineEnd();
    }
    if (k == "on" || k == "if") {
      s.kind = k == "on" ? StatementKind::On : StatementKind::If;
      // `on` is allowed only at depth 0. Both `on` and `if` count toward kMaxNesting, which bounds
      // the recursion.
      if (s.kind == StatementKind::On && depth > 0) return Fail(s.line, "'on' blocks must be at the top level");
      if (depth >= kMaxNesting) return Fail(s.line, "blocks are nested too deeply");
      if (s.kind == StatementKind::If) s.negate = TakeNot();
      if (!ParseEntry(s) || !ParseValuesToLineEnd(s.values)) return false;
      // Once inside an `on`, every nested body stays inside it, so `property` is rejected even in
      // an `if` within an `on`.
      const bool bodyInsideOn = insideOn || s.kind == StatementKind::On;
      for (;;) {
        // The error carries the block's opening line, not the end of the file.
        if (Peek().kind == TokenKind::EndOfFile) return Fail(s.line, "'" + k + "' block is not closed with 'end'");
        if (Peek().kind == TokenKind::Word && Peek().text == "end") {
          Take();
          return ExpectLineEnd();
        }
        Statement inner;
        if (!ParseStatement(inner, depth + 1, bodyInsideOn)) return false;
        s.body.push_back(std::move(inner));
      }
    }
    if (k == "write") {
      s.kind = StatementKind::Write;
      Expr path, text;
      if (!ParseValue(path, 0) || !ParseValue(text, 0)) return false;
      s.values.push_back(std::move(path));
      s.values.push_back(std::move(text));
      return ExpectLineEnd();
    }
    if (k == "dump" || k == "cat") {
      s.kind = k == "dump" ? StatementKind::Dump : StatementKind::Cat;
      Expr path;
      if (!ParseValue(path, 0)) return false;
      s.values.push_back(std::move(path));
      return ExpectLineEnd();
    }
    if (k == "icon") {
      s.kind = StatementKind::Icon;
      Expr path;
      if (!ParseValue(path, 0)) return false;
      s.values.push_back(std::move(path));
      return ExpectLineEnd();
    }
    if (k == "display") {
      s.kind = StatementKind::Display;
      // Exactly four integer operands are required in this order. values[0] and values[1] are
      // checked as width and height. x and y, in values[2] and values[3], may be any integer.
      static const char* const kNumbers[] = {"width", "height", "x", "y"};
      for (const char* what : kNumbers) {
        const Token& t = Take();
        if (t.kind != TokenKind::Integer)
          return Fail(t.line,
                      std::string("'display' needs the frame's ") + what + " as an integer, found " + DescribeToken(t));
        Expr number;
        number.integer = t.integer;
        s.values.push_back(std::move(number));
      }
      if (s.values[0].integer <= 0 || s.values[1].integer <= 0 || s.values[0].integer > kMaxFrameSide ||
          s.values[1].integer > kMaxFrameSide)
        return Fail(s.line, "the frame of 'display' must be 1 to " + std::to_string(kMaxFrameSide) + " pixels a side");
      // With no path the statement has four values, and with a path it has five. The runner tells
      // the two apart by that count.
      if (AtLineEnd()) return ExpectLineEnd();  // drawn, not written
      Expr path;
      if (!ParseValue(path, 0)) return false;
      s.values.push_back(std::move(path));
      return ExpectLineEnd();
    }
    if (k == "wait") {
      s.kind = StatementKind::Wait;
      // Shape: `wait for log "TEXT" MS`. An empty TEXT is rejected. Both forms then share the
      // millisecond operand parsed below.
      if (Peek().kind == TokenKind::Word && Peek().text == "for") {
        // wait for log "TEXT" MS: until the library writes a log line that contains TEXT.
        Take();
        const Token& log = Take();
        const Token& text = Take();
        if (log.kind != TokenKind::Word || log.text != "log" || text.kind != TokenKind::String || text.text.empty())
          return Fail(s.line, "'wait for' needs log \"TEXT\" and milliseconds");
        s.kind = StatementKind::WaitForLog;
        // For WaitForLog, keyword holds the text to wait for rather than a keyword.
        s.keyword = text.text;
      }
      // The range 0..kMaxWaitMs is checked here, so the runner can sleep for count without
      // checking it again.
      const Token& t = Take();
      if (t.kind != TokenKind::Integer || t.integer < 0 || t.integer > kMaxWaitMs)
        return Fail(t.line, "'wait' needs milliseconds from 0 to " + std::to_string(kMaxWaitMs));
      s.count = t.integer;
      return ExpectLineEnd();
    }
    if (IsEditorKeyword(k)) {
      s.kind = StatementKind::Editor;
      s.keyword = k;
      if (insideOn) return Fail(s.line, "'" + k + "' cannot be used inside an 'on' block");
      // Tokens are collected up to the line end without looking at their meaning. An Integer token
      // keeps the argument's default kind. CheckEditorArguments then judges the list for this
      // keyword.
      while (!AtLineEnd()) {
        const Token& t = Take();
        EditorArgument a;
        switch (t.kind) {
          case TokenKind::Integer:
            a.integer = t.integer;
            break;
          case TokenKind::Float:
            a.kind = EditorArgument::Kind::Float;
            a.real = t.real;
            break;
          case TokenKind::String:
            a.kind = EditorArgument::Kind::Text;
            a.text = t.text;
            break;
          case TokenKind::Word:
            a.kind = EditorArgument::Kind::Word;
            a.text = t.text;
            break;
          case TokenKind::EntryNumber:
            a.kind = EditorArgument::Kind::Number;
            a.integer = t.number;
            break;
          default:
            return Fail(t.line, "unexpected " + DescribeToken(t));
        }
        s.arguments.push_back(std::move(a));
      }
      // Consumes the EndOfLine or EndOfFile that stopped the loop.
      Take();
      std::string problem;
      if (!CheckEditorArguments(s.keyword, s.arguments, problem)) return Fail(s.line, problem);
      return true;
    }
    return Fail(s.line, "unknown statement '" + k + "'");
  }

  bool TakeNot() {
    if (Peek().kind == TokenKind::Word && Peek().text == "not") {
      Take();
      return true;
    }
    return false;
  }

  // An action or condition: its menu text in double quotes, or #N.
  bool ParseEntry(Statement& s) {
    // A String names the entry by its menu text, and `#N` sets byNumber with N. Names are resolved
    // to numbers later, outside the parser.
    const Token& t = Take();
    if (t.kind == TokenKind::String) {
      s.entry.name = t.text;
      return true;
    }
    if (t.kind == TokenKind::EntryNumber) {
      s.entry.byNumber = true;
      s.entry.number = t.number;
      return true;
    }
    return Fail(t.line, "'" + std::string(StatementKeyword(s.kind)) +
                            "' needs an action or condition name in double quotes or #N, found " + DescribeToken(t));
  }

  // Zero values are allowed. Consumes the line end.
  bool ParseValuesToLineEnd(std::vector<Expr>& values) {
    while (!AtLineEnd()) {
      Expr value;
      if (!ParseValue(value, 0)) return false;
      values.push_back(std::move(value));
    }
    Take();
    return true;
  }

  // A literal is returned at once. A word or `#N` must be followed by `(` and is parsed as a call,
  // e.g. `sum(1, #3(2))`, where each argument is parsed at depth + 1. depth bounds call nesting at
  // kMaxNesting.
  bool ParseValue(Expr& e, int depth) {
    const Token& t = Take();
    switch (t.kind) {
      case TokenKind::Integer:
        e.kind = Expr::Kind::Integer;
        e.integer = t.integer;
        return true;
      case TokenKind::Float:
        e.kind = Expr::Kind::Float;
        e.real = t.real;
        return true;
      case TokenKind::String:
        e.kind = Expr::Kind::Text;
        e.text = t.text;
        return true;
      case TokenKind::Word:
      case TokenKind::EntryNumber:
        break;
      default:
        return Fail(t.line, "expected a value, found " + DescribeToken(t));
    }
    e.kind = Expr::Kind::Call;
    if (t.kind == TokenKind::Word) {
      e.callee.name = t.text;
    } else {
      e.callee.byNumber = true;
      e.callee.number = t.number;
    }
    if (Peek().kind != TokenKind::LeftParen)
      return Fail(t.line, "expected '(' after " + DescribeToken(t) + " (an expression call)");
    if (depth >= kMaxNesting) return Fail(t.line, "calls are nested too deeply");
    Take();
    // An empty argument list, as in `count()`, is valid.
    if (Peek().kind == TokenKind::RightParen) {
      Take();
      return true;
    }
    for (;;) {
      Expr arg;
      if (!ParseValue(arg, depth + 1)) return false;
      e.args.push_back(std::move(arg));
      const Token& sep = Take();
      if (sep.kind == TokenKind::RightParen) return true;
      if (sep.kind != TokenKind::Comma)
        return Fail(sep.line, "expected ',' or ')' in a call, found " + DescribeToken(sep));
    }
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
};

}  // namespace

// Lex errors are copied through unchanged. On a parse error the statements are cleared, so callers
// never see a partial script, while path is always set.
ParseResult ParseScript(const std::string& source, const std::string& path) {
  ParseResult result;
  result.script.path = path;
  LexResult lexed = Tokenize(source);
  if (!lexed.ok) {
    result.errorLine = lexed.errorLine;
    result.error = lexed.error;
    return result;
  }
  Parser parser(std::move(lexed.tokens));
  if (!parser.Run(result.script)) {
    result.errorLine = parser.errorLine;
    result.error = parser.error;
    result.script.statements.clear();
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace HostSim
