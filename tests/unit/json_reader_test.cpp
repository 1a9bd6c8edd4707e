// Tests of the descriptor JSON reader: every message with its line and character numbers, the
// pre-pass (byte-order mark, comment removal), numbers, strings and escapes, the value model and
// its look-ups, the error buffer, allocation through the settings (user data, memory limit,
// injected failures, every block released on every path) and hostile inputs (deep nesting,
// truncation, corrupted bytes, huge strings, a 100 MB document on 64-bit builds).
//
// Every text is parsed from a heap block of exactly its length, so a read past the end trips
// AddressSanitizer.
#include "core/json_reader.h"
#include "support/json_tree.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Kestrune::Json::NoneValue;
using Kestrune::Json::Parse;
using Kestrune::Json::Release;
using Kestrune::Json::Settings;
using Kestrune::Json::Type;
using Kestrune::Json::Value;

using QuilletTest::JsonTree;
using QuilletTest::ParsedJson;
using QuilletTest::ParseJson;

std::string StringOf(const Value& value) {
  return std::string(value.asString(), value.stringLength());
}

// A small plug-in descriptor with comments, used by several tests.
const char kDescriptor[] =
    "\xEF\xBB\xBF{\n"
    "  // identifier of the object\n"
    "  \"Identifier\": \"LXEV\",\n"
    "  \"UK English\": {\n"
    "    \"About\": { \"Name\": \"Quillet\", \"Help\": \"Help/Example.chm\", \"URL\": \"https://example.org/q\" },\n"
    "    /* menus follow */\n"
    "    \"ActionMenu\": [ \"Load\", [ 0, \"Load File\" ], \"Separator\" ],\n"
    "    \"Actions\": [ { \"Title\": \"Load File\", \"Parameters\": [ [ \"Text\", \"File name\" ] ] } ],\n"
    "    \"Conditions\": [ { \"Title\": \"On Error\", \"Triggered\": true } ],\n"
    "    \"Expressions\": [ { \"Title\": \"GetErrorStr(\", \"Returns\": \"Text\", \"Scale\": 1.5e0 } ],\n"
    "    \"Properties\": [ { \"Title\": \"XML\", \"DefaultState\": \" \", \"Id\": -7, \"Extra\": null } ]\n"
    "  }\n"
    "}\n";

// ---------------------------------------------------------------------------------------
// Messages

struct MessageCase {
  // Label shown by SCOPED_TRACE when a case fails.
  const char* what;
  // A std::string so that texts with embedded zero bytes, such as the five-byte " [1]\0", keep
  // their full length when handed to ParseJson.
  std::string text;
  // The whole error text, compared for equality, so a changed word or position fails the case.
  const char* message;
};

const MessageCase kMessageCases[] = {
    // Pre-pass: the first byte.
    {"empty text", "",
     "Line 1, char 0: Unrecognised start; not a UTF-8 BOM or brace. Is the JSON not in UTF-8 encoding?"},
    {"root array without white space", "[1]",
     "Line 1, char 0: Unrecognised start; not a UTF-8 BOM or brace. Is the JSON not in UTF-8 encoding?"},
    {"cut byte-order mark", "\xEF\xBB",
     "Line 1, char 0: Unrecognised start; not a UTF-8 BOM or brace. Is the JSON not in UTF-8 encoding?"},
    {"UTF-16 mark", "\xFF\xFE{\0",
     "Line 1, char 0: Unrecognised start; not a UTF-8 BOM or brace. Is the JSON not in UTF-8 encoding?"},
    {"mark and nothing", "\xEF\xBB\xBF", "Line 1, char 0: Unexpected \\0 when seeking value"},
    // Pre-pass: comments (line = line ends before the comment, char = its byte offset).
    {"line comment at the end", "{} // c", "Line 0, char 3: Opened // comment but no newline encountered."},
    {"line comment on line 3", "{\n}\n// c", "Line 2, char 4: Opened // comment but no newline encountered."},
    {"unclosed block comment", "{\n/* c\n c", "Line 2, char 2: Opened /* */ comment without closing it."},
    {"star slash needs both", "{ /* *", "Line 0, char 2: Opened /* */ comment without closing it."},
    // Strings.
    {"end inside a string", " \"abc", "Unexpected EOF in string (at line 1, char 5)"},
    {"end after a backslash", " \"a\\", "Unexpected EOF in string (at line 1, char 4)"},
    {"end inside \\u", " \"\\u12", "Unexpected EOF in string (at line 1, char 6)"},
    {"non-hex digit in \\u", " \"\\u12G4\"", "Invalid character value `G` (at line 1, char 6)"},
    {"non-hex after a high surrogate", " [\"\\uD83D\\uZ\"]", "Invalid character value `Z` (at line 1, char 11)"},
    // After the root.
    {"trailing letter", "{} x", "Line 1, char 3: Trailing garbage: `x`"},
    {"trailing on line 3", "{}\n\n  x", "Line 3, char 3: Trailing garbage: `x`"},
    {"second root", " [1]]", "Line 1, char 4: Trailing garbage: `]`"},
    {"embedded zero byte", std::string(" [1]\0", 5), "Line 1, char 4: Trailing garbage: `\\0`"},
    // Values.
    {"] at the root", " ]", "Line 1, char 1: Unexpected ]"},
    {"] as a member value", "{\"a\":]}", "Line 1, char 5: Unexpected ]"},
    {"no comma in array", " [1 2]", "Line 1, char 4: Expected , before 2"},
    {"brace closes array", " [1}", "Line 1, char 3: Expected , before }"},
    {"no colon", "{\"a\" 1}", "Line 1, char 5: Expected : before 1"},
    {"cut true", " tru", "Line 1, char 1: Unknown value"},
    {"capital in true", " [trUe]", "Line 1, char 2: Unknown value"},
    {"cut false", "{\"a\":fals}", "Line 1, char 5: Unknown value"},
    {"cut null", " [nul]", "Line 1, char 2: Unknown value"},
    {"letter as value", " [x]", "Line 1, char 2: Unexpected x when seeking value"},
    {"invalid UTF-8 as value", " \xFF", "Line 1, char 1: Unexpected \xFF when seeking value"},
    {"single slash", " /", "Line 1, char 1: Unexpected / when seeking value"},
    {"minus alone", " [-x]", "Line 1, char 3: Unexpected x when seeking value"},
    {"trailing comma in array", " [1,]", "Line 1, char 4: Unexpected ] when seeking value"},
    {"leading comma in array", " [,1]", "Line 1, char 2: Unexpected , when seeking value"},
    {"only white space", "   ", "Line 1, char 3: Unexpected \\0 when seeking value"},
    {"end after [", " [", "Line 1, char 2: Unexpected \\0 when seeking value"},
    {"end after element", " [1", "Line 1, char 3: Expected , before \\0"},
    // Objects.
    {"no comma before name", "{\"a\":1 \"b\":2}", "Line 1, char 7: Expected , before \""},
    {"value after value", "{\"a\":1 2}", "Line 1, char 7: Unexpected `2` in object"},
    {"number as name", "{1:2}", "Line 1, char 1: Unexpected `1` in object"},
    {"trailing comma in object", "{\"a\":1,}", "Line 1, char 7: Unexpected `}` in object"},
    {"end after {", "{", "Line 1, char 1: Unexpected `\\0` in object"},
    {"end after name", "{\"a\"", "Line 1, char 4: Unexpected `\\0` in object"},
    {"end after colon", "{\"a\":", "Line 1, char 5: Unexpected `\\0` in object"},
    {"end after member", "{\"a\":1", "Line 1, char 6: Unexpected `\\0` in object"},
    {"end after minus in object", "{\"a\":-", "Line 1, char 6: Unexpected `\\0` in object"},
    // Numbers.
    {"digit after leading zero", "{\"a\":01}", "Line 1, char 6: Unexpected `0` before `1`"},
    {"negative leading zero", " [-00]", "Line 1, char 4: Unexpected `0` before `0`"},
    {"no digit before dot", " -.5", "Line 1, char 2: Expected digit before `.`"},
    {"no digit after dot", " 1.", "Line 1, char 3: Expected digit after `.`"},
    {"exponent right after dot", " [1.e5]", "Line 1, char 4: Expected digit after `.`"},
    {"no digit after e", " 1e", "Line 1, char 3: Expected digit after `e`"},
    {"no digit after E and sign", " [1E+]", "Line 1, char 5: Expected digit after `e`"},
    // Positions count from the last line feed of the text actually parsed: block comments keep
    // their line feeds, a line comment and its line end become "\r\n".
    {"after a block comment", "/* a\nb */ {\n x}", "Line 3, char 2: Unexpected `x` in object"},
    {"after a line comment", "{ // c\n x}", "Line 2, char 2: Unexpected `x` in object"},
    {"after a comment on the same line", "{ /* c */ x}", "Line 1, char 3: Unexpected `x` in object"},
    {"value after a value and a comment", "{\"k\": 1/**/ 2}", "Line 1, char 8: Unexpected `2` in object"},
    {"long space run before the fault", " [1                 x]", "Line 1, char 20: Expected , before x"},
};

// Each case must both return no tree and produce exactly its message; a parse that succeeds where
// it should fail shows up as a non-null root.
TEST(JsonReaderMessages, EachFailureNamesItsLineAndCharacter) {
  for (const MessageCase& c : kMessageCases) {
    SCOPED_TRACE(c.what);
    const ParsedJson result = ParseJson(c.text);
    EXPECT_EQ(result.root.get(), nullptr);
    EXPECT_EQ(result.error, c.message);
  }
}

// The buffer holds one byte more than the size handed to Parse, and every byte starts as '#', so
// the last byte shows whether the reader kept within the given size. The full message is 37
// characters: a size of 10 keeps the first 9 plus the terminating zero, 37 loses the closing
// backtick, 38 and 300 keep it whole, and 1 leaves an empty string.
TEST(JsonReaderMessages, ErrorBufferReceivesTheMessageCutToItsSize) {
  const char text[] = "{} x";
  const std::string full = "Line 1, char 3: Trailing garbage: `x`";
  for (size_t size : {size_t{1}, size_t{10}, full.size(), full.size() + 1, size_t{300}}) {
    SCOPED_TRACE(size);
    std::vector<char> buffer(size + 1, '#');
    // The length 4 leaves out the array's terminating zero, so the reader sees exactly "{} x".
    EXPECT_EQ(Parse(nullptr, text, 4, buffer.data(), size), nullptr);
    // Size is at least 1 in this loop, so size - 1 cannot wrap; one byte of the buffer always goes
    // to the terminating zero.
    const size_t kept = std::min(full.size(), size - 1);
    EXPECT_EQ(std::string(buffer.data()), full.substr(0, kept));
    EXPECT_EQ(buffer[size], '#') << "wrote past the given size";
  }
  // With a size of zero nothing may be written, not even a terminating zero, and a null buffer
  // with size zero is accepted.
  char untouched[4] = "abc";
  EXPECT_EQ(Parse(nullptr, text, 4, untouched, 0), nullptr);
  EXPECT_STREQ(untouched, "abc");
  EXPECT_EQ(Parse(nullptr, text, 4, nullptr, 0), nullptr);
}

// The error buffer is written only on failure; the tree that Parse returns belongs to the caller,
// who hands it back through Release.
TEST(JsonReaderMessages, SuccessLeavesTheBufferAlone) {
  char buffer[8] = "keep";
  const Value* root = Parse(nullptr, "{}", 2, buffer, sizeof buffer);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(buffer, "keep");
  Release(root);
}

// A null pointer with a non-zero length yields the position-less "Unknown error". The same null
// pointer with length 0 goes through the normal first-byte check and fails just as an empty text
// does.
TEST(JsonReaderMessages, NoTextWithALengthIsAnUnknownError) {
  char buffer[128] = "";
  EXPECT_EQ(Parse(nullptr, nullptr, 3, buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "Unknown error");
  // A null text of length 0 is just an empty text.
  EXPECT_EQ(Parse(nullptr, nullptr, 0, buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer,
               "Line 1, char 0: Unrecognised start; not a UTF-8 BOM or brace. Is the JSON not in UTF-8 encoding?");
}

// ---------------------------------------------------------------------------------------
// Pre-pass

TEST(JsonReaderPrePass, ByteOrderMarkParsesLikeTheTextWithoutIt) {
  // Starts with a brace, so it passes the first-byte check with or without the mark in front.
  const std::string body = "{\"a\": [1, \"x\"], \"b\": {\"c\": null}}";
  const ParsedJson plain = ParseJson(body);
  const ParsedJson marked = ParseJson("\xEF\xBB\xBF" + body);
  // Both must succeed; the plain tree is only required to parse, and the checks that follow read
  // the marked one.
  ASSERT_TRUE(plain.root) << plain.error;
  ASSERT_TRUE(marked.root) << marked.error;
  EXPECT_EQ((*marked.root)["a"].length(), 2u);
  EXPECT_EQ((*marked.root)["a"][0].asInteger(), 1);
  EXPECT_EQ(StringOf((*marked.root)["a"][1]), "x");
  EXPECT_EQ((*marked.root)["b"]["c"].type(), Type::Null);
  // The mark is skipped, not checked again: a root array may follow it directly.
  const ParsedJson array = ParseJson("\xEF\xBB\xBF[1]");
  ASSERT_TRUE(array.root) << array.error;
  EXPECT_EQ(array.root->type(), Type::Array);
}

// Each text begins with white space or a comment, and all of them parse, while the bare "[1]" in
// the message table is refused at its first byte.
TEST(JsonReaderPrePass, RootArrayNeedsLeadingWhiteSpace) {
  for (const char* text : {" [1]", "\t[1]", "\r\n[1]", "\n[1]", "/**/[1]"}) {
    SCOPED_TRACE(text);
    const ParsedJson result = ParseJson(text);
    ASSERT_TRUE(result.root) << result.error;
    EXPECT_EQ((*result.root)[0].asInteger(), 1);
  }
}

// One text whose root object must still hold the named member after its comments are removed.
struct CommentCase {
  // Trace label.
  const char* what;
  // Whole document handed to ParseJson.
  const char* text;
  const char* key;       // member of the root object to check
  const char* expected;  // its string value, or null to expect the integer 1
};

const CommentCase kCommentCases[] = {
    {"two slashes inside a string stay", "{\"u\": \"http://x/y\"}", "u", "http://x/y"},
    {"block opener inside a string stays", "{\"u\": \"a/*b*/c\"}", "u", "a/*b*/c"},
    {"line comment before the closing brace", "{\"a\": 1\n// note\n}", "a", nullptr},
    {"line comment ending in CR LF", "{\"a\": 1 // note\r\n}", "a", nullptr},
    {"block comment between members", "{\"a\": 1, /* \"b\": 2, */ \"c\": \"d\"}", "c", "d"},
    {"slash star slash is a whole comment", "/*/{\"a\": 1}", "a", nullptr},
    {"empty block comment", "{/**/\"a\":/**/1/**/}", "a", nullptr},
    {"comment text with quotes", "{/* it's \"quoted */\"a\": 1 // \"also\n}", "a", nullptr},
    {"escaped quote in a string", "{\"q\": \"say \\\"//no\\\"\" // yes\n}", "q", "say \"//no\""},
    {"string ending in a backslash", "{\"p\": \"C:\\\\\" // note\n, \"a\": 1}", "p", "C:\\"},
    {"lone slash kept in a string", "{\"a\": \"/\"}", "a", "/"},
    {"comment after the root", "{\"a\": 1} /* end */", "a", nullptr},
};

// A null expected value means the member must be the integer 1, so a comment that swallowed the
// member shows up as a None type instead.
TEST(JsonReaderPrePass, CommentsAreRemovedOutsideStringsOnly) {
  for (const CommentCase& c : kCommentCases) {
    SCOPED_TRACE(c.what);
    const ParsedJson result = ParseJson(c.text);
    ASSERT_TRUE(result.root) << result.error;
    const Value& member = (*result.root)[c.key];
    if (c.expected == nullptr) {
      EXPECT_EQ(member.type(), Type::Integer);
      EXPECT_EQ(member.asInteger(), 1);
    } else {
      EXPECT_EQ(StringOf(member), c.expected);
    }
  }
}

// A compact rendering of a tree (types, names, values in order): two trees read alike when
// their renderings are equal.
std::string Render(const Value& value) {
  // Objects are rendered entry by entry, using each name's stored length, so names holding zero
  // bytes and duplicate names are compared in document order; arrays list their elements in order.
  switch (value.type()) {
    case Type::Object: {
      std::string text = "{";
      for (size_t i = 0; i < value.length(); ++i) {
        text += std::string(value.entryName(i), value.entryNameLength(i)) + ":" + Render(value.entryValue(i)) + ";";
      }
      return text + "}";
    }
    case Type::Array: {
      std::string text = "[";
      for (size_t i = 0; i < value.length(); ++i) text += Render(value[i]) + ";";
      return text + "]";
    }
    case Type::Integer:
      return "i" + std::to_string(value.asInteger());
    case Type::Double:
      // std::to_string prints six decimal places, so doubles that differ only beyond that render
      // alike; the pairs compared here differ only in where comments stand.
      return "d" + std::to_string(value.asDouble());
    case Type::String:
      return "s" + StringOf(value);
    case Type::Boolean:
      return value.asBool() ? "true" : "false";
    case Type::Null:
      return "null";
    // None falls through to the final return, which also covers any value outside the listed
    // types.
    case Type::None:
      break;
  }
  return "none";
}

TEST(JsonReaderPrePass, CommentsReadAsTheTextWithoutThem) {
  // Wherever a comment stands, the text reads as it does with the comment removed; one inside a
  // number or a word joins its two halves.
  const struct {
    // Trace label.
    const char* what;
    // Text with comments placed between tokens or inside them.
    const char* withComments;
    // The same text with the comments deleted, which must read alike.
    const char* without;
  } cases[] = {
      {"at every white-space place", " /*a*/[/*b*/1/*c*/,//d\n{/*e*/\"k\"/*f*/:/*g*/true/*h*/}/*i*/]/*j*/",
       " [1,{\"k\":true}]"},
      {"inside a number", "{\"k\": 1/**/2}", "{\"k\": 12}"},
      {"after a minus", "{\"k\": -/**/5}", "{\"k\": -5}"},
      {"inside a fraction and an exponent", "{\"k\": 1./**/5e/**/2}", "{\"k\": 1.5e2}"},
      {"inside words", "{\"k\": tr/* */ue, \"n\": nu/**/ll}", "{\"k\": true, \"n\": null}"},
      {"stars inside a block comment", "{/* a * b **/\"k\": 1}", "{\"k\": 1}"},
      {"comment openers inside strings", "{\"k\": \"/*//*/\" /* c */}", "{\"k\": \"/*//*/\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ParsedJson commented = ParseJson(c.withComments);
    const ParsedJson plain = ParseJson(c.without);
    ASSERT_TRUE(commented.root) << commented.error;
    ASSERT_TRUE(plain.root) << plain.error;
    EXPECT_EQ(Render(*commented.root), Render(*plain.root));
  }
}

TEST(JsonReaderPrePass, CallersTextIsNeitherChangedNorReleased) {
  // A std::string's buffer: releasing it or writing into it would be caught by the sanitizers
  // or by the comparison below.
  const std::string original(kDescriptor);
  std::string text = original;
  char error[128] = "";
  const Value* root = Parse(nullptr, text.data(), text.size(), error, sizeof error);
  ASSERT_NE(root, nullptr) << error;
  EXPECT_EQ(text, original);
  Release(root);
}

// ---------------------------------------------------------------------------------------
// Numbers

TEST(JsonReaderNumbers, IntegersAccumulateIn64BitsAndWrapBeyond) {
  // The expected values are the digits taken modulo 2^64 and read as signed: 9223372036854775808
  // becomes the minimum, 18446744073709551615 becomes -1 and 18446744073709551617 becomes 1. For
  // 10^20, subtracting five times 2^64 leaves 7766279631452241920. A minus sign on zero still
  // gives the integer 0.
  const struct {
    const char* text;
    int64_t value;
  } cases[] = {
      {" 0", 0},
      {" -0", 0},
      {" 123", 123},
      {" -45", -45},
      {" 9223372036854775807", std::numeric_limits<int64_t>::max()},
      {" -9223372036854775808", std::numeric_limits<int64_t>::min()},
      {" 9223372036854775808", std::numeric_limits<int64_t>::min()},
      {" 18446744073709551615", -1},
      {" 18446744073709551617", 1},
      {" 100000000000000000000", 7766279631452241920},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedJson result = ParseJson(c.text);
    ASSERT_TRUE(result.root) << result.error;
    EXPECT_EQ(result.root->type(), Type::Integer);
    EXPECT_EQ(result.root->asInteger(), c.value);
  }
}

// A fraction or an exponent always makes a Double. Exponents beyond the double range give infinity
// or zero rather than wrapping: 1e400, and 1.0e followed by a long run of nines, both give
// infinity, 1e-400 gives 0, and a zero mantissa stays 0 whatever its exponent.
TEST(JsonReaderNumbers, FractionOrExponentMakesADouble) {
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {" 1.5", 1.5},
      {" -0.25", -0.25},
      {" 2.5e2", 250.0},
      {" 1E3", 1000.0},
      {" 1e+3", 1000.0},
      {" 25e-1", 2.5},
      {" 0.000001", 1e-6},
      {" 3.14159", 3.14159},
      {" 0.1234567890123456789012345", 0.12345678901234568},
      {" 12345678901234567890.5", 12345678901234567890.5},
      {" 1e400", infinity},
      {" -1e400", -infinity},
      {" 1e-400", 0.0},
      {" 0e99999999999999999999", 0.0},
      {" 1.0e99999999999999999999999", infinity},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedJson result = ParseJson(c.text);
    ASSERT_TRUE(result.root) << result.error;
    EXPECT_EQ(result.root->type(), Type::Double);
    // Infinities are compared exactly; finite values go through EXPECT_DOUBLE_EQ, which accepts a
    // difference of up to four units in the last place.
    if (std::isinf(c.value)) {
      EXPECT_EQ(result.root->asDouble(), c.value);
    } else {
      EXPECT_DOUBLE_EQ(result.root->asDouble(), c.value);
    }
  }
  // -0.0 compares equal to 0.0, so only the sign bit shows that the minus was kept; " -0" in the
  // integer test gives the integer 0 instead.
  const ParsedJson negativeZero = ParseJson(" -0.0");
  ASSERT_TRUE(negativeZero.root);
  EXPECT_TRUE(std::signbit(negativeZero.root->asDouble()));
}

TEST(JsonReaderNumbers, LongIntegerPartsRoundDigitByDigit) {
  // The integer part of a double is the digit-by-digit sum in doubles. Up to 15 digits no step
  // of that sum rounds; from 17 digits on the steps can round differently from one conversion.
  if (FLT_EVAL_METHOD != 0) GTEST_SKIP() << "double sums are evaluated in a wider precision here (x87)";
  // Reproduces the reading of the integer part: each step multiplies the sum by 10 and adds one
  // digit, both in doubles, so a step may round once the sum exceeds 2^53.
  const auto digitByDigit = [](const std::string& digits) {
    double sum = 0.0;
    for (char digit : digits) sum = sum * 10.0 + (digit - '0');
    return sum;
  };
  ASSERT_NE(digitByDigit("80572271384302296"), static_cast<double>(80572271384302296ull))
      << "the 17-digit case below must tell the two readings apart";
  const char* integerParts[] = {"7", "123456789012345", "999999999999999", "1234567890123456",
                                "80572271384302296", "48715351674068227", "26456607316119211"};
  for (const char* digits : integerParts) {
    for (const char* tail : {".5", "e0", ".25e1"}) {
      const std::string text = std::string(" ") + digits + tail;
      SCOPED_TRACE(text);
      const ParsedJson result = ParseJson(text);
      ASSERT_TRUE(result.root) << result.error;
      const double integerPart = digitByDigit(digits);
      // The expectation depends on the tail. ".5" adds 0.5 to the integer part and "e0" leaves it
      // as it is. ".25e1" adds 0.25 and then multiplies by 10, so "7.25e1" must give (7 + 0.25) *
      // 10 = 72.5. The second character of the tail ('5', '0' or '2') picks the branch.
      const double expected = tail[1] == '5' ? integerPart + 0.5 : tail[1] == '0' ? integerPart : (integerPart + 0.25) * 10.0;
      EXPECT_EQ(result.root->asDouble(), expected);
    }
  }
}

// Compared with EXPECT_EQ rather than within units in the last place, so 0.25e-1 must give exactly
// the same double as the literal 0.025.
TEST(JsonReaderNumbers, ShortDoublesAreCorrectlyRounded) {
  // Numbers of the descriptor's kind come out as the correctly rounded double.
  const struct {
    const char* text;
    double value;
  } exact[] = {{" 0.25e-1", 0.025}, {" 5.25e-1", 0.525}, {" 1.1", 1.1}, {" -7.125", -7.125}, {" 100.5", 100.5}};
  for (const auto& c : exact) {
    SCOPED_TRACE(c.text);
    const ParsedJson result = ParseJson(c.text);
    ASSERT_TRUE(result.root) << result.error;
    EXPECT_EQ(result.root->asDouble(), c.value);
  }
}

// ---------------------------------------------------------------------------------------
// Strings

TEST(JsonReaderStrings, EscapesDecodeToUtf8Bytes) {
  const struct {
    const char* what;
    std::string json;  // inside the quotation marks
    std::string bytes;
  } cases[] = {
      {"control escapes", "\\b\\f\\n\\r\\t", "\b\f\n\r\t"},
      {"quote, backslash, slash", "\\\"\\\\\\/", "\"\\/"},
      {"any other byte is itself", "\\q\\'\\1", "q'1"},
      {"one byte up to 0x7F", "\\u0041\\u007F", "A\x7F"},
      {"two bytes up to 0x7FF", "\\u00A9\\u07FF", "\xC2\xA9\xDF\xBF"},
      {"three bytes above", "\\u20AC\\uFFFF", "\xE2\x82\xAC\xEF\xBF\xBF"},
      {"lower-case hex", "\\u00e9", "\xC3\xA9"},
      {"surrogate pair is one character", "\\uD83D\\uDE00", "\xF0\x9F\x98\x80"},
      {"lone high surrogate", "\\uD83Dx", "\xED\xA0\xBDx"},
      {"low before high stays two", "\\uDE00\\uD83D", "\xED\xB8\x80\xED\xA0\xBD"},
      {"high then non-surrogate", "\\uD83D\\u0041",
       "\xED\xA0\xBD"
       "A"},
      {"high then a unit above the low surrogates", "\\uD83D\\uE000", "\xED\xA0\xBD\xEE\x80\x80"},
      {"escaped zero", "a\\u0000b", std::string("a\0b", 3)},
      {"raw UTF-8 passes", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
      {"invalid UTF-8 passes unchanged", "\xFF\xC3(\xED\xA0\x80", "\xFF\xC3(\xED\xA0\x80"},
      {"raw control bytes pass", std::string("a\tb\nc\0d", 7), std::string("a\tb\nc\0d", 7)},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The leading space takes the text past the first-byte check, which refuses a text that starts
    // with a quotation mark.
    const ParsedJson result = ParseJson(" \"" + c.json + "\"");
    ASSERT_TRUE(result.root) << result.error;
    ASSERT_EQ(result.root->type(), Type::String);
    EXPECT_EQ(StringOf(*result.root), c.bytes);
    // Each decoded string is followed by a zero byte even when it holds zero bytes of its own, so
    // asString can also be read as a C string up to its first zero.
    EXPECT_EQ(result.root->asString()[c.bytes.size()], '\0') << "strings end in a zero byte";
  }
}

TEST(JsonReaderStrings, StopBytesAreFoundAtEveryOffset) {
  // Plain runs are searched several bytes at a time: a quotation mark or backslash at any
  // place, the end of the text at any place, and bytes that differ from those two only in the
  // high bit (0xA2, 0xDC) must all be told apart.
  const std::string filler = "a\xA2\xDC";
  for (size_t before = 0; before < 40; ++before) {
    std::string prefix;
    for (size_t i = 0; i < before; ++i) prefix += filler[i % filler.size()];
    SCOPED_TRACE(before);
    const ParsedJson plain = ParseJson(" \"" + prefix + "\"");
    ASSERT_TRUE(plain.root) << plain.error;
    // With no escape, the prefix must come back byte for byte, the high-bit bytes included.
    EXPECT_EQ(StringOf(*plain.root), prefix);
    // Each escape sits between two copies of the prefix, so the search must also resume correctly
    // after an escape at every offset.
    for (const auto& escape : {std::make_pair("\\\"", "\""), std::make_pair("\\\\", "\\"), std::make_pair("\\n", "\n")}) {
      const ParsedJson result = ParseJson(" \"" + prefix + escape.first + prefix + "\"");
      ASSERT_TRUE(result.root) << result.error;
      EXPECT_EQ(StringOf(*result.root), prefix + escape.second + prefix);
    }
    const ParsedJson cut = ParseJson(" \"" + prefix);
    // The end-of-text position equals the text's length: the space and the quote take two bytes,
    // so a 5-byte prefix reports char 7.
    EXPECT_EQ(cut.error, "Unexpected EOF in string (at line 1, char " + std::to_string(2 + before) + ")");
  }
}

TEST(JsonReaderStrings, NamesAreDecodedLikeValues) {
  const ParsedJson result = ParseJson("{\"\\u00A9 \\\"x\\\"\": 1, \"a\\u0000b\": 2}");
  ASSERT_TRUE(result.root) << result.error;
  EXPECT_EQ((*result.root)["\xC2\xA9 \"x\""].asInteger(), 1);
  EXPECT_EQ(result.root->entryNameLength(1), 3u);
  EXPECT_EQ(std::string(result.root->entryName(1), 3), std::string("a\0b", 3));
  EXPECT_TRUE((*result.root)["a"].isNone()) << "a key is matched on its whole length";
}

// ---------------------------------------------------------------------------------------
// Value model

TEST(JsonReaderValues, WhiteSpaceRunsOfEveryLengthAreSkipped) {
  // Runs of spaces are skipped several bytes at a time, up to the text's end.
  for (size_t run = 0; run < 20; ++run) {
    const std::string spaces(run, ' ');
    // Each line break is followed by run spaces, so every position after a break depends on run.
    const std::string text = " [" + spaces + "1," + spaces + "\n" + spaces + "\t2\r\n" + spaces + "]" + spaces;
    SCOPED_TRACE(run);
    const ParsedJson result = ParseJson(text);
    ASSERT_TRUE(result.root) << result.error;
    ASSERT_EQ(result.root->length(), 2u);
    EXPECT_EQ((*result.root)[1].asInteger(), 2);
    EXPECT_EQ(ParseJson(text + "x").error, "Line 3, char " + std::to_string(2 * run + 2) + ": Trailing garbage: `x`");
  }
}

// Each enumerator's number is checked on its own, so reordering Type or inserting a member into it
// fails here.
TEST(JsonReaderValues, TypeCodesAreFixed) {
  EXPECT_EQ(static_cast<int>(Type::None), 0);
  EXPECT_EQ(static_cast<int>(Type::Object), 1);
  EXPECT_EQ(static_cast<int>(Type::Array), 2);
  EXPECT_EQ(static_cast<int>(Type::Integer), 3);
  EXPECT_EQ(static_cast<int>(Type::Double), 4);
  EXPECT_EQ(static_cast<int>(Type::String), 5);
  EXPECT_EQ(static_cast<int>(Type::Boolean), 6);
  EXPECT_EQ(static_cast<int>(Type::Null), 7);
}

// "1.0" is a Double although its value is whole: the text alone decides the type.
TEST(JsonReaderValues, EachLiteralGivesItsType) {
  const ParsedJson result = ParseJson(" [{}, [], 1, 1.0, \"s\", true, false, null]");
  ASSERT_TRUE(result.root) << result.error;
  const Value& a = *result.root;
  const Type expected[] = {Type::Object, Type::Array,   Type::Integer, Type::Double,
                           Type::String, Type::Boolean, Type::Boolean, Type::Null};
  ASSERT_EQ(a.length(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(a[i].type(), expected[i]) << i;
  EXPECT_TRUE(a[5].asBool());
  EXPECT_FALSE(a[6].asBool());
  // Accessors of another type answer neutral values.
  EXPECT_EQ(a[4].asInteger(), 0);
  EXPECT_STREQ(a[2].asString(), "");
  EXPECT_EQ(a[2].stringLength(), 0u);
  EXPECT_EQ(a[2].asDouble(), 1.0) << "an integer reads as a double";
  EXPECT_EQ(a[3].asInteger(), 0) << "a double is not an integer";
  EXPECT_FALSE(a[2].asBool());
  EXPECT_EQ(a[4].length(), 0u) << "length counts only entries and elements";
}

// Duplicate names are kept as separate entries. A key look-up scans in document order and returns
// the first entry whose name matches the key in length and bytes, case included, so "k" gives 1,
// not 3.
TEST(JsonReaderValues, KeyLookUpTakesTheFirstExactMatch) {
  const ParsedJson result = ParseJson("{\"k\": 1, \"K\": 2, \"k\": 3, \"kk\": 4, \"\": 5}");
  ASSERT_TRUE(result.root) << result.error;
  const Value& o = *result.root;
  EXPECT_EQ(o.length(), 5u) << "duplicate names remain";
  EXPECT_EQ(o["k"].asInteger(), 1);
  EXPECT_EQ(o["K"].asInteger(), 2);
  EXPECT_EQ(o["kk"].asInteger(), 4);
  EXPECT_EQ(o[""].asInteger(), 5);
  // A miss returns the one shared none value, which is why the check compares addresses.
  EXPECT_EQ(&o["missing"], &NoneValue());
  EXPECT_EQ(&o["kj"], &NoneValue()) << "a name of the same length and first byte is compared to its end";
  EXPECT_EQ(&o[static_cast<const char*>(nullptr)], &NoneValue());
  // Entries by position, in document order, duplicates included.
  const char* names[] = {"k", "K", "k", "kk", ""};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_STREQ(o.entryName(i), names[i]);
    EXPECT_EQ(o.entryValue(i).asInteger(), static_cast<int64_t>(i + 1));
  }
  // An entry index past the end gives a null name, a length of 0 and the none value.
  EXPECT_EQ(o.entryName(5), nullptr);
  EXPECT_EQ(o.entryNameLength(5), 0u);
  EXPECT_EQ(&o.entryValue(5), &NoneValue());
  EXPECT_EQ(&o[0], &NoneValue()) << "an object has no index look-up";
}

// Out-of-range indexes, of either sign, and look-ups of the wrong kind all give the shared none
// value, and a chain of look-ups through it keeps answering with that value.
TEST(JsonReaderValues, IndexLookUpAndMissesAnswerTheNoneValue) {
  const ParsedJson result = ParseJson(" [10, [20, 30], \"s\"]");
  ASSERT_TRUE(result.root) << result.error;
  const Value& a = *result.root;
  EXPECT_EQ(a[0].asInteger(), 10);
  EXPECT_EQ(a[size_t{1}][1].asInteger(), 30);
  EXPECT_EQ(&a[3], &NoneValue());
  EXPECT_EQ(&a[-1], &NoneValue());
  EXPECT_EQ(&a[std::numeric_limits<size_t>::max()], &NoneValue());
  EXPECT_EQ(&a["s"], &NoneValue()) << "an array has no key look-up";
  EXPECT_EQ(&a[2][0], &NoneValue()) << "a string has no elements";
  EXPECT_EQ(a[2].entryName(0), nullptr);
  // The none value answers every look-up with itself and has no parent.
  const Value& none = NoneValue();
  EXPECT_EQ(none.type(), Type::None);
  EXPECT_TRUE(none.isNone());
  EXPECT_EQ(&none["x"][3]["y"], &none);
  EXPECT_EQ(none.length(), 0u);
  EXPECT_EQ(none.parent(), nullptr);
  EXPECT_STREQ(none.asString(), "");
}

// Parent links are checked on object members, on array elements and on members of an object inside
// an array; only the root has none.
TEST(JsonReaderValues, EveryValueKnowsItsParent) {
  const ParsedJson result = ParseJson("{\"a\": [1, {\"b\": \"c\"}], \"d\": {}}");
  ASSERT_TRUE(result.root) << result.error;
  const Value& root = *result.root;
  EXPECT_EQ(root.parent(), nullptr);
  EXPECT_EQ(root["a"].parent(), &root);
  EXPECT_EQ(root["a"][0].parent(), &root["a"]);
  EXPECT_EQ(root["a"][1].parent(), &root["a"]);
  EXPECT_EQ(root["a"][1]["b"].parent(), &root["a"][1]);
  EXPECT_EQ(root["d"].parent(), &root);
}

// entryName(1) is "UK English", which shows that the comment before "Identifier" leaves no entry
// behind and that member order follows the document.
TEST(JsonReaderValues, DescriptorReadsAsTheFrameworkExpects) {
  const ParsedJson result = ParseJson(kDescriptor);
  ASSERT_TRUE(result.root) << result.error;
  const Value& root = *result.root;
  EXPECT_EQ(StringOf(root["Identifier"]), "LXEV");
  EXPECT_EQ(std::string(root.entryName(1)), "UK English");
  const Value& language = root["UK English"];
  EXPECT_EQ(StringOf(language["About"]["Name"]), "Quillet");
  EXPECT_EQ(StringOf(language["About"]["Help"]), "Help/Example.chm");
  EXPECT_EQ(StringOf(language["About"]["URL"]), "https://example.org/q");
  EXPECT_EQ(language["ActionMenu"][1][0].asInteger(), 0);
  EXPECT_EQ(StringOf(language["Actions"][0]["Parameters"][0][1]), "File name");
  EXPECT_TRUE(language["Conditions"][0]["Triggered"].asBool());
  EXPECT_EQ(language["Expressions"][0]["Scale"].asDouble(), 1.5);
  EXPECT_EQ(language["Properties"][0]["Id"].asInteger(), -7);
  EXPECT_EQ(language["Properties"][0]["Extra"].type(), Type::Null);
}

// Both calls must return without effect, and the none value stays usable afterwards.
TEST(JsonReaderValues, ReleaseIgnoresNullAndTheNoneValue) {
  Release(nullptr);
  Release(&NoneValue());
  EXPECT_EQ(NoneValue().type(), Type::None);
}

// ---------------------------------------------------------------------------------------
// Allocation through the settings

// Counts the blocks of one parse; reached only through the settings' user data.
struct HeapLedger {
  // Every allocation request, counted before the failure check, including the one made to fail.
  size_t calls = 0;
  size_t failOnCall = 0;  // 1-based; 0 never fails
  // Total size of all successful allocations; releases do not lower it, so after a parse it is the
  // sum of every granted request.
  size_t bytes = 0;
  // Blocks handed out and not yet released; if it is empty at the end, every block came back.
  std::set<void*> live;
  // Releases of a block not in live, as a second release or a block from elsewhere would be.
  size_t strayReleases = 0;
};

// The counter goes up before the comparison, so failOnCall = 3 makes exactly the third request
// return null, and later requests succeed again. Null results are never recorded in live or bytes.
void* LedgerAllocate(size_t size, int zeroFill, void* userData) {
  HeapLedger& ledger = *static_cast<HeapLedger*>(userData);
  if (++ledger.calls == ledger.failOnCall) return nullptr;
  // The reader's zero-fill flag chooses calloc over malloc.
  void* block = zeroFill != 0 ? std::calloc(1, size) : std::malloc(size);
  if (block != nullptr) {
    ledger.live.insert(block);
    ledger.bytes += size;
  }
  return block;
}

// Frees the block in every case; a block missing from live only raises strayReleases.
void LedgerRelease(void* block, void* userData) {
  HeapLedger& ledger = *static_cast<HeapLedger*>(userData);
  if (ledger.live.erase(block) == 0) ++ledger.strayReleases;
  std::free(block);
}

// The fields are given in the order limit, allocate, release, user data; the default limit of 0 is
// what lets the unlimited measuring parse below succeed.
Settings LedgerSettings(HeapLedger& ledger, size_t memoryLimit = 0) {
  return Settings{memoryLimit, LedgerAllocate, LedgerRelease, &ledger};
}

// Inside the braces the parse must have gone through the ledger. Once result is destroyed at the
// closing brace, the ledger must be empty with no stray release, so the tree goes back through
// LedgerRelease.
TEST(JsonReaderAllocation, TreeComesFromTheSettingsAndIsReleasedAsAWhole) {
  HeapLedger ledger;
  const Settings settings = LedgerSettings(ledger);
  {
    const ParsedJson result = ParseJson(kDescriptor, &settings);
    ASSERT_TRUE(result.root) << result.error;
    EXPECT_GE(ledger.calls, 1u);
    // Everything allocated for the work of parsing has already been released when Parse returns;
    // the finished tree is a single block.
    EXPECT_EQ(ledger.live.size(), 1u) << "only the tree outlives the parse";
  }
  EXPECT_TRUE(ledger.live.empty());
  EXPECT_EQ(ledger.strayReleases, 0u);
}

// Each text fails at a different stage; the last one nests arrays deep enough to make the table
// grow and never closes them.
TEST(JsonReaderAllocation, EveryFailureReleasesWhatItAllocated) {
  const char* failing[] = {
      "{\"a\": [1, 2, {\"b\": \"c\"}], \"d\": tru}",  // late grammar error
      "{\"a\": [1, 2, {\"b\": \"c\"}], \"d\": \"x}",  // end in a string
      "{\"a\": [1, /* c */ 2, {\"b\": \"\\uZ\"}]}",   // error in a text whose comments were removed
      "{\"a\": [1, /* c */ 2]} // no newline",        // comment error after a removed comment
      " [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",  // table grown
  };
  for (const char* text : failing) {
    SCOPED_TRACE(text);
    HeapLedger ledger;
    const Settings settings = LedgerSettings(ledger);
    const ParsedJson result = ParseJson(text, &settings);
    EXPECT_EQ(result.root.get(), nullptr);
    EXPECT_FALSE(result.error.empty());
    // Every block allocated before the failure must be back, and none may be released twice.
    EXPECT_TRUE(ledger.live.empty());
    EXPECT_EQ(ledger.strayReleases, 0u);
  }
}

TEST(JsonReaderAllocation, MemoryLimitBoundsEveryRequestOfTheParse) {
  // Find the smallest limit that lets the descriptor through; below it every parse fails
  // with the allocation message and leaves nothing behind.
  HeapLedger unlimited;
  const Settings measuring = LedgerSettings(unlimited);
  {
    const ParsedJson result = ParseJson(kDescriptor, &measuring);
    ASSERT_TRUE(result.root) << result.error;
  }
  // needed is the sum of every allocation the successful parse made, including blocks released
  // before Parse returned.
  const size_t needed = unlimited.bytes;
  ASSERT_GT(needed, 0u);
  // Limits of 1 byte, half the need and one byte short of it must all fail with the allocation
  // message.
  for (size_t limit : {size_t{1}, needed / 2, needed - 1}) {
    SCOPED_TRACE(limit);
    HeapLedger ledger;
    const Settings settings = LedgerSettings(ledger, limit);
    const ParsedJson result = ParseJson(kDescriptor, &settings);
    EXPECT_EQ(result.root.get(), nullptr);
    EXPECT_EQ(result.error, "Memory allocation failure");
    // The total actually handed out stays within the limit, so a request that would pass the limit
    // is refused without reaching the allocator.
    EXPECT_LE(ledger.bytes, limit);
    EXPECT_TRUE(ledger.live.empty());
  }
  // A limit equal to the measured total must be enough for the same text.
  HeapLedger exact;
  const Settings settings = LedgerSettings(exact, needed);
  const ParsedJson result = ParseJson(kDescriptor, &settings);
  EXPECT_TRUE(result.root) << result.error;
  // The limit also applies with the C run-time's functions.
  const Settings defaults{1, nullptr, nullptr, nullptr};
  EXPECT_EQ(ParseJson(kDescriptor, &defaults).error, "Memory allocation failure");
}

TEST(JsonReaderAllocation, EachFailedAllocationFailsCleanly) {
  // Deep enough to grow the first pass's table, with a comment to be skipped on the way.
  std::string text = "{\"x\": /* c */ ";
  for (int i = 0; i < 200; ++i) text += "[";
  for (int i = 0; i < 200; ++i) text += "]";
  text += "}";
  // call is the 1-based request made to fail; the loop ends at the first call number with which
  // the parse succeeds.
  size_t call = 1;
  for (;; ++call) {
    SCOPED_TRACE(call);
    HeapLedger ledger;
    ledger.failOnCall = call;
    const Settings settings = LedgerSettings(ledger);
    const ParsedJson result = ParseJson(text, &settings);
    if (result.root) break;
    EXPECT_EQ(result.error, "Memory allocation failure");
    EXPECT_TRUE(ledger.live.empty());
    // Stops the loop if the parse never succeeds, which would otherwise run without end.
    ASSERT_LT(call, 100u);
  }
  EXPECT_GE(call, 4u) << "the marks, the table grown twice and the tree are separate requests";
}

// ---------------------------------------------------------------------------------------
// Hostile inputs

TEST(JsonReaderHostile, DeepNestingDoesNotUseTheCallStack) {
  const size_t depth = 100000;
  const std::string open = " " + std::string(depth, '[');
  const ParsedJson unclosed = ParseJson(open);
  // The space and the 100000 brackets fill offsets 0 to 100000, so the end of the text is char
  // 100001.
  EXPECT_EQ(unclosed.error, "Line 1, char 100001: Unexpected \\0 when seeking value");

  // Closed to the same depth, the nesting must parse into a whole tree.
  const ParsedJson closed = ParseJson(open + std::string(depth, ']'));
  ASSERT_TRUE(closed.root) << closed.error;
  const Value* deepest = closed.root.get();
  // depth - 1 steps from the root reach the innermost array, which is empty.
  for (size_t i = 1; i < depth; ++i) deepest = &(*deepest)[0];
  EXPECT_EQ(deepest->type(), Type::Array);
  EXPECT_EQ(deepest->length(), 0u);
  size_t levels = 0;
  // Walking the parent links back up must take exactly as many steps as walking down did.
  for (const Value* v = deepest; v->parent() != nullptr; v = v->parent()) ++levels;
  EXPECT_EQ(levels, depth - 1);

  // The outer brace plus one "k":{ per level makes depth + 1 objects, closed by as many braces.
  std::string objects = "{";
  for (size_t i = 0; i < depth; ++i) objects += "\"k\":{";
  const ParsedJson deepObjects = ParseJson(objects + std::string(depth + 1, '}'));
  ASSERT_TRUE(deepObjects.root) << deepObjects.error;
}

TEST(JsonReaderHostile, EveryTruncationFailsCleanly) {
  const std::string full(kDescriptor);
  // Lengths stop at size - 2, so every prefix lacks at least the closing brace. Lengths 0 and 1
  // exercise the first-byte check and a cut byte-order mark.
  for (size_t length = 0; length + 1 < full.size(); ++length) {
    SCOPED_TRACE(length);
    HeapLedger ledger;
    const Settings settings = LedgerSettings(ledger);
    const ParsedJson result = ParseJson(full.substr(0, length), &settings);
    EXPECT_EQ(result.root.get(), nullptr);
    EXPECT_FALSE(result.error.empty());
    // Every prefix must get a positioned message rather than the generic one.
    EXPECT_NE(result.error, "Unknown error");
    EXPECT_TRUE(ledger.live.empty());
  }
}

TEST(JsonReaderHostile, CorruptedBytesNeverBreakTheReader) {
  // Each byte of the descriptor replaced by bytes that change the structure; whatever the
  // outcome, the tree (if any) is whole and every block comes back.
  const std::string full(kDescriptor);
  // Each replacement can alter the structure: a zero byte, invalid UTF-8, string and escape
  // markers, brackets, comment characters, a line feed and a comma.
  const char replacements[] = {'\0', '\xFF', '"', '\\', '{', '[', ']', '}', '/', '*', '\n', ','};
  for (size_t at = 0; at < full.size(); ++at) {
    for (char replacement : replacements) {
      std::string text = full;
      text[at] = replacement;
      HeapLedger ledger;
      const Settings settings = LedgerSettings(ledger);
      const ParsedJson result = ParseJson(text, &settings);
      // Some replacements still parse, such as a line feed in place of a space between tokens. The
      // tree is then held until result is destroyed, so the ledger is checked only after failures.
      if (result.root) {
        EXPECT_EQ(result.root->parent(), nullptr);
      } else {
        EXPECT_FALSE(result.error.empty());
        EXPECT_TRUE(ledger.live.empty()) << "at " << at;
      }
    }
  }
}

TEST(JsonReaderHostile, HugeStringIsKeptWhole) {
  const size_t size = size_t{32} << 20;
  std::string text = " [\"";
  text.append(size, 'a');
  // The text's first three bytes are the space, the bracket and the quote, so this puts a raw 0xE9
  // at byte size / 2 of the string itself.
  text[3 + size / 2] = '\xE9';
  text += "\\u00A9\"]";
  const ParsedJson result = ParseJson(text);
  ASSERT_TRUE(result.root) << result.error;
  const Value& s = (*result.root)[0];
  ASSERT_EQ(s.stringLength(), size + 2);
  EXPECT_EQ(s.asString()[size / 2], '\xE9');
  EXPECT_EQ(std::string(s.asString() + size, 2), "\xC2\xA9");
}

#if UINTPTR_MAX > 0xFFFFFFFFu
// 100 MB in memory; only where the address space makes that ordinary.
TEST(JsonReaderHostile, HundredMegabyteDocumentParses) {
  const std::string entry =
      "{\"Title\": \"Load File\", \"Parameters\": [[\"Text\", \"File name\"]], \"Flags\": 12, \"Scale\": 0.5},\n";
  // One entry more than 100 MiB divided by the entry's length, so the text reaches at least 100
  // MiB.
  const size_t count = (size_t{100} << 20) / entry.size() + 1;
  std::string text = "{\"Actions\": [\n";
  text.reserve(count * entry.size() + 64);
  for (size_t i = 0; i < count; ++i) text += entry;
  // The last entry ends in ",\n"; both bytes are blanked, because a comma before "]" is refused.
  text.back() = ' ';
  text[text.size() - 2] = ' ';  // the last entry's comma
  text += "]}";
  ASSERT_GE(text.size(), size_t{100} << 20);
  const ParsedJson result = ParseJson(text);
  ASSERT_TRUE(result.root) << result.error;
  const Value& actions = (*result.root)["Actions"];
  ASSERT_EQ(actions.length(), count);
  EXPECT_EQ(StringOf(actions[count - 1]["Parameters"][0][1]), "File name");
  EXPECT_EQ(actions[count / 2]["Flags"].asInteger(), 12);
  // The last element still links back to the array, which checks parent links at the far end of a
  // very large array.
  EXPECT_EQ(actions[count - 1].parent(), &actions);
}
#endif

}  // namespace
