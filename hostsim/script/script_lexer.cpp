// Tokenizer of the scenario language. Works on bytes; the source is checked to be UTF-8 first so
// that every later step can rely on it.
#include "hostsim/script/script_lexer.h"

#include "hostsim/script/text_encoding.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace HostSim {
namespace {

// Bytes of 0x80 and above count as letters, so UTF-8 names are single words. Digits and '$' may
// follow the first character but cannot start a word.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsWordStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<uint8_t>(c) >= 0x80;
}
bool IsWordPart(char c) {
  return IsWordStart(c) || IsDigit(c) || c == '$';
}
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Shows one source character in a message: printable ASCII as itself, the rest as U+XXXX.
std::string DescribeCharacter(const std::string& source, size_t pos) {
  // Printable ASCII other than space is shown in quotes, for example '@'. Anything else is decoded
  // from its position and shown as U+ with at least four hex digits. A control byte gives U+0001,
  // for example, because cp starts as the byte itself.
  const uint8_t c = static_cast<uint8_t>(source[pos]);
  if (c >= 0x21 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  uint32_t cp = c;
  size_t p = pos;
  DecodeUtf8(source, p, cp);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

// Keeps a byte cursor and a line counter. Run calls Next until the source is used up; each call
// consumes one token, one blank, one comment or one line end. The first failure stops the whole
// run.
class Lexer {
 public:
  explicit Lexer(const std::string& source) : src_(source) {}

  LexResult Run() {
    LexResult result;
    // Starts the cursor past these three marker bytes when they begin the source, so they never
    // become a token.
    if (src_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    // The whole source is checked before any token is read, so the later byte-wise steps may
    // assume valid UTF-8. The reported line is the one holding the first bad byte.
    if (size_t bad = FindInvalidUtf8(src_); bad != std::string::npos) {
      result.errorLine = LineOf(bad);
      result.error = "the script is not valid UTF-8";
      return result;
    }
    while (pos_ < src_.size()) {
      if (!Next(result.tokens)) {
        result.errorLine = line_;
        result.error = error_;
        // A failed run returns no tokens at all, only the line and the message.
        result.tokens.clear();
        return result;
      }
    }
    // The list always ends with EndOfLine then EndOfFile, even for an empty source. A last line
    // without a line feed gets its EndOfLine here.
    Token end;
    end.kind = TokenKind::EndOfLine;
    end.line = line_;
    if (result.tokens.empty() || result.tokens.back().kind != TokenKind::EndOfLine) result.tokens.push_back(end);
    end.kind = TokenKind::EndOfFile;
    result.tokens.push_back(end);
    result.ok = true;
    return result;
  }

 private:
  int LineOf(size_t offset) const {
    int line = 1;
    for (size_t i = 0; i < offset && i < src_.size(); ++i)
      if (src_[i] == '\n') ++line;
    return line;
  }

  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  Token Make(TokenKind kind) const {
    Token t;
    t.kind = kind;
    t.line = line_;
    return t;
  }

  // Reads one token (or skips blanks, a comment or a line end) and appends what it found.
  bool Next(std::vector<Token>& out) {
    const char c = src_[pos_];
    // '\r' counts as a blank, so a CR LF line end ends the line at its '\n'.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++pos_;
      return true;
    }
    if (c == '\n') {
      // Blank lines and comment lines leave no line-end token of their own.
      if (!out.empty() && out.back().kind != TokenKind::EndOfLine) out.push_back(Make(TokenKind::EndOfLine));
      ++pos_;
      ++line_;
      return true;
    }
    // '#' followed by a digit is an entry number. Otherwise it starts a comment to the end of the
    // line; the '\n' is left for the next call, so it still ends the line.
    if (c == '#') {
      if (pos_ + 1 < src_.size() && IsDigit(src_[pos_ + 1])) return EntryNumber(out);
      while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
      return true;
    }
    if (c == '"') return String(out);
    // '-' starts a number only when a digit follows directly: "-5" is an integer, but "- 5" fails
    // at the '-'.
    if (IsDigit(c) || (c == '-' && pos_ + 1 < src_.size() && IsDigit(src_[pos_ + 1]))) return Number(out);
    if (IsWordStart(c)) {
      Token t = Make(TokenKind::Word);
      const size_t start = pos_;
      while (pos_ < src_.size() && IsWordPart(src_[pos_])) ++pos_;
      t.text = src_.substr(start, pos_ - start);
      out.push_back(std::move(t));
      return true;
    }
    // A lone '=' or '!' breaks out of the switch to the unexpected-character error.
    switch (c) {
      case '(':
        out.push_back(Make(TokenKind::LeftParen));
        ++pos_;
        return true;
      case ')':
        out.push_back(Make(TokenKind::RightParen));
        ++pos_;
        return true;
      case ',':
        out.push_back(Make(TokenKind::Comma));
        ++pos_;
        return true;
      case '=':
      case '!':
        if (pos_ + 1 < src_.size() && src_[pos_ + 1] == '=') {
          out.push_back(Make(c == '=' ? TokenKind::Equal : TokenKind::NotEqual));
          pos_ += 2;
          return true;
        }
        break;
      default:
        break;
    }
    return Fail("unexpected character " + DescribeCharacter(src_, pos_));
  }

  // The limit is checked after each digit, so an endless digit string cannot overflow. "#40000"
  // fails at its fifth digit, and "#3a" fails as malformed.
  bool EntryNumber(std::vector<Token>& out) {
    ++pos_;  // '#'
    Token t = Make(TokenKind::EntryNumber);
    long long value = 0;
    while (pos_ < src_.size() && IsDigit(src_[pos_])) {
      value = value * 10 + (src_[pos_] - '0');
      if (value > 32767) return Fail("entry number is too large");
      ++pos_;
    }
    if (pos_ < src_.size() && IsWordPart(src_[pos_])) return Fail("malformed entry number");
    t.number = static_cast<int>(value);
    out.push_back(std::move(t));
    return true;
  }

  // The accepted forms are an optional '-', then digits, then optionally '.' and more digits;
  // there is no exponent. "1." fails, "1.2.3" and "12ab" fail as malformed, and ".5" never gets
  // here because '.' is not accepted as a start.
  bool Number(std::vector<Token>& out) {
    const size_t start = pos_;
    if (src_[pos_] == '-') ++pos_;
    while (pos_ < src_.size() && IsDigit(src_[pos_])) ++pos_;
    bool isFloat = false;
    if (pos_ < src_.size() && src_[pos_] == '.') {
      isFloat = true;
      ++pos_;
      if (pos_ >= src_.size() || !IsDigit(src_[pos_])) return Fail("malformed number: digits must follow '.'");
      while (pos_ < src_.size() && IsDigit(src_[pos_])) ++pos_;
    }
    if (pos_ < src_.size() && (IsWordPart(src_[pos_]) || src_[pos_] == '.')) return Fail("malformed number");
    const std::string literal = src_.substr(start, pos_ - start);
    if (isFloat) {
      Token t = Make(TokenKind::Float);
      errno = 0;
      const float value = std::strtof(literal.c_str(), nullptr);
      // ERANGE with a magnitude above 1 means overflow and is refused. A value too small for a
      // float also sets ERANGE but is accepted as strtof's rounded result.
      if (errno == ERANGE && (value > 1.0f || value < -1.0f)) return Fail("float " + literal + " is out of range");
      t.real = value;
      out.push_back(std::move(t));
      return true;
    }
    Token t = Make(TokenKind::Integer);
    const bool negative = literal[0] == '-';
    long long value = 0;
    // Capping the magnitude at 2147483648 while accumulating keeps a long digit string from
    // overflowing the long long. The sign is applied afterwards: "-2147483648" is accepted, while
    // "2147483648" fails at the check below.
    for (size_t i = negative ? 1 : 0; i < literal.size(); ++i) {
      value = value * 10 + (literal[i] - '0');
      if (value > 2147483648LL) return Fail("integer " + literal + " is out of range");
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return Fail("integer " + literal + " is out of range");
    t.integer = static_cast<int32_t>(value);
    out.push_back(std::move(t));
    return true;
  }

  // Plain bytes are copied unchanged, since the source is already known to be UTF-8. A raw line
  // feed, or the end of the source before the closing quote, makes the string unterminated.
  bool String(std::vector<Token>& out) {
    Token t = Make(TokenKind::String);
    ++pos_;  // opening quote
    for (;;) {
      if (pos_ >= src_.size() || src_[pos_] == '\n') return Fail("unterminated string");
      const char c = src_[pos_];
      if (c == '"') {
        ++pos_;
        break;
      }
      if (c != '\\') {
        t.text += c;
        ++pos_;
        continue;
      }
      // A backslash as the very last byte leaves no escape character to read.
      if (pos_ + 1 >= src_.size()) return Fail("unterminated string");
      const char e = src_[pos_ + 1];
      pos_ += 2;
      switch (e) {
        case '\\':
          t.text += '\\';
          break;
        case '"':
          t.text += '"';
          break;
        case 'n':
          t.text += '\n';
          break;
        case 'r':
          t.text += '\r';
          break;
        case 't':
          t.text += '\t';
          break;
        case 'u': {
          if (pos_ >= src_.size() || src_[pos_] != '{') return Fail("\\u must be followed by {HEX}");
          ++pos_;
          uint32_t cp = 0;
          int digits = 0;
          while (pos_ < src_.size() && HexValue(src_[pos_]) >= 0) {
            if (++digits > 6) return Fail("\\u{...} has more than six hexadecimal digits");
            cp = cp * 16 + static_cast<uint32_t>(HexValue(src_[pos_]));
            ++pos_;
          }
          if (digits == 0 || pos_ >= src_.size() || src_[pos_] != '}') return Fail("\\u must be followed by {HEX}");
          ++pos_;
          if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Fail("\\u{...} is not a Unicode scalar value");
          AppendUtf8(t.text, cp);
          break;
        }
        default:
          // A backslash at the end of a line is reported as an unterminated string, not as an
          // unknown escape.
          if (e == '\n') return Fail("unterminated string");
          // Printable ASCII escapes are named directly. Any other character is described at pos_ -
          // 1, which is the character after the backslash, since pos_ has already moved past both.
          if (e > 0x20 && e < 0x7F) return Fail(std::string("unknown escape \\") + e + " in a string");
          return Fail("unknown escape: '\\' followed by " + DescribeCharacter(src_, pos_ - 1));
      }
    }
    out.push_back(std::move(t));
    return true;
  }

  // A reference: the source must outlive the Lexer. Tokenize only holds the Lexer for the length
  // of Run.
  const std::string& src_;
  size_t pos_ = 0;
  int line_ = 1;
  std::string error_;
};

}  // namespace

LexResult Tokenize(const std::string& source) {
  return Lexer(source).Run();
}

// Floats and strings are named by kind only, not by value. Any value outside the enum gives "?".
std::string DescribeToken(const Token& token) {
  switch (token.kind) {
    case TokenKind::Word:
      return "'" + token.text + "'";
    case TokenKind::EntryNumber:
      return "#" + std::to_string(token.number);
    case TokenKind::Integer:
      return std::to_string(token.integer);
    case TokenKind::Float:
      return "float";
    case TokenKind::String:
      return "string";
    case TokenKind::LeftParen:
      return "'('";
    case TokenKind::RightParen:
      return "')'";
    case TokenKind::Comma:
      return "','";
    case TokenKind::Equal:
      return "'=='";
    case TokenKind::NotEqual:
      return "'!='";
    case TokenKind::EndOfLine:
      return "end of line";
    case TokenKind::EndOfFile:
      return "end of file";
  }
  return "?";
}

}  // namespace HostSim
