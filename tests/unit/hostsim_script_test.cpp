// Tests of quillet-host's scenario language: the lexer (strings and their escapes, `#N` against
// comments, numbers and their limits, line numbers), the parser (statement shapes, calls nested
// in calls, blocks and where statements may stand), the binder (names, numbers, parameter
// counts and types against a small catalog) and the value formatting of `print` and `expect`.
#include "hostsim/script/catalog.h"
#include "hostsim/script/output_format.h"
#include "hostsim/script/script_binder.h"
#include "hostsim/script/script_lexer.h"
#include "hostsim/script/script_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace HostSim;

// ---------------------------------------------------------------------------------------------
// Lexer
// ---------------------------------------------------------------------------------------------

std::string LexedString(const std::string& literal) {
  // Returns "<no string>" when the first token is not a string, so the EXPECT_EQ in the caller
  // shows the mismatch next to the literal.
  const LexResult r = Tokenize(literal);
  EXPECT_TRUE(r.ok) << literal << ": " << r.error;
  if (!r.ok || r.tokens.empty() || r.tokens[0].kind != TokenKind::String) return "<no string>";
  return r.tokens[0].text;
}

TEST(HostsimLexer, StringEscapesDecodeToUtf8) {
  struct Case {
    const char* literal;
    std::string bytes;
  } cases[] = {
      {R"("plain")", "plain"},
      {R"("a\\b")", "a\\b"},
      {R"("say \"hi\"")", "say \"hi\""},
      {R"("l1\nl2\rl3\tend")", "l1\nl2\rl3\tend"},
      {R"("\u{41}\u{e9}")", "A\xC3\xA9"},
      {R"("\u{20AC}")", "\xE2\x82\xAC"},
      {R"("\u{1F600}")", "\xF0\x9F\x98\x80"},
      {R"("\u{10FFFF}")", "\xF4\x8F\xBF\xBF"},
      {R"("nul\u{0}inside")", std::string("nul\0inside", 10)},
      {R"("# not a comment")", "# not a comment"},
      {"\"caf\xC3\xA9\"", "caf\xC3\xA9"},
      {R"("")", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LexedString(c.literal), c.bytes) << c.literal;
}

TEST(HostsimLexer, RefusesMalformedInputWithItsLine) {
  struct Case {
    std::string source;
    int line;
    const char* messagePart;
  } cases[] = {
      {"print \"open", 1, "unterminated string"},
      {"print \"line\nbreak\"", 1, "unterminated string"},
      {"print \"x\\q\"", 1, "unknown escape \\q"},
      {"\n\nprint \"\\u{D800}\"", 3, "not a Unicode scalar value"},
      {"print \"\\u{110000}\"", 1, "not a Unicode scalar value"},
      {"print \"\\u{}\"", 1, "{HEX}"},
      {"print \"\\u0041\"", 1, "{HEX}"},
      {"print \"\\u{1234567}\"", 1, "six"},
      {"print 1.", 1, "digits must follow"},
      {"print 2147483648", 1, "out of range"},
      {"print -2147483649", 1, "out of range"},
      {"print 3abc", 1, "malformed number"},
      {"print 1.5.2", 1, "malformed number"},
      {"do #12abc", 1, "malformed entry number"},
      {"do #99999", 1, "too large"},
      {"print - 1", 1, "unexpected character '-'"},
      {"expect 1 = 1", 1, "unexpected character '='"},
      {"print 1 ; 2", 1, "unexpected character ';'"},
      {"# fine\nprint \"\xC3\"", 2, "not valid UTF-8"},
      {"print \"\xED\xA0\x80\"", 1, "not valid UTF-8"},  // an encoded surrogate
      {"print \"\xC0\xAF\"", 1, "not valid UTF-8"},      // overlong
  };
  for (const Case& c : cases) {
    const LexResult r = Tokenize(c.source);
    EXPECT_FALSE(r.ok) << c.source;
    EXPECT_EQ(r.errorLine, c.line) << c.source;
    EXPECT_NE(r.error.find(c.messagePart), std::string::npos) << c.source << " gave: " << r.error;
  }
}

// Collects just the token kinds so a case can be compared as one vector.
std::vector<TokenKind> Kinds(const std::string& source) {
  const LexResult r = Tokenize(source);
  EXPECT_TRUE(r.ok) << source << ": " << r.error;
  std::vector<TokenKind> kinds;
  for (const Token& t : r.tokens) kinds.push_back(t.kind);
  return kinds;
}

// '#' directly followed by a digit is an entry number; any other '#' starts a comment to the end
// of the line, so "#x(2)" and "# 12" vanish. A source of only comment lines yields a single
// EndOfLine before EndOfFile.
TEST(HostsimLexer, HashFollowedByDigitIsAnEntryOtherwiseAComment) {
  using K = TokenKind;
  EXPECT_EQ(Kinds("do #12"), (std::vector<K>{K::Word, K::EntryNumber, K::EndOfLine, K::EndOfFile}));
  EXPECT_EQ(Kinds("do #12 # the twelfth"), (std::vector<K>{K::Word, K::EntryNumber, K::EndOfLine, K::EndOfFile}));
  EXPECT_EQ(Kinds("print 1 #x(2)"), (std::vector<K>{K::Word, K::Integer, K::EndOfLine, K::EndOfFile}));
  EXPECT_EQ(Kinds("print 1 # 12"), (std::vector<K>{K::Word, K::Integer, K::EndOfLine, K::EndOfFile}));
  EXPECT_EQ(Kinds("print #3(#0())"),
            (std::vector<K>{K::Word, K::EntryNumber, K::LeftParen, K::EntryNumber, K::LeftParen, K::RightParen,
                            K::RightParen, K::EndOfLine, K::EndOfFile}));
  EXPECT_EQ(Kinds("#!comment only\n   # indented comment\n"), (std::vector<K>{K::EndOfLine, K::EndOfFile}));
  // An entry number's value is stored in number, not integer.
  const LexResult r = Tokenize("check #7");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.tokens[1].number, 7);
}

TEST(HostsimLexer, NumbersAndTheirLimits) {
  // A '-' joined to its digits is part of the number, so int32's minimum lexes although its
  // positive form is out of range. "-0" gives 0, and 0.1 becomes the nearest float.
  const LexResult r = Tokenize("print -2147483648 2147483647 0 -0 2.5 -0.125 0.1");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.tokens[1].integer, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(r.tokens[2].integer, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(r.tokens[3].integer, 0);
  EXPECT_EQ(r.tokens[4].integer, 0);
  EXPECT_EQ(r.tokens[5].kind, TokenKind::Float);
  EXPECT_EQ(r.tokens[5].real, 2.5f);
  EXPECT_EQ(r.tokens[6].real, -0.125f);
  EXPECT_EQ(r.tokens[7].real, 0.1f);
}

TEST(HostsimLexer, LinesCountAcrossCrLfBlankAndCommentLines) {
  const LexResult r = Tokenize(
      "\xEF\xBB\xBF"
      "create\r\n\r\n# note\r\n  print 1\r\n");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_GE(r.tokens.size(), 4u);
  EXPECT_EQ(r.tokens[0].text, "create");  // the byte-order mark is skipped
  EXPECT_EQ(r.tokens[0].line, 1);
  EXPECT_EQ(r.tokens[2].text, "print");
  EXPECT_EQ(r.tokens[2].line, 4);
}

// ---------------------------------------------------------------------------------------------
// Parser
// ---------------------------------------------------------------------------------------------

Script Parsed(const std::string& source) {
  // Uses "t.qscript" as the source name. Moves the script out because the result is discarded.
  ParseResult r = ParseScript(source, "t.qscript");
  EXPECT_TRUE(r.ok) << source << " -> " << r.errorLine << ": " << r.error;
  return std::move(r.script);
}

TEST(HostsimParser, CallsNestInCallsWithCommas) {
  // Print values are separated by spaces and call arguments by commas. Callees may be named or
  // given as #N, and calls may nest with empty argument lists.
  const Script s = Parsed("print XmlElemAttribStr(XmlAttribName(0)) #3(Two(1, -2.5, \"x\"), Zero()) 7\n");
  ASSERT_EQ(s.statements.size(), 1u);
  const Statement& p = s.statements[0];
  EXPECT_EQ(p.kind, StatementKind::Print);
  ASSERT_EQ(p.values.size(), 3u);

  const Expr& a = p.values[0];
  EXPECT_EQ(a.kind, Expr::Kind::Call);
  EXPECT_EQ(a.callee.name, "XmlElemAttribStr");
  ASSERT_EQ(a.args.size(), 1u);
  EXPECT_EQ(a.args[0].callee.name, "XmlAttribName");
  ASSERT_EQ(a.args[0].args.size(), 1u);
  EXPECT_EQ(a.args[0].args[0].kind, Expr::Kind::Integer);

  const Expr& b = p.values[1];
  EXPECT_TRUE(b.callee.byNumber);
  EXPECT_EQ(b.callee.number, 3);
  ASSERT_EQ(b.args.size(), 2u);
  ASSERT_EQ(b.args[0].args.size(), 3u);
  EXPECT_EQ(b.args[0].args[1].kind, Expr::Kind::Float);
  EXPECT_EQ(b.args[0].args[1].real, -2.5f);
  EXPECT_EQ(b.args[0].args[2].text, "x");
  EXPECT_TRUE(b.args[1].args.empty());

  EXPECT_EQ(p.values[2].integer, 7);
}

TEST(HostsimParser, StatementShapes) {
  const Script s = Parsed(
      "property \"XML\" \"<a/>\"\n"
      "on \"On Element\"\n"
      "  if not \"Node Has Children?\"\n"
      "    print XmlElemName()\n"
      "  end\n"
      "end\n"
      "create\n"
      "do \"Set Attribute value\" \"qty\" 3\n"
      "check not #0\n"
      "expect \"a\" != GetDocText()\n"
      "expect not \"Load Successful?\"\n"
      "expect #0\n"
      "frame\n"
      "frame 12\n"
      "write \"out.txt\" \"bytes\"\n"
      "dump \"out.txt\"\n"
      "cat \"out.txt\"\n"
      "destroy\n");
  using K = StatementKind;
  // The expected kind of each source line in order. expect with "!=" is a comparison, while expect
  // with a condition alone, negated or not, is ExpectCondition.
  const std::vector<K> kinds = {
      K::Property,        K::On,    K::Create, K::Do,    K::Check, K::ExpectCompare, K::ExpectCondition,
      K::ExpectCondition, K::Frame, K::Frame,  K::Write, K::Dump,  K::Cat,           K::Destroy};
  ASSERT_EQ(s.statements.size(), kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(s.statements[i].kind, kinds[i]) << i;

  // The on block keeps its nested if as body, and each statement keeps its own source line.
  const Statement& on = s.statements[1];
  EXPECT_EQ(on.entry.name, "On Element");
  ASSERT_EQ(on.body.size(), 1u);
  EXPECT_EQ(on.body[0].kind, K::If);
  EXPECT_TRUE(on.body[0].negate);
  EXPECT_EQ(on.body[0].line, 3);
  ASSERT_EQ(on.body[0].body.size(), 1u);
  EXPECT_EQ(on.body[0].body[0].line, 4);

  EXPECT_EQ(s.statements[3].values.size(), 2u);
  EXPECT_TRUE(s.statements[4].negate);
  EXPECT_TRUE(s.statements[4].entry.byNumber);
  EXPECT_TRUE(s.statements[5].notEqual);
  EXPECT_EQ(s.statements[5].values[0].text, "a");
  EXPECT_TRUE(s.statements[6].negate);
  EXPECT_FALSE(s.statements[7].negate);
  // frame without a count defaults to 1.
  EXPECT_EQ(s.statements[8].count, 1);
  EXPECT_EQ(s.statements[9].count, 12);
  // destroy is the last of 18 source lines, so its line proves the count survives the two nested
  // blocks.
  EXPECT_EQ(s.statements[13].line, 18);
}

TEST(HostsimParser, EditorDrawingStatementsTakeAFrameAnOptionalPathAndMilliseconds) {
  // display takes width, height, x and y plus an optional path. Negative offsets are allowed;
  // sizes must be 1 to 4096. wait takes 0 to 60000 milliseconds.
  const ParseResult r = ParseScript(
      "icon \"icon.png\"\n"
      "display 40 30 -4 5 \"frame.png\"\n"
      "display 1 4096 0 0\n"
      "wait 0\n"
      "wait 60000\n",
      "t.qscript");
  ASSERT_TRUE(r.ok) << r.error;
  const std::vector<Statement>& s = r.script.statements;
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].kind, StatementKind::Icon);
  ASSERT_EQ(s[1].values.size(), 5u);
  EXPECT_EQ(s[1].values[0].integer, 40);
  EXPECT_EQ(s[1].values[1].integer, 30);
  EXPECT_EQ(s[1].values[2].integer, -4);
  EXPECT_EQ(s[1].values[3].integer, 5);
  EXPECT_EQ(s[1].values[4].text, "frame.png");
  EXPECT_EQ(s[2].values.size(), 4u);  // drawn, not written
  EXPECT_EQ(s[3].count, 0);
  EXPECT_EQ(s[4].kind, StatementKind::Wait);
  EXPECT_EQ(s[4].count, 60000);
}

// Each case checks the line exactly and the message only in part. The cases include statements
// refused inside an on block, unclosed blocks reported at their opening line and the display and
// wait ranges.
TEST(HostsimParser, RefusesMalformedStatementsAtTheirLine) {
  struct Case {
    std::string source;
    int line;
    const char* messagePart;
  } cases[] = {
      {"create\njump", 2, "unknown statement 'jump'"},
      {"42", 1, "must start with a keyword"},
      {"create\nend", 2, "'end' without an open block"},
      {"print 1\non \"On Element\"\n  print 2\n", 2, "'on' block is not closed"},
      {"if \"Load Successful?\"\n  if #0\n  end\n", 1, "'if' block is not closed"},
      {"if #0\n  on \"On Element\"\n  end\nend", 2, "top level"},
      {"on #1\n  destroy\nend", 2, "'destroy' cannot be used inside an 'on' block"},
      {"on #1\n  if #0\n    frame\n  end\nend", 3, "'frame' cannot be used inside an 'on' block"},
      {"on #1\n  create\nend", 2, "'create' cannot be used"},
      {"on #1\n  property \"XML\" \"x\"\nend", 2, "'property' cannot be used"},
      {"print F(1,)", 1, "expected a value"},
      {"print F(1 2)", 1, "expected ',' or ')'"},
      {"print F(", 1, "expected a value"},
      {"print F", 1, "expected '(' after 'F'"},
      {"print #3", 1, "expected '(' after #3"},
      {"expect 1 ==", 1, "expected a value"},
      {"expect 1 == 2 == 3", 1, "unexpected '=='"},
      {"expect == 1", 1, "expected a value"},
      {"property \"XML\" GetDocText()", 1, "must be a literal"},
      {"property XML \"x\"", 1, "title in double quotes"},
      {"frame -1", 1, "cannot be negative"},
      {"frame 2.5", 1, "unexpected float"},
      {"do", 1, "'do' needs an action or condition name"},
      {"check 3", 1, "'check' needs"},
      {"create now", 1, "unexpected 'now'"},
      {"write \"a\"", 1, "expected a value"},
      {"icon", 1, "expected a value"},
      {"display 0 10 0 0", 1, "must be 1 to 4096 pixels a side"},
      {"display 10 4097 0 0", 1, "must be 1 to 4096 pixels a side"},
      {"display 10 10 0", 1, "'display' needs the frame's y as an integer"},
      {"display 10 \"a\" 0 0", 1, "'display' needs the frame's height"},
      {"display 10 10 0 0 \"a\" \"b\"", 1, "unexpected"},
      {"wait -1", 1, "'wait' needs milliseconds from 0 to 60000"},
      {"wait 60001", 1, "'wait' needs milliseconds"},
      {"wait", 1, "'wait' needs milliseconds"},
      {"wait for log \"\" 10", 1, "'wait for' needs log \"TEXT\" and milliseconds"},
      {"wait for \"x\" 10", 1, "'wait for' needs log \"TEXT\" and milliseconds"},
      {"wait for log \"x\"", 1, "'wait' needs milliseconds"},
  };
  for (const Case& c : cases) {
    const ParseResult r = ParseScript(c.source, "t.qscript");
    EXPECT_FALSE(r.ok) << c.source;
    EXPECT_EQ(r.errorLine, c.line) << c.source;
    EXPECT_NE(r.error.find(c.messagePart), std::string::npos) << c.source << " gave: " << r.error;
  }
}

// 10000 levels of calls or blocks must fail with a message, not exhaust the stack.
TEST(HostsimParser, DeepNestingIsRefusedNotRecursedInto) {
  std::string calls = "print ";
  for (int i = 0; i < 10000; ++i) calls += "F(";
  const ParseResult deepCalls = ParseScript(calls, "t");
  EXPECT_FALSE(deepCalls.ok);
  EXPECT_NE(deepCalls.error.find("nested too deeply"), std::string::npos) << deepCalls.error;

  std::string blocks;
  for (int i = 0; i < 10000; ++i) blocks += "if #0\n";
  const ParseResult deepBlocks = ParseScript(blocks, "t");
  EXPECT_FALSE(deepBlocks.ok);
  EXPECT_NE(deepBlocks.error.find("nested too deeply"), std::string::npos) << deepBlocks.error;

  std::string fine = "print ";
  // Exactly kMaxNesting levels parse, so the limit is inclusive.
  for (int i = 0; i < kMaxNesting; ++i) fine += "F(";
  fine += std::string(kMaxNesting, ')');
  EXPECT_TRUE(ParseScript(fine, "t").ok);
}

// ---------------------------------------------------------------------------------------------
// Binder
// ---------------------------------------------------------------------------------------------

CatalogEntry Entry(int number, std::vector<std::string> names, std::vector<uint16_t> codes, uint16_t flags = 0) {
  // Builds a named catalog entry, since the binder resolves names through names.
  CatalogEntry e;
  e.number = number;
  e.names = std::move(names);
  e.parameterCodes = std::move(codes);
  e.flags = flags;
  e.hasInfo = true;
  return e;
}

// A small extension: actions with text, number and unsupported (object) parameters; a plain
// and a triggered condition; expressions of each result type, two sharing a name.
Catalog SmallCatalog() {
  // Two expressions share the name "Twice" to test ambiguity. Action 2 takes code 1, which the
  // binder refuses for actions.
  Catalog c;
  c.actions = {Entry(0, {"Load File"}, {40}), Entry(1, {"Set Attribute value"}, {45, 22}), Entry(2, {"Pick"}, {1})};
  c.conditions = {Entry(0, {"Load Successful?"}, {}, 0x220), Entry(1, {"On Element"}, {}, 0)};
  c.expressions = {Entry(0, {"XmlFileName"}, {}, ResultCodeText), Entry(1, {"Count"}, {1}, ResultCodeInteger),
                   Entry(2, {"Ratio"}, {}, ResultCodeFloat),      Entry(3, {"Twice"}, {}, ResultCodeInteger),
                   Entry(4, {"Twice"}, {}, ResultCodeInteger),    Entry(5, {"Name"}, {3}, ResultCodeText)};
  // A default entry without hasInfo, so binding to it must report that the extension gives no
  // information.
  c.actions.push_back(CatalogEntry{});  // number 3: no information from the library
  c.actions.back().number = 3;
  return c;
}

TEST(HostsimBinder, ResolvesNamesAndResultTypes) {
  ParseResult r = ParseScript(
      "do \"Set Attribute value\" Name(XmlFileName()) Count(Ratio())\n"
      "on \"On Element\"\n  print #2()\nend\n"
      "expect Ratio() == 1\n",
      "t");
  ASSERT_TRUE(r.ok) << r.error;
  // BindScript writes entry numbers and result types into r.script itself, which is why the test
  // reads them there afterwards.
  const BindResult b = BindScript(r.script, SmallCatalog());
  ASSERT_TRUE(b.ok) << b.errorLine << ": " << b.error;
  const Statement& d = r.script.statements[0];
  EXPECT_EQ(d.entry.number, 1);
  EXPECT_EQ(d.values[0].callee.number, 5);
  EXPECT_EQ(d.values[0].resultType, ValueType::Text);
  EXPECT_EQ(d.values[0].args[0].callee.number, 0);
  // Count takes a number, and a float result such as Ratio() is accepted for it.
  EXPECT_EQ(d.values[1].args[0].resultType, ValueType::Float);
  EXPECT_EQ(r.script.statements[1].entry.number, 1);
  // The #2 callee inside the on block gets its type from the catalog, which is Float.
  EXPECT_EQ(r.script.statements[1].body[0].values[0].resultType, ValueType::Float);
}

TEST(HostsimBinder, RefusesWhatTheExtensionDoesNotOffer) {
  struct Case {
    std::string source;
    int line;
    const char* message;
  } cases[] = {
      {"create\ndo \"Jump\"", 2, "\"Jump\" is not an action of the extension"},
      {"check \"Load File\"", 1, "\"Load File\" is not a condition of the extension"},
      {"print Missing()", 1, "Missing() is not an expression of the extension"},
      {"print Twice()", 1, "Twice() names several expressions (#3 or #4); use #N"},
      {"do #9", 1, "the extension has no action #9"},
      {"do #3", 1, "the extension gives no information about action #3"},
      {"do \"Load File\"", 1, "\"Load File\" takes 1 parameter, got 0"},
      {"do \"Load File\" \"a\" \"b\"", 1, "\"Load File\" takes 1 parameter, got 2"},
      {"do \"Load File\" 3", 1, "parameter 1 of \"Load File\" takes text, got an integer"},
      {"do \"Set Attribute value\" \"q\" \"3\"", 1, "parameter 2 of \"Set Attribute value\" takes a number, got text"},
      {"do \"Set Attribute value\" Ratio() 1", 1, "parameter 1 of \"Set Attribute value\" takes text, got a float"},
      {"do \"Pick\" 1", 1, "parameter 1 of \"Pick\" has type code 1, which quillet-host cannot supply"},
      {"print Count(\"x\")", 1, "parameter 1 of Count() takes a number, got text"},
      {"print Name(Count(1, 2))", 1, "Count() takes 1 parameter, got 2"},
      {"on \"Load Successful?\"\nend", 1, "\"Load Successful?\" is not a triggered condition"},
      {"on #1\n  do \"Nope\"\nend", 2, "\"Nope\" is not an action of the extension"},
      {"expect XmlFileName() == 3", 1, "'expect' cannot compare text with a number"},
      {"write \"p\" 3", 1, "the content of 'write' must be text"},
      {"dump Count(1)", 1, "the path of 'dump' must be text"},
      {"icon 3", 1, "the path of 'icon' must be text"},
      {"display 4 4 0 0 Count(1)", 1, "the path of 'display' must be text"},
  };
  // Every case must parse, so each failure below comes from binding. The whole message and its
  // line are compared.
  for (const Case& c : cases) {
    ParseResult r = ParseScript(c.source, "t");
    ASSERT_TRUE(r.ok) << c.source << ": " << r.error;
    const BindResult b = BindScript(r.script, SmallCatalog());
    EXPECT_FALSE(b.ok) << c.source;
    EXPECT_EQ(b.errorLine, c.line) << c.source;
    EXPECT_EQ(b.error, c.message) << c.source;
  }
}

// ---------------------------------------------------------------------------------------------
// Formatting
// ---------------------------------------------------------------------------------------------

TEST(HostsimFormat, FloatsInShortestRoundTripForm) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},
      {3.0f, "3"},
      {-2.5f, "-2.5"},
      {0.0f, "0"},
      {1e20f, "1e+20"},
      {16777216.0f, "16777216"},
      {1.0f / 3.0f, "0.33333334"},
      {123456.789f, "123456.79"},
      {std::numeric_limits<float>::infinity(), "inf"},
  };
  // Floats print in the shortest form that reads back to the same value, e.g. 1/3 as 0.33333334.
  // Infinity prints as "inf" and is not round-tripped, since only finite values are checked.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFloat(c.value), c.text);
    if (std::isfinite(c.value)) {
      EXPECT_EQ(std::strtof(FormatFloat(c.value).c_str(), nullptr), c.value);
    }
  }
}

TEST(HostsimFormat, ValuesLinesAndBytes) {
  EXPECT_EQ(FormatValue(Value::Text("a \"b\"\n")), "a \"b\"\n");
  EXPECT_EQ(FormatValue(Value::Integer(-7)), "-7");
  EXPECT_EQ(FormatQuoted(Value::Text("a \"b\"\\\n\x01")), "\"a \\\"b\\\"\\\\\\n\\u{1}\"");
  EXPECT_EQ(FormatQuoted(Value::Float(0.5f)), "0.5");
  EXPECT_EQ(EscapeLineBreaks("one\r\ntwo\\three"), "one\\r\\ntwo\\\\three");
  EXPECT_EQ(HexBytes(std::string("\x00\x7f\xff"
                                 "A",
                                 4)),
            "007fff41");
  EXPECT_EQ(HexBytes(""), "");
  EXPECT_EQ(LocatedMessage("s.qscript", 12, "boom"), "s.qscript:12: boom");
}

}  // namespace
