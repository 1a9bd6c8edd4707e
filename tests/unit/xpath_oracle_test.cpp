// The XPath evaluator against libxml2's XPath on random documents and expressions (the
// generator and the comparison are in support/xpath_oracle.h), and the documented differences of
// libxml2 from the language's text, each pinned with both answers
// (docs/xpath-oracle-differences.md).
#include <gtest/gtest.h>

#if QUILLET_HAVE_LIBXML2

#include "support/xpath_oracle.h"

#include <random>

namespace {

void Silent(void*, const char*, ...) {}

class XPathOracleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, Silent);
  }
};

TEST_F(XPathOracleTest, RandomDocumentsAndExpressionsAgree) {
  std::mt19937 random(20261216);
  int disagreements = 0;
  for (int round = 0; round < 3000 && disagreements < 5; ++round) {
    std::vector<uint8_t> bytes(256);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    QuilletTest::Choices choices(std::move(bytes));
    QuilletTest::Disagreement found;
    if (!QuilletTest::CompareWithOracle(choices, found)) {
      ++disagreements;
      ADD_FAILURE() << "document:   " << found.document << "\nexpression: " << found.expression
                    << "\nours:       " << found.ours << "\nlibxml2:    " << found.oracle << "\n" << found.problem;
    }
  }
}

// Where libxml2 departs from the language's text; the evaluator follows the text.
TEST_F(XPathOracleTest, DocumentedDifferencesOfTheOracle) {
  struct Difference {
    const char* document;
    const char* expression;
    const char* ours;
    const char* oracle;
  };
  const Difference differences[] = {
      // Numbers as strings: the shortest digits that tell the number apart, never an exponent;
      // libxml2 keeps 15 significant digits and writes large and small numbers with an exponent.
      {"<a/>", "string(0.1 + 0.2)", "string:0.30000000000000004", "string:0.3"},
      {"<a/>", "string(1000000 * 1000000 * 1000000 * 1000)", "string:1000000000000000000000", "string:1e+21"},
      {"<a/>", "string(1 div 1024 div 1024 div 1024)", "string:0.0000000009313225746154785", "string:9.31322574615479e-10"},
      // '//.' after a path is /descendant-or-self::node()/self::node(): the path's nodes and all
      // their descendants; libxml2 answers the path's nodes alone.
      {"<b><c/></b>", "/.//.", "nodes:-1,0,1,", "nodes:-1,"},
      // An attribute comes before its element's children in document order, so they follow it;
      // libxml2 starts the following axis of an attribute after the element's subtree.
      {"<a x='1'><b/></a>", "count(/a/@x/following::node())", "number:1", "number:0"},
      // A string is a number only with a digit; libxml2 reads a lone minus sign as zero.
      {"<a/>", "number('-')", "number:NaN", "number:0"},
      // Text to number is the nearest double; libxml2's digit-by-digit reading can land an ulp
      // away (the comparison of generated cases allows four ulps for this).
      {"<a/>", "number('1.503')", "number:1.5029999999999999", "number:1.5030000000000001"},
  };
  for (const auto& d : differences) {
    SCOPED_TRACE(d.expression);
    TiXmlDocument ours;
    ours.Parse(d.document, nullptr, TIXML_ENCODING_UTF8);
    std::string problem;
    EXPECT_EQ(QuilletTest::OursDescribed(ours, d.expression, problem), d.ours);
    xmlDocPtr oracle = xmlReadMemory(d.document, static_cast<int>(std::strlen(d.document)), "d.xml", "UTF-8", XML_PARSE_NONET);
    ASSERT_NE(oracle, nullptr);
    EXPECT_EQ(QuilletTest::OracleDescribed(oracle, d.expression), d.oracle);
    xmlFreeDoc(oracle);
  }
}

}  // namespace

#else

TEST(XPathOracleTest, NeedsLibxml2) {
  GTEST_SKIP() << "libxml2 is not available in this configuration (it is in the native one)";
}

#endif
