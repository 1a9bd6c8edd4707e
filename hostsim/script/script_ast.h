// The parsed form of a scenario script: values, calls of expressions and statements, each with
// the line it came from. The parser builds it; the binder fills in entry numbers; the
// interpreter runs it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HostSim {

enum class ValueType { Integer, Float, Text };

// An action, condition or expression as the script names it: by its name or by `#N`.
struct EntryRef {
  bool byNumber = false;
  int number = -1;   // given by `#N`, or filled in by the binder from the name
  std::string name;  // menu text (actions, conditions) or title without "(" (expressions)
};

// A value: a literal or a call of an expression of the object.
struct Expr {
  enum class Kind { Integer, Float, Text, Call } kind = Kind::Integer;
  int32_t integer = 0;
  float real = 0.0f;
  std::string text;                           // Text: the decoded UTF-8 bytes
  EntryRef callee;                            // Call
  std::vector<Expr> args;                     // Call
  ValueType resultType = ValueType::Integer;  // Call: filled in by the binder
};

// An argument of an editor statement: a literal, a bare word (`as`, `fail`) or `#N`.
struct EditorArgument {
  enum class Kind { Integer, Float, Text, Word, Number } kind = Kind::Integer;
  int32_t integer = 0;  // Integer; Number: N of `#N`
  float real = 0.0f;
  std::string text;  // Text: the decoded UTF-8 bytes; Word: the word
};

enum class StatementKind {
  Property,  // values: title, value
  Create,
  Destroy,
  Do,               // entry, values: parameters
  Print,            // values
  Check,            // negate, entry, values: parameters
  ExpectCompare,    // values: left, right; notEqual
  ExpectCondition,  // negate, entry, values: parameters
  Frame,            // count
  On,               // entry, values: parameters, body
  If,               // negate, entry, values: parameters, body
  Write,            // values: path, text
  Dump,             // values: path
  Cat,              // values: path
  Icon,             // values: path
  Display,          // values: width, height, x, y, path
  Wait,             // count: milliseconds
  WaitForLog,       // keyword: the text a log line must contain; count: at most this many milliseconds
  Editor,           // keyword, arguments: a statement of the editor's play (hostsim/script/editor_syntax.h)
};

struct Statement {
  StatementKind kind = StatementKind::Create;
  int line = 0;
  bool negate = false;
  bool notEqual = false;
  int32_t count = 1;
  EntryRef entry;
  std::vector<Expr> values;
  std::vector<Statement> body;
  std::string keyword;                    // Editor; WaitForLog: the text
  std::vector<EditorArgument> arguments;  // Editor
};

struct Script {
  std::string path;  // as given on the command line; used in messages
  std::vector<Statement> statements;
};

// Name of a statement kind as it is written in scripts ("do", "expect", ...).
const char* StatementKeyword(StatementKind kind);

}  // namespace HostSim
