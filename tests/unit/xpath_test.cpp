// The XPath evaluator over TinyXML trees: tables of (context, expression, expected) on one save
// document, the error table (message and column), and hostile expressions and trees.
#include "xpath/xpath.h"
#include "xml_object/xml_tree_release.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>

namespace {

using Quillet::XPath::Evaluate;
using Quillet::XPath::FormatNumber;
using Quillet::XPath::Limits;
using Quillet::XPath::NodeRef;
using Quillet::XPath::Outcome;
using Quillet::XPath::Query;
using Quillet::XPath::Status;
using Quillet::XPath::ValueType;

// The one document the table tests share. It holds elements, attributes with xml: prefixes, a
// namespace declaration, a comment, a processing instruction, CDATA and indentation between tags,
// so each axis and node test meets every kind of node. The indentation never shows up as text:
// //text() finds only Blade, Red, dy, Find, Seek and Fight.
const char* const kSave =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE save>\n"
    "<save version=\"3\">\n"
    "  <!--inventory-->\n"
    "  <items>\n"
    "    <item id=\"sword\" price=\"10\">Blade</item>\n"
    "    <item id=\"shield\" price=\"7.5\"/>\n"
    "    <item id=\"potion\" price=\"2\">Red<b>dy</b></item>\n"
    "  </items>\n"
    "  <quests>\n"
    "    <quest state=\"done\" xml:lang=\"en-GB\">Find</quest>\n"
    "    <quest state=\"open\" xmlns:q=\"urn:q\">Seek</quest>\n"
    "    <quest state=\"done\" xml:id=\"q3\"><![CDATA[Fight]]></quest>\n"
    "  </quests>\n"
    "  <?note keep this?>\n"
    "</save>\n";

// A node as the tables write it: elements by name and first attribute value, attributes as
// @name=value, the others by kind and content.
std::string Describe(NodeRef node) {
  // The attribute is checked before the node's type, because a reference with an attribute set
  // describes the attribute, whatever node.node holds.
  if (node.attribute) return "@" + std::string(node.attribute->Name()) + "=" + node.attribute->Value();
  switch (node.node->Type()) {
    case TiXmlNode::TINYXML_DOCUMENT: return "/";
    case TiXmlNode::TINYXML_ELEMENT: {
      const TiXmlAttribute* first = node.node->ToElement()->FirstAttribute();
      // For example, <item id="sword" price="10"> gives item(sword), <save version="3"> gives
      // save(3), and <items>, which has no attributes, gives items.
      return node.node->ValueStr() + (first ? "(" + std::string(first->Value()) + ")" : "");
    }
    case TiXmlNode::TINYXML_TEXT: return "text(" + node.node->ValueStr() + ")";
    case TiXmlNode::TINYXML_COMMENT: return "comment(" + node.node->ValueStr() + ")";
    // TinyXML keeps a processing instruction as an unknown node whose value keeps the question
    // marks, hence pi(?note keep this?) in the tables.
    case TiXmlNode::TINYXML_UNKNOWN: return "pi(" + node.node->ValueStr() + ")";
    // The declaration and the DOCTYPE would land here, but the tables never expect them, since the
    // evaluator gives them no kind.
    default: return "?";
  }
}

std::string Describe(const Outcome& outcome) {
  // Any status but Ok (Malformed, Failed or TooCostly) is described by its message, so a case can
  // expect an error text such as "error:there is no context node".
  if (outcome.status != Status::Ok) return "error:" + outcome.message;
  const auto& value = outcome.value;
  switch (value.type) {
    case ValueType::NodeSet: {
      std::string text;
      // Nodes are joined by single spaces in the order the evaluator returns them, so each case
      // also checks document order and the removal of duplicates. An empty node-set gives "", as
      // //processing-instruction('other') expects.
      for (NodeRef node : value.nodes) text += (text.empty() ? "" : " ") + Describe(node);
      return text;
    }
    case ValueType::String: return "string:" + value.string;
    // Numbers go through the evaluator's own FormatNumber, so the tables see what string() would
    // give: the shortest digits, no exponent, and NaN, Infinity and -Infinity spelled out.
    case ValueType::Number: return "number:" + FormatNumber(value.number);
    case ValueType::Boolean: return value.boolean ? "true" : "false";
  }
  // Reached only by a type value outside the four handled above.
  return "?";
}

// Each test gets a freshly parsed kSave, so no test can see a tree left by another.
class XPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The encoding is given as UTF-8 rather than left to TinyXML to detect.
    document_.Parse(kSave, nullptr, TIXML_ENCODING_UTF8);
    // A parse failure stops the test here with TinyXML's description, before any table runs
    // against an empty document.
    ASSERT_FALSE(document_.Error()) << document_.ErrorDesc();
  }
  // The first node `contextPath` selects from the root, or the root for "".
  NodeRef ContextNode(const std::string& contextPath) {
    // The empty path stands for the root: the document itself, with no attribute.
    if (contextPath.empty()) return {&document_, nullptr};
    const Outcome found = Evaluate(contextPath, {&document_, nullptr});
    // A failed evaluation, a value that is not a node-set, or an empty set all give the empty
    // NodeRef. The loops then turn that into a failed assertion naming the context path.
    if (found.status != Status::Ok || found.value.type != ValueType::NodeSet || found.value.nodes.empty()) return {};
    // The first node in the evaluator's order, e.g. "//item[2]" gives item(shield) and "//b" gives
    // b.
    return found.value.nodes.front();
  }
  // Every NodeRef these tests hold points into this tree, so it is only valid for the length of
  // one test.
  TiXmlDocument document_;
};

// One row of the three table tests; `expected` is written in Describe's form.
struct Case {
  const char* context;  // a path from the root to the context node; "" for the root
  const char* expression;
  const char* expected;
};

TEST_F(XPathTest, AxesNodeTestsAndPredicates) {
  const Case cases[] = {
      {"", "/save/items/item", "item(sword) item(shield) item(potion)"},
      {"", "/node()", "save(3)"},  // the declaration and the DOCTYPE have no kind
      {"", "/save/node()", "comment(inventory) items quests pi(?note keep this?)"},
      {"", "/save/*", "items quests"},
      {"", "//text()", "text(Blade) text(Red) text(dy) text(Find) text(Seek) text(Fight)"},
      {"", "//comment()", "comment(inventory)"},
      {"", "//processing-instruction()", "pi(?note keep this?)"},
      {"", "//processing-instruction('note')", "pi(?note keep this?)"},
      {"", "//processing-instruction('other')", ""},
      {"", "//quest/@*", "@state=done @xml:lang=en-GB @state=open @state=done @xml:id=q3"},
      {"", "//quest[2]/namespace::*", ""},
      {"", "//b/ancestor::*", "save(3) items item(potion)"},
      {"", "//b/ancestor::*[1]", "item(potion)"},
      {"", "//b/ancestor-or-self::*[1]", "b"},
      {"", "//b/ancestor-or-self::node()[last()]", "/"},
      {"", "//item[1]/following-sibling::item", "item(shield) item(potion)"},
      {"", "//item[3]/preceding-sibling::*", "item(sword) item(shield)"},
      {"", "//item[3]/preceding-sibling::item[1]", "item(shield)"},
      {"", "//b/preceding::item", "item(sword) item(shield)"},
      {"", "//b/preceding::*[1]", "item(shield)"},
      {"", "//b/preceding::node()[1]", "text(Red)"},
      {"", "//item[1]/following::*", "item(shield) item(potion) b quests quest(done) quest(open) quest(done)"},
      {"", "//item[3]/@id/following::text()[1]", "text(Red)"},
      {"", "//item[3]/@id/preceding::item", "item(sword) item(shield)"},
      {"", "//item/self::item[@id='shield']", "item(shield)"},
      {"", "//b/parent::item/@id", "@id=potion"},
      {"", "//b/..", "item(potion)"},
      {"", "//b/.", "b"},
      {"", "/descendant::item[2]", "item(shield)"},
      {"", "/descendant-or-self::node()[1]", "/"},
      {"", "//item[2]", "item(shield)"},
      {"", "//text()[2]", ""},  // no parent has two text children
      {"", "(//text())[2]", "text(Red)"},
      {"", "(//item | //b)[last()]", "b"},
      {"", "//item[@id='sword'] | //quest[1] | //item[@id='sword']", "item(sword) quest(done)"},
      {"", "//*[count(*) = 2]", "save(3)"},
      {"", "//quest[. = 'Seek']", "quest(open)"},
      {"", "//item[b]", "item(potion)"},
      {"", "//item[not(@price < 5)]", "item(sword) item(shield)"},
      {"", "//item[position() > 1][1]", "item(shield)"},
      {"", "//item[@price][@id = 'potion']", "item(potion)"},
      // An attribute test first, tested as the axis goes: the positions that follow count
      // only the nodes that passed it, on forward and reverse axes alike.
      {"", "//quest[@state='done'][2]", "quest(done)"},
      {"", "//quest[@state='done'][last()]/text()", "text(Fight)"},
      {"", "/save/quests/quest[@state='done'][position() = 1]/@xml:lang", "@xml:lang=en-GB"},
      {"", "//quest[3]/preceding-sibling::quest[@state='open'][1]", "quest(open)"},
      {"", "//quest[3]/preceding-sibling::quest[@state='done'][1]", "quest(done)"},
      {"", "//b/ancestor::*[@id='potion']", "item(potion)"},
      {"", "//item['shield' = @id]", "item(shield)"},
      {"", "//quest[@xmlns:q='urn:q']", ""},  // a namespace declaration is no attribute
      {"", "//quest/@state[. = 'open']", "@state=open"},
      {"", "//quest[lang('en')]", "quest(done)"},
      {"", "//quest[lang('EN-gb')]", "quest(done)"},
      {"", "//quest[lang('e')]", ""},
      {"", "id('q3 missing')", "quest(done)"},
      {"", "id(//quest[3]/@xml:id)/@state", "@state=done"},
      {"", "//q:*", ""},
      {"", "/save/items/item[4]", ""},
      {"//b", "..", "item(potion)"},
      {"//b", "/", "/"},
      {"//item[2]", "../item[last()]/@id", "@id=potion"},
      {"//item[2]", "following::quest[last()]", "quest(done)"},
      {"//quests", "preceding-sibling::node()", "comment(inventory) items"},
  };
  // SCOPED_TRACE puts the expression into any failure message, because the table rows carry no
  // other name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const NodeRef context = ContextNode(c.context);
    // ASSERT rather than EXPECT: a context path that finds nothing ends the table instead of
    // letting later rows run against a context the row did not mean.
    ASSERT_NE(context.node, nullptr) << c.context;
    // Evaluate compiles and runs the text in one call, and the whole answer is compared as a
    // single string.
    EXPECT_EQ(Describe(Evaluate(c.expression, context)), c.expected);
  }
}

// Several rows pin edge values: -0 prints as 0, yet 1 div -0 is -Infinity, and round(-0.4) keeps
// the negative zero. For substring('12345', 1.5, 2.6), the start rounds to 2 and the length to 3,
// so the window [2, 5) gives 234.
TEST_F(XPathTest, FunctionsConversionsAndNumbers) {
  const Case cases[] = {
      {"", "count(//quest[@state='done'])", "number:2"},
      {"", "sum(//item/@price)", "number:19.5"},
      {"", "string(//item[3])", "string:Reddy"},
      {"", "string(/)", "string:BladeReddyFindSeekFight"},
      {"", "string(//comment())", "string:inventory"},
      {"", "string(//processing-instruction())", "string:keep this"},
      {"", "name(//processing-instruction())", "string:note"},
      {"", "name(//quest[1]/@*[2])", "string:xml:lang"},
      {"", "local-name(//quest[1]/@*[2])", "string:lang"},
      {"", "namespace-uri(//quest[1]/@*[2])", "string:"},
      {"", "name()", "string:"},
      {"", "name(//nothing)", "string:"},
      {"//b", "name()", "string:b"},
      {"//b", "string()", "string:dy"},
      {"//b", "string-length()", "number:2"},
      {"//quest[2]", "position()", "number:1"},
      {"", "last()", "number:1"},
      {"", "1 div 0", "number:Infinity"},
      {"", "-1 div 0", "number:-Infinity"},
      {"", "0 div 0", "number:NaN"},
      {"", "-0", "number:0"},
      {"", "1 div -0", "number:-Infinity"},
      {"", "1 div round(-0.4)", "number:-Infinity"},
      {"", "string(1.5)", "string:1.5"},
      {"", "string(100)", "string:100"},
      {"", "string(-0.25)", "string:-0.25"},
      {"", "0.1 + 0.2", "number:0.30000000000000004"},
      {"", "1000000 * 1000000 * 1000000 * 1000", "number:1000000000000000000000"},
      {"", "1 div 1024 div 1024 div 1024", "number:0.0000000009313225746154785"},
      {"", "7 mod -3", "number:1"},
      {"", "-7 mod 3", "number:-1"},
      {"", "5 div 2", "number:2.5"},
      {"", "1 + 2 * 3", "number:7"},
      {"", "1 - - 1", "number:2"},
      {"", "--'4'", "number:4"},
      {"", "3 > 2 > 1", "false"},
      {"", "1 or 0 and 0", "true"},
      {"", "div div div", "number:NaN"},  // element names around the operator
      {"", "number(' 12.5 ')", "number:12.5"},
      {"", "number('1e3')", "number:NaN"},
      {"", "number('+1')", "number:NaN"},
      {"", "number('.5')", "number:0.5"},
      {"", "number('5.')", "number:5"},
      {"", "number('')", "number:NaN"},
      {"", "number('-')", "number:NaN"},
      {"", "number(true())", "number:1"},
      {"", "number(//item[2]/@price)", "number:7.5"},
      {"", "boolean('')", "false"},
      {"", "boolean('false')", "true"},
      {"", "boolean(0 div 0)", "false"},
      {"", "boolean(//nothing)", "false"},
      {"", "string(true())", "string:true"},
      {"", "string(//nothing)", "string:"},
      {"", "round(2.5)", "number:3"},
      {"", "round(-2.5)", "number:-2"},
      {"", "round(0 div 0)", "number:NaN"},
      {"", "floor(-1.5)", "number:-2"},
      {"", "ceiling(1.2)", "number:2"},
      {"", "substring('12345', 1.5, 2.6)", "string:234"},
      {"", "substring('12345', 0, 3)", "string:12"},
      {"", "substring('12345', 2)", "string:2345"},
      {"", "substring('12345', 0 div 0, 3)", "string:"},
      {"", "substring('12345', 1, 0 div 0)", "string:"},
      {"", "substring('12345', -42, 1 div 0)", "string:12345"},
      {"", "substring('12345', -1 div 0, 1 div 0)", "string:"},
      // Fractional arguments: both the start and the length are rounded (halves up, toward
      // positive infinity) before the window [start, start + length) is taken. A length whose
      // fraction is under one half is where an unrounded length shows an extra character.
      {"", "substring('12345', 2, 2.4)", "string:23"},
      {"", "substring('12345', 0.5, 1.4)", "string:1"},
      {"", "substring('12345', 2, 1.5)", "string:23"},
      {"", "substring('12345', 2.5)", "string:345"},
      {"", "substring('12345', 2.49, 1.49)", "string:2"},
      {"", "substring('12345', -1.5, 4)", "string:12"},
      {"", "substring('12345', -0.5, 2)", "string:1"},
      {"", "substring('12345', -2, 3.4)", "string:"},
      {"", "substring('12345', 1 div 0, 3)", "string:"},
      {"", "substring('12345', 2, -1 div 0)", "string:"},
      {"", "substring('12345', 2.7, 1 div 0)", "string:345"},
      {"", "substring('12345', 0 div 0, 1 div 0)", "string:"},
      {"", "substring('h\xC3\xA9llo', 2, 3)", "string:\xC3\xA9ll"},
      {"", "string-length('h\xC3\xA9llo')", "number:5"},
      {"", "translate('bar','abc','ABC')", "string:BAr"},
      {"", "translate('--aaa--','abc-','ABC')", "string:AAA"},
      {"", "translate('h\xC3\xA9', '\xC3\xA9', 'e')", "string:he"},
      {"", "normalize-space('  a \t b\n ')", "string:a b"},
      {"", "concat('a', 1, true(), //b)", "string:a1truedy"},
      {"", "substring-before('1999/04/01','/')", "string:1999"},
      {"", "substring-after('1999/04/01','/')", "string:04/01"},
      {"", "substring-after('abc','')", "string:abc"},
      {"", "substring-before('abc','x')", "string:"},
      {"", "starts-with('abc','')", "true"},
      {"", "contains('abc','bc')", "true"},
      {"", "not(true())", "false"},
      {"", "true() and false()", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const NodeRef context = ContextNode(c.context);
    ASSERT_NE(context.node, nullptr) << c.context;
    // The same comparison as in the axes table, now over values of every type rather than
    // node-sets alone.
    EXPECT_EQ(Describe(Evaluate(c.expression, context)), c.expected);
  }
}

// A node-set compares as any of its members. //item/@price = 2 is true through potion's price, and
// != is true as well, through the other prices. Against an empty set, both = and != are false.
TEST_F(XPathTest, ComparisonsFollowTheTypesOfTheirOperands) {
  const Case cases[] = {
      {"", "//item/@price = 2", "true"},
      {"", "//item/@price != 2", "true"},
      {"", "//item/@price > 9", "true"},
      {"", "//item/@price > 10", "false"},
      {"", "2 < //item/@price", "true"},
      {"", "10 < //item/@price", "false"},
      {"", "//item/@price >= //quest/@state", "false"},  // no state is a number
      {"", "//item/@price < //item/@price", "true"},
      {"", "//quest/@state = //item/@id", "false"},
      {"", "//quest/@state = //quest[2]/@state", "true"},
      {"", "//quest/@state != //quest/@state", "true"},
      {"", "//quest[1]/@state != //quest[3]/@state", "false"},
      {"", "//quest = 'Seek'", "true"},
      {"", "//quest != 'Seek'", "true"},
      {"", "//nothing = //nothing", "false"},
      {"", "//nothing != 'x'", "false"},
      {"", "//nothing = false()", "true"},
      {"", "//items = true()", "true"},
      {"", "true() = 'x'", "true"},
      {"", "1 = '1.0'", "true"},
      {"", "'1' = '1.0'", "false"},
      {"", "'b' > 'a'", "false"},  // strings compare as numbers: NaN
      {"", "0 div 0 = 0 div 0", "false"},
      {"", "0 div 0 != 0 div 0", "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    // Every row here has the root as its context, so ContextNode cannot come back empty and no
    // assertion guards it.
    EXPECT_EQ(Describe(Evaluate(c.expression, ContextNode(c.context))), c.expected);
  }
}

// These errors come from compilation alone, through Query, so no document is needed. Columns count
// characters from 1: "//item[" has seven characters, and its error points at column 8, just past
// the end.
TEST_F(XPathTest, MalformedExpressionsSayWhatAndWhere) {
  struct ErrorCase {
    const char* expression;
    const char* message;
    size_t column;
  };
  // For the row with the UTF-8 é, the two-byte character counts as one column, so ']' sits at
  // column 6, not 8.
  const ErrorCase cases[] = {
      {"", "the expression ends where a value or a path was expected", 1},
      {"//item[", "the expression ends where a value or a path was expected", 8},
      {"//item[@id='x'", "expected ']' to close the predicate opened at column 7, found the end of the expression", 15},
      {"foo()", "unknown function 'foo'", 1},
      {"count()", "count() takes 1 argument, not 0", 1},
      {"substring('a')", "substring() takes 2 to 3 arguments, not 1", 1},
      {"concat('a')", "concat() takes at least 2 arguments, not 1", 1},
      {"$x", "unknown variable '$x': no variables are defined", 1},
      {"child::", "expected a node test after 'child', found the end of the expression", 8},
      {"bogus::x", "unknown axis 'bogus'", 1},
      {"1 +", "the expression ends where a value or a path was expected", 4},
      {"'abc", "the literal has no closing quote", 1},
      {"a ! b", "'!' must be followed by '='", 3},
      {"//item]", "unexpected ']' without its opening bracket", 7},
      {"(1", "expected ')' to close the parenthesis opened at column 1, found the end of the expression", 3},
      {"@", "expected a node test after '@', found the end of the expression", 2},
      {"/ /", "unexpected '/' after the end of the expression", 3},
      {"1 2", "unexpected the number 2 after the end of the expression", 3},
      {"text(1)", "text() takes nothing between its parentheses; found the number 1", 6},
      {"item foo", "expected an operator, found 'foo'", 6},
      {"//", "expected a location step after '//', found the end of the expression", 1},
      {"a/", "expected a location step after '/', found the end of the expression", 2},
      {"\xC3\xA9 = \xC3\xA9]", "unexpected ']' without its opening bracket", 6},  // columns count characters
      {"#", "unexpected character '#'", 1},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.expression);
    // A Query compiles without any context; ok() being false means the text never reaches
    // evaluation.
    const Query query(c.expression);
    ASSERT_FALSE(query.ok());
    EXPECT_EQ(query.error().status, Status::Malformed);
    EXPECT_EQ(query.error().message, c.message);
    EXPECT_EQ(query.error().column, c.column);
  }
}

// These texts compile, but a value has the wrong type at run time, giving Status::Failed with the
// column of the offending operand. For example, count(1) points at column 7, the '1', and "//item
// | 1" at column 10.
TEST_F(XPathTest, WellFormedExpressionsThatCannotBeEvaluated) {
  struct FailureCase {
    const char* expression;
    const char* message;
    size_t column;
  };
  const FailureCase cases[] = {
      {"count(1)", "the argument of count() must be a node-set", 7},
      {"(1)[1]", "a value with a predicate must be a node-set", 2},
      {"'a'/b", "a value before '/' must be a node-set", 1},
      {"//item | 1", "each operand of '|' must be a node-set", 10},
      {"name('x')", "the argument of name() must be a node-set", 6},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.expression);
    // Evaluated at the root, since none of these failures depends on the context.
    const Outcome outcome = Evaluate(c.expression, {&document_, nullptr});
    EXPECT_EQ(outcome.status, Status::Failed);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.column, c.column);
  }
}

// Frees a tree of any depth without the library's recursive destructors.
struct ReleaseIteratively {
  void operator()(TiXmlDocument* document) const {
    // Order matters: the tree is taken apart before delete, so the document's destructor no longer
    // has a chain of 100 000 levels to destroy one level at a time.
    Quillet::ReleaseTreeIteratively(document);
    delete document;
  }
};
using DocumentPointer = std::unique_ptr<TiXmlDocument, ReleaseIteratively>;

// Builds <r><n><n>...</n></n></r> `depth` levels deep with links alone: no parser limit applies.
DocumentPointer DeepDocument(int depth) {
  DocumentPointer document(new TiXmlDocument());
  // LinkEndChild takes ownership of each new node and returns it, so `at` moves one level down per
  // loop. A depth of 3 gives r/n/n/n with the text at the bottom.
  TiXmlNode* at = document->LinkEndChild(new TiXmlElement("r"));
  for (int i = 0; i < depth; ++i) at = at->LinkEndChild(new TiXmlElement("n"));
  // This single text is the whole string value of the document, as the deep-tree test checks with
  // string(/).
  at->LinkEndChild(new TiXmlText("leaf"));
  return document;
}

// A flat <save> with `items` children, each with n set to its index, from 0 to items - 1.
DocumentPointer WideDocument(int items) {
  DocumentPointer document(new TiXmlDocument());
  TiXmlNode* root = document->LinkEndChild(new TiXmlElement("save"));
  for (int i = 0; i < items; ++i) {
    auto* item = new TiXmlElement("item");
    // The int overload writes the number as text, so the last of 100 000 items reads back as
    // "99999".
    item->SetAttribute("n", i);
    root->LinkEndChild(item);
  }
  return document;
}

TEST(XPathHostileTest, NestingIsLimitedAndChainsAreNotNesting) {
  // 100 pairs of parentheses are the most the limit allows: this compiles, and it fails only at
  // evaluation, because {} carries no context node.
  const std::string deepest = std::string(100, '(') + "1" + std::string(100, ')');
  EXPECT_EQ(Describe(Evaluate(deepest, {})), "error:there is no context node");  // compiles
  EXPECT_TRUE(Query(deepest).ok());
  // The 101st '(' is where the limit is passed, which is why the error column is 101.
  const Query tooDeep(std::string(101, '(') + "1" + std::string(101, ')'));
  EXPECT_EQ(tooDeep.error().message, "the expression nests more than 100 levels deep");
  EXPECT_EQ(tooDeep.error().column, 101u);
  // Predicates count as nesting too: 200 open brackets pass the same limit.
  const Query predicates("a" + std::string(200, '[') + "1" + std::string(200, ']'));
  EXPECT_FALSE(predicates.ok());
  // Each unary minus is one level, so among 100 000 of them the error falls on the 101st, at
  // column 101.
  const Query minus(std::string(100000, '-') + "1");
  EXPECT_EQ(minus.error().column, 101u);
  // 1000 nested calls to not() pass the limit as well.
  const Query calls([] {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "not(";
    return text + "1" + std::string(1000, ')');
  }());
  EXPECT_FALSE(calls.ok());

  TiXmlDocument document;
  document.Parse("<a/>");
  std::string sum = "1";
  // A chain of 100 000 additions is a sequence, not nesting: it compiles and evaluates to 100001.
  for (int i = 0; i < 100000; ++i) sum += "+1";
  EXPECT_EQ(Describe(Evaluate(sum, {&document, nullptr})), "number:100001");
  std::string unions = "a";
  // 10 001 operands of '|' name the same path, and the union still holds the one element once.
  for (int i = 0; i < 10000; ++i) unions += "|a";
  EXPECT_EQ(Describe(Evaluate(unions, {&document, nullptr})), "a");
}

TEST(XPathHostileTest, HugeNumbersAndLongLiterals) {
  TiXmlDocument document;
  document.Parse("<a/>");
  const NodeRef root{&document, nullptr};
  // 400 nines overflow a double to Infinity rather than failing; the negative form gives
  // -Infinity.
  EXPECT_EQ(Describe(Evaluate(std::string(400, '9'), root)), "number:Infinity");
  EXPECT_EQ(Describe(Evaluate("-" + std::string(400, '9'), root)), "number:-Infinity");
  // A value below the smallest double reads as 0.
  EXPECT_EQ(Describe(Evaluate("0." + std::string(400, '0') + "1", root)), "number:0");
  EXPECT_EQ(Describe(Evaluate("string(1 div 3)", root)), "string:0.3333333333333333");
  // With no exponent ever used, 1e300 prints as a 1 and 300 zeros: 301 characters.
  EXPECT_EQ(FormatNumber(1e300).size(), 301u);
  // The smallest subnormal prints as 323 zeros after the point and then 5, the shortest digits
  // that still identify it.
  EXPECT_EQ(FormatNumber(-5e-324), "-0." + std::string(323, '0') + "5");
  // A literal of 1 048 576 characters. string-length counts all of them, and substring from the
  // last position returns the final x.
  const std::string literal(1 << 20, 'x');
  EXPECT_EQ(Describe(Evaluate("string-length('" + literal + "')", root)), "number:1048576");
  EXPECT_EQ(Describe(Evaluate("substring('" + literal + "', 1048576)", root)), "string:x");
}

TEST(XPathHostileTest, DeepTreesCostNoStack) {
  // A tree 100 000 levels deep. The ancestors of the text number 100 001, counting r. The text has
  // no preceding nodes, since all nodes before it are its ancestors, which preceding excludes.
  // /r/n has nothing following, because everything after it lies inside it.
  const auto document = DeepDocument(100000);
  const NodeRef root{document.get(), nullptr};
  EXPECT_EQ(Describe(Evaluate("count(//n)", root)), "number:100000");
  EXPECT_EQ(Describe(Evaluate("string(/)", root)), "string:leaf");
  EXPECT_EQ(Describe(Evaluate("count(//text()/ancestor::*)", root)), "number:100001");
  EXPECT_EQ(Describe(Evaluate("count(//text()/preceding::node())", root)), "number:0");
  EXPECT_EQ(Describe(Evaluate("count(/r/n/following::node())", root)), "number:0");
  // (//n)[last()] is the deepest n, and its parent is another n.
  EXPECT_EQ(Describe(Evaluate("name((//n)[last()]/..)", root)), "string:n");
}

TEST(XPathHostileTest, LargeDocumentsAnswerOrStopAtTheVisitLimit) {
  const auto document = WideDocument(100000);
  const NodeRef root{document.get(), nullptr};
  EXPECT_EQ(Describe(Evaluate("count(//*)", root)), "number:100001");
  EXPECT_EQ(Describe(Evaluate("count(//*/..)", root)), "number:2");
  EXPECT_EQ(Describe(Evaluate("string(/save/item[last()]/@n)", root)), "string:99999");
  Limits limits;
  limits.maxVisits = 1000000;
  // Each of the 100 001 elements runs its own count over the whole document, about ten billion
  // visits. That is far past the limit of 1 000 000, so evaluation stops with TooCostly and a
  // message naming the limit.
  const Outcome quadratic = Evaluate("//*[count(//*) > 0]", root, limits);
  EXPECT_EQ(quadratic.status, Status::TooCostly);
  EXPECT_EQ(quadratic.message, "the expression visits more than 1000000 nodes; it is too costly for this document");
  // The following axis of every element, about five billion nodes to gather and sort, passes the
  // same limit.
  const Outcome sorting = Evaluate("count(//*/following::*)", root, limits);
  EXPECT_EQ(sorting.status, Status::TooCostly);
  // An attribute test made as the axis goes counts one visit per node tested, as a predicate
  // over the collected nodes does: about 200 000 here.
  limits.maxVisits = 150000;
  // The descendant walk visits about 100 001 elements, and the attribute test counts about 100 001
  // more. So 150 000 visits are too few, while 250 000 are enough to answer 1, for the item with n
  // = 7.
  EXPECT_EQ(Evaluate("count(//*[@n='7'])", root, limits).status, Status::TooCostly);
  limits.maxVisits = 250000;
  EXPECT_EQ(Describe(Evaluate("count(//*[@n='7'])", root, limits)), "number:1");
}

}  // namespace
