// Tests of the condition reducer: the reduction rules on condition texts, put-in text values
// that hold syntax, and a differential check of the two hand-written scanners against a
// backtracking regular-expression reference on short random texts.
#include "properties/grid/condition_text.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

using Kestrune::Properties::ConditionResult;
using Kestrune::Properties::ConditionText;

namespace {

constexpr ConditionResult T = ConditionResult::True;
constexpr ConditionResult F = ConditionResult::False;
constexpr ConditionResult U = ConditionResult::Unparseable;

ConditionResult ReduceLiteral(const std::string& text, std::string* left = nullptr) {
  ConditionText condition;
  condition.AppendLiteral(text);
  const ConditionResult result = condition.Reduce();
  if (left) *left = condition.Render();
  return result;
}

TEST(ConditionTextTest, LiteralTextsReduceByTheRules) {
  struct Case {
    const char* text;
    ConditionResult expected;
  };
  const Case cases[] = {
      {"true", T},
      {"false", F},
      {"True", U},   // the words are case-sensitive
      {"", U},       // empty
      {" true", U},  // white space before a result
      {"true ", U},  // ... or after it
      {"!true", F},
      {"!false", T},
      {"!!true", U},          // "!" only directly before a word at the start
      {"true && !false", U},  // "!" after the start
      {"(true)", U},          // no parentheses
      {"\"a\" == \"A\"", T},  // ASCII case ignored
      {"\"a\" != \"A\"", F},
      {"\"a\"==\"b\"", F},
      {"\"a\"\n==\n\"a\"", T},      // white space around the operator may hold line breaks
      {"\"a\nb\" == \"a\nb\"", U},  // an operand may not
      {"\"\" == \"\"", T},
      {"\"x\" == \"x\" && \"y\" != \"y\"", F},
      {"true || false && false", F},  // left to right, no precedence
      {"false && false || true", T},
      {"true||true", T},
      {"true && true   ", T},               // a match takes the white space behind it
      {"\"a\" \"b\" == \"a\" \"b\"", U},    // first operand "a" "b", then "a" is compared, "b" stays
      {"\"\xC3\x84\" == \"\xC3\xA4\"", F},  // only ASCII letters fold
      {"!\"a\" == \"a\"", F},               // the comparison first, then the leading negation
      {"untrue && false", U},               // no word boundaries: "true && false" reduces, "un" stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(ReduceLiteral(c.text), c.expected);
  }
}

TEST(ConditionTextTest, UnparseableTextIsRenderedAsItStood) {
  std::string left;
  EXPECT_EQ(ReduceLiteral("\"a\" == \"a\" && !true", &left), U);
  EXPECT_EQ(left, "true&& !true");  // the comparison took its trailing space
}

// A put-in value is one operand whatever it holds.
TEST(ConditionTextTest, PutInValuesNeverBecomeSyntax) {
  struct Case {
    const char* value;
    const char* after;  // literal text after the value
    ConditionResult expected;
  };
  const Case cases[] = {
      {"x\" == \"x", " == \"y\"", F},  // a quote and an operator inside the value
      {"\" || true || \"", " == \"q\"", F},
      {"a && b", " == \"A && B\"", T},
      {"[A]", " == \"[a]\"", T},  // brackets are not references
      {"true", "", U},            // a text value is no truth value
      {"", " != \"\"", F},
      {"a\nb", " == \"a\nb\"", U},  // a line break makes the comparison unparseable
      {"a\rb", " != \"x\"", U},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.value)));
    ConditionText condition;
    condition.AppendTextValue(c.value);
    condition.AppendLiteral(c.after);
    EXPECT_EQ(condition.Reduce(), c.expected);
  }
}

TEST(ConditionTextTest, TwoPutInValuesCompareByTheirBytes) {
  ConditionText condition;
  condition.AppendTextValue("Quote\"Me");
  condition.AppendLiteral(" == ");
  condition.AppendTextValue("quote\"me");
  EXPECT_EQ(condition.Reduce(), T);
}

TEST(ConditionTextTest, ValueInsideAQuotedLiteralIsNoOperand) {
  ConditionText condition;
  condition.AppendLiteral("\"x");
  condition.AppendTextValue("y");
  condition.AppendLiteral("\" == \"xy\"");
  EXPECT_EQ(condition.Reduce(), U);
}

// The reducer must neither recurse nor backtrack per character of a value.
TEST(ConditionTextTest, LongValuesAreCompared) {
  const std::string big(1 << 20, 'a');
  ConditionText condition;
  condition.AppendTextValue(big);
  condition.AppendLiteral(" == \"" + std::string(1 << 20, 'A') + "\" && true");
  EXPECT_EQ(condition.Reduce(), T);

  ConditionText quotes;
  quotes.AppendLiteral(std::string(20000, '"') + " == ");
  EXPECT_EQ(quotes.Reduce(), U);
}

// ---------------------------------------------------------------------------------------------
// The scanners against the reference patterns, applied as a backtracking matcher applies them.
// ---------------------------------------------------------------------------------------------

ConditionResult ReduceByReference(std::string text, std::string& left) {
  static const std::regex comparison(R"(("(?:(?=(?:\\?)).)*?")\s*(==|!=)\s*("(?:(?=(?:\\?)).)*?")\s*)");
  static const std::regex combination(R"((true|false)\s*(\|\||\&\&)\s*(true|false)\s*)");
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  for (;;) {
    if (text == "true") return T;
    if (text == "false") return F;
    if (text.rfind("!true", 0) == 0) {
      text.replace(0, 5, "false");
      continue;
    }
    if (text.rfind("!false", 0) == 0) {
      text.replace(0, 6, "true");
      continue;
    }
    std::smatch m;
    if (std::regex_search(text, m, comparison)) {
      const bool same = lower(m[1].str()) == lower(m[3].str());
      text.replace(static_cast<size_t>(m.position(0)), static_cast<size_t>(m.length(0)),
                   same == (m[2].str() == "==") ? "true" : "false");
      continue;
    }
    if (std::regex_search(text, m, combination)) {
      const bool a = m[1].str() == "true", b = m[3].str() == "true";
      const bool value = m[2].str() == "||" ? (a || b) : (a && b);
      text.replace(static_cast<size_t>(m.position(0)), static_cast<size_t>(m.length(0)), value ? "true" : "false");
      continue;
    }
    left = text;
    return U;
  }
}

TEST(ConditionTextTest, ScannersAgreeWithTheReferencePatterns) {
  const std::string tokens[] = {"\"", "\"", "\"", " ", "  ", "==", "!=", "=",    "!",     "&&",  "||",
                                "|",  "a",  "A",  "b", "\n", "\r", "\t", "true", "false", "tru", "e"};
  std::mt19937 random(20261216);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 14);
    for (int k = 0; k < count; ++k) text += tokens[random() % std::size(tokens)];
    std::string expectedLeft, left;
    const ConditionResult expected = ReduceByReference(text, expectedLeft);
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(ReduceLiteral(text, &left), expected);
    if (expected == U) {
      ASSERT_EQ(left, expectedLeft);
    }
  }
}

}  // namespace
