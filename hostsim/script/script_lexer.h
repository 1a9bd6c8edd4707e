// The scenario language's tokens: words, `#N` entry numbers, integers, floats, strings with
// their escapes decoded, punctuation and line ends. A `#` followed by anything but a digit
// starts a comment that runs to the end of the line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HostSim {

enum class TokenKind {
  Word,         // a name or keyword: letters, digits, '_' and '$', not starting with a digit
  EntryNumber,  // "#12": number
  Integer,      // integer
  Float,        // real
  String,       // text (decoded UTF-8)
  LeftParen,
  RightParen,
  Comma,
  Equal,     // ==
  NotEqual,  // !=
  EndOfLine,
  EndOfFile,
};

struct Token {
  TokenKind kind = TokenKind::EndOfFile;
  int line = 0;
  std::string text;  // Word, String
  int32_t integer = 0;
  float real = 0.0f;
  int number = 0;  // EntryNumber
};

struct LexResult {
  bool ok = false;
  std::vector<Token> tokens;  // ends with EndOfFile when ok
  int errorLine = 0;
  std::string error;
};

// Splits a whole script into tokens. Fails (with the line and a message) on ill-formed UTF-8,
// an unterminated string, an unknown escape or a `\u{...}` that is not a Unicode scalar value,
// a number out of range or malformed, or a character that starts no token. A leading UTF-8
// byte-order mark is skipped.
LexResult Tokenize(const std::string& source);

// How a token is shown in messages ("\"text\"", "==", "end of line", ...).
std::string DescribeToken(const Token& token);

}  // namespace HostSim
