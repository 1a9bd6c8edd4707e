// Splits an expression into tokens (see lexer.h).
#include "xpath/lexer.h"

namespace Quillet::XPath::detail {

namespace {

bool IsSpace(char c) {
  // The four XML whitespace bytes; only these separate tokens.
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Every byte of a multi-byte UTF-8 character may stand in a name: the language allows most
// characters beyond ASCII there, and a name is only ever compared byte for byte.
bool IsNameStart(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}
bool IsNameChar(char c) {
  // Digits, '.' and '-' may continue a name but not start one, so '.5' lexes as a number and '-x'
  // as a minus and a name.
  return IsNameStart(c) || IsDigit(c) || c == '.' || c == '-';
}

// These are the tokens after which the next `*` or name is an operand again; Next adds @ :: ( [
// and ',' to them.
bool IsOperator(TokenKind kind) {
  switch (kind) {
    case TokenKind::And: case TokenKind::Or: case TokenKind::Mod: case TokenKind::Div:
    case TokenKind::Multiply: case TokenKind::Slash: case TokenKind::DoubleSlash: case TokenKind::Pipe:
    case TokenKind::Plus: case TokenKind::Minus: case TokenKind::Equal: case TokenKind::NotEqual:
    case TokenKind::Less: case TokenKind::LessOrEqual: case TokenKind::Greater: case TokenKind::GreaterOrEqual:
      return true;
    default:
      return false;
  }
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // On failure, the tokens so far stay in the result with `message` set and no End token; on
  // success the End token takes the column just past the text.
  LexResult Run() {
    LexResult result;
    while (true) {
      while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
      Token token;
      // The column is taken before Next moves `pos_`, so it is that of the token's first
      // character.
      token.column = ColumnAt(pos_);
      if (pos_ >= text_.size()) {
        token.kind = TokenKind::End;
        result.tokens.push_back(std::move(token));
        return result;
      }
      if (!Next(result.tokens, token, result)) return result;
      result.tokens.push_back(std::move(token));
    }
  }

 private:
  // Column of byte `offset`; offsets are asked in increasing order, so counting goes on from
  // the last answer and a long expression costs one pass.
  size_t ColumnAt(size_t offset) {
    // Only bytes that are not UTF-8 continuation bytes advance the column, so a multi-byte
    // character counts once. E.g. in 'é=1', offset 2 (the '=') is column 2. Callers must pass
    // offsets that never decrease.
    for (; countedTo_ < offset && countedTo_ < text_.size(); ++countedTo_)
      if ((static_cast<unsigned char>(text_[countedTo_]) & 0xC0) != 0x80) ++column_;
    return column_;
  }

  // Past the end it gives '\0', so a one- or two-byte lookahead needs no bounds check.
  char At(size_t offset) const { return offset < text_.size() ? text_[offset] : '\0'; }

  size_t NameEnd(size_t from) const {
    size_t end = from;
    while (end < text_.size() && IsNameChar(text_[end])) ++end;
    return end;
  }

  bool Fail(LexResult& result, const std::string& message, size_t offset) {
    result.message = message;
    result.column = ColumnAt(offset);
    return false;
  }

  bool Next(const std::vector<Token>& before, Token& token, LexResult& result) {
    // A preceding token that is not one of @ :: ( [ , or an operator makes `*` the operator
    // and a name an operator name.
    bool operatorPosition = false;
    if (!before.empty()) {
      const TokenKind last = before.back().kind;
      operatorPosition = !(last == TokenKind::At || last == TokenKind::DoubleColon || last == TokenKind::LeftParen ||
                           last == TokenKind::LeftBracket || last == TokenKind::Comma || IsOperator(last));
    }
    // `pos_` is inside the text here, as Run checked.
    const char c = text_[pos_];
    const size_t start = pos_;
    auto single = [&](TokenKind kind, size_t length) {
      token.kind = kind;
      pos_ += length;
      return true;
    };
    switch (c) {
      case '/': return At(pos_ + 1) == '/' ? single(TokenKind::DoubleSlash, 2) : single(TokenKind::Slash, 1);
      case '[': return single(TokenKind::LeftBracket, 1);
      case ']': return single(TokenKind::RightBracket, 1);
      case '(': return single(TokenKind::LeftParen, 1);
      case ')': return single(TokenKind::RightParen, 1);
      case '@': return single(TokenKind::At, 1);
      case ',': return single(TokenKind::Comma, 1);
      case '|': return single(TokenKind::Pipe, 1);
      case '+': return single(TokenKind::Plus, 1);
      case '-': return single(TokenKind::Minus, 1);
      case '=': return single(TokenKind::Equal, 1);
      case '<': return At(pos_ + 1) == '=' ? single(TokenKind::LessOrEqual, 2) : single(TokenKind::Less, 1);
      case '>': return At(pos_ + 1) == '=' ? single(TokenKind::GreaterOrEqual, 2) : single(TokenKind::Greater, 1);
      case '!':
        if (At(pos_ + 1) == '=') return single(TokenKind::NotEqual, 2);
        // '!' is valid only as the start of '!='.
        return Fail(result, "'!' must be followed by '='", pos_);
      case ':':
        if (At(pos_ + 1) == ':') return single(TokenKind::DoubleColon, 2);
        return Fail(result, "unexpected ':'", pos_);
      case '*':
        return single(operatorPosition ? TokenKind::Multiply : TokenKind::Star, 1);
      case '"':
      case '\'': {
        // The literal ends at the next quote of the same kind. There is no escape, so "it's" holds
        // an apostrophe, and 'it''s' lexes as two literals.
        const size_t close = text_.find(c, pos_ + 1);
        if (close == std::string_view::npos) return Fail(result, "the literal has no closing quote", pos_);
        token.kind = TokenKind::Literal;
        token.text.assign(text_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
        return true;
      }
      case '$': {
        if (!IsNameStart(At(pos_ + 1))) return Fail(result, "'$' must be followed by a variable name", pos_);
        size_t end = NameEnd(pos_ + 1);
        // A prefixed variable 'p:name' is taken whole; the colon joins the name only when a name
        // start follows it.
        if (At(end) == ':' && IsNameStart(At(end + 1))) end = NameEnd(end + 1);
        token.kind = TokenKind::Variable;
        token.text.assign(text_.substr(pos_ + 1, end - pos_ - 1));
        pos_ = end;
        return true;
      }
      default:
        break;
    }
    // A '.' not followed by a digit is the context step, or the parent step when doubled; '.5'
    // falls through to a number.
    if (c == '.' && !IsDigit(At(pos_ + 1))) {
      return At(pos_ + 1) == '.' ? single(TokenKind::DoubleDot, 2) : single(TokenKind::Dot, 1);
    }
    // Digits, then at most one '.' with its digits: '12.5', '12.' and '.5' are numbers, and
    // '1.2.3' lexes as '1.2' then '.3'.
    if (IsDigit(c) || c == '.') {
      size_t end = pos_;
      while (IsDigit(At(end))) ++end;
      if (At(end) == '.') {
        ++end;
        while (IsDigit(At(end))) ++end;
      }
      token.kind = TokenKind::Number;
      token.text.assign(text_.substr(pos_, end - pos_));
      pos_ = end;
      return true;
    }
    if (!IsNameStart(c)) {
      std::string shown(1, c);
      // Control bytes are shown as two hex digits, so the message stays printable.
      if (static_cast<unsigned char>(c) < 0x20) shown = "\\x" + std::string(1, "0123456789abcdef"[(c >> 4) & 0xF]) + "0123456789abcdef"[c & 0xF];
      return Fail(result, "unexpected character '" + shown + "'", start);
    }

    size_t end = NameEnd(pos_);
    // In operator position, a name must be one of the four operator words: in 'a b' the 'b'
    // follows a Name and fails here.
    if (operatorPosition) {
      const std::string_view word = text_.substr(pos_, end - pos_);
      token.text.assign(word);
      pos_ = end;
      if (word == "and") token.kind = TokenKind::And;
      else if (word == "or") token.kind = TokenKind::Or;
      else if (word == "mod") token.kind = TokenKind::Mod;
      else if (word == "div") token.kind = TokenKind::Div;
      else return Fail(result, "expected an operator, found '" + token.text + "'", start);
      return true;
    }
    bool prefixed = false;
    // 'prefix:*' becomes one Name token, with the star inside its text.
    if (At(end) == ':' && At(end + 1) == '*') {
      end += 2;
      token.kind = TokenKind::Name;
      token.text.assign(text_.substr(pos_, end - pos_));
      pos_ = end;
      return true;
    }
    // A colon joins a prefix only when a name start follows, so in 'child::x' the name stays
    // 'child' for the axis check below.
    if (At(end) == ':' && IsNameStart(At(end + 1))) {
      end = NameEnd(end + 1);
      prefixed = true;
    }
    token.text.assign(text_.substr(pos_, end - pos_));
    pos_ = end;
    // Whitespace is skipped only in this lookahead, without moving `pos_`, so 'count (x)' still
    // makes 'count' a FunctionName.
    size_t after = pos_;
    while (after < text_.size() && IsSpace(text_[after])) ++after;
    if (At(after) == '(') {
      // A prefixed name before '(' is always a function name, even 'p:text'.
      const bool nodeType = !prefixed && (token.text == "comment" || token.text == "text" ||
                                          token.text == "processing-instruction" || token.text == "node");
      token.kind = nodeType ? TokenKind::NodeType : TokenKind::FunctionName;
    } else if (!prefixed && At(after) == ':' && At(after + 1) == ':') {
      token.kind = TokenKind::AxisName;
    } else {
      token.kind = TokenKind::Name;
    }
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t countedTo_ = 0;
  size_t column_ = 1;
};

}  // namespace

LexResult Tokenize(std::string_view text) {
  // Each call makes a fresh Lexer, so position and column counting start anew.
  return Lexer(text).Run();
}

}  // namespace Quillet::XPath::detail
