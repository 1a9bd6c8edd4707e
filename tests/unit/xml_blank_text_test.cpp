// White-space-only text in a parse that keeps white space: TinyXML drops it, the object puts it
// back in its place; a parse that condenses white space is TinyXML's own, node for node.
#include "support/fake_host.h"
#include "support/test_support.h"

#include "xml_object/xml_blank_text.h"
#include "xml_object/xml_deep_parse.h"
#include "xml_object/xml_printer.h"
#include "xml_object/xml_tree_release.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace {

using QuilletTest::FakeHost;
using QuilletTest::OnDisk;
using QuilletTest::U16;
using QuilletTest::U8;

// A document parsed as the object parses, released without recursing.
struct Parsed {
  TiXmlDocument document;
  Parsed(const std::string& text, Quillet::WhiteSpace whiteSpace) {
    Quillet::ParseWithoutStackLimit(document, text.c_str(), text.size(), whiteSpace);
  }
  ~Parsed() { Quillet::ReleaseTreeIteratively(&document); }
  std::string Compact() const { return Quillet::NodeText(&document); }
};

// The compact form of TinyXML's own parse of `text`.
std::string TinyXmlAlone(const std::string& text, Quillet::WhiteSpace whiteSpace) {
  const bool before = TiXmlBase::IsWhiteSpaceCondensed();
  TiXmlBase::SetCondenseWhiteSpace(whiteSpace == Quillet::WhiteSpace::Condense);
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  TiXmlBase::SetCondenseWhiteSpace(before);
  return Quillet::NodeText(&document);
}

bool IsWhiteSpaceOnlyText(const TiXmlNode* node) {
  const TiXmlText* text = node->ToText();
  return text && !text->CDATA() && text->ValueStr().find_first_not_of(" \t\r\n") == std::string::npos;
}

// Removes every white-space-only text from the tree (small test documents: recursion is fine).
void RemoveWhiteSpaceOnlyTexts(TiXmlNode* node) {
  for (TiXmlNode* child = node->FirstChild(); child;) {
    TiXmlNode* next = child->NextSibling();
    if (IsWhiteSpaceOnlyText(child))
      node->RemoveChild(child);
    else
      RemoveWhiteSpaceOnlyTexts(child);
    child = next;
  }
}

TEST(BlankText, WhiteSpaceOnlyTextIsKeptInItsPlace) {
  struct Case {
    const char* name;
    const char* text;
    const char* kept;  // the compact form after a parse that keeps white space
  };
  const std::vector<Case> cases = {
      {"indentation between elements", "<a>\n  <b/>\n  <c>x</c>\n</a>", "<a>&#x0A;  <b />&#x0A;  <c>x</c>&#x0A;</a>"},
      {"element content of white space only", "<t>   </t>", "<t>   </t>"},
      {"tabs, nested", "<a>\n\t<b>\n\t\t<c/>\n\t</b>\n</a>",
       "<a>&#x0A;&#x09;<b>&#x0A;&#x09;&#x09;<c />&#x0A;&#x09;</b>&#x0A;</a>"},
      {"around comments, CDATA and processing instructions", "<a> <!--c--> <![CDATA[d]]> <?pi e?> </a>",
       "<a> <!--c--> d <?pi e?> </a>"},
      {"blank CDATA is the parser's own node", "<a> <![CDATA[ ]]> </a>", "<a>   </a>"},
      {"'>' and '<' inside attribute values", "<a x='>' y=\"<b> </b>\"> <b z='/>'/> </a>",
       "<a x=\"&gt;\" y=\"&lt;b&gt; &lt;/b&gt;\"> <b z=\"/&gt;\" /> </a>"},
      {"end tag with white space before its '>'", "<a> <b></b > </a >", "<a> <b /> </a>"},
      {"text keeps its own white space, once", "<a>  x <b/>  </a>", "<a>  x <b />  </a>"},
      {"character references to white space", "<a>&#x0A;<b/>&#32;&#9;</a>", "<a>&#x0A;<b /> &#x09;</a>"},
      {"entities beside white space", "<a>&amp; <b/> &lt;</a>", "<a>&amp; <b /> &lt;</a>"},
      {"carriage returns as the parser saw them", "<a>\r\n <b/>\r\n</a>", "<a>&#x0D;&#x0A; <b />&#x0D;&#x0A;</a>"},
      {"outside the top-level element: left out",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<!--c-->\n<a> </a>\n", "<?xml version=\"1.0\" ?><!DOCTYPE a><!--c--><a> </a>"},
      {"a declaration inside an element", "<a> <?xml version=\"1.0\"?> </a>", "<a> <?xml version=\"1.0\" ?> </a>"},
      // White space to TinyXML but not to XML: not made into text.
      {"vertical tab and form feed", "<a>\v<b/>\f</a>", "<a><b /></a>"},
      {"a byte-order mark inside UTF-8 content", "\xEF\xBB\xBF<a>\xEF\xBB\xBF <b/></a>", "<a><b /></a>"},
      {"a reference to a character that is not white space", "<a>&#x0B;<b/></a>", "<a><b /></a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed kept(c.text, Quillet::WhiteSpace::Keep);
    EXPECT_FALSE(kept.document.Error()) << kept.document.ErrorDesc();
    EXPECT_EQ(kept.Compact(), c.kept);
    // Nothing but white-space-only text was added to what TinyXML built.
    RemoveWhiteSpaceOnlyTexts(&kept.document);
    EXPECT_EQ(kept.Compact(), TinyXmlAlone(c.text, Quillet::WhiteSpace::Keep));
    // Condensed, the parse is TinyXML's own.
    Parsed condensed(c.text, Quillet::WhiteSpace::Condense);
    EXPECT_EQ(condensed.Compact(), TinyXmlAlone(c.text, Quillet::WhiteSpace::Condense));
  }
}

// A text the parser stopped in keeps what the parser built before the fault, and nothing more.
TEST(BlankText, FaultyTextIsLeftAsTheParserBuiltIt) {
  const std::vector<std::string> texts = {"<a> <b> </a>", "<a>\n <b/>\n", "<a> <!-- x", "<a x='1' x='2'> </a>",
                                          "<a> &#xZZ; <b/></a>"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Parsed kept(text, Quillet::WhiteSpace::Keep);
    EXPECT_TRUE(kept.document.Error());
    EXPECT_EQ(kept.Compact(), TinyXmlAlone(text, Quillet::WhiteSpace::Keep));
  }
}

// The scan and the tree are matched node for node: a tree that is not the text's is not touched.
TEST(BlankText, TreeThatDisagreesWithTheTextIsNotTouched) {
  const std::string text = "<a> <b/> </a>";
  std::vector<char> padded(text.begin(), text.end());
  padded.resize(padded.size() + 8, '\0');
  const bool before = TiXmlBase::IsWhiteSpaceCondensed();
  TiXmlBase::SetCondenseWhiteSpace(false);
  const std::vector<std::string> others = {"<a><c/></a>", "<a><b/><b/></a>", "<a/>", "<a><b/></a><z/>", "<x><b/></x>"};
  for (const std::string& other : others) {
    SCOPED_TRACE(other);
    TiXmlDocument document;
    document.Parse(other.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    const std::string built = Quillet::NodeText(&document);
    EXPECT_EQ(Quillet::RestoreBlankText(document, padded.data()), 0u);
    EXPECT_EQ(Quillet::NodeText(&document), built);
  }
  TiXmlDocument same;
  same.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  EXPECT_EQ(Quillet::RestoreBlankText(same, padded.data()), 2u);
  EXPECT_EQ(Quillet::NodeText(&same), text.substr(0, 4) + "<b /> </a>");
  TiXmlBase::SetCondenseWhiteSpace(before);
}

TEST(BlankText, IndentationAtTheDeepestNestingAllowed) {
  std::string text, expected;
  for (size_t level = 0; level < Quillet::kMaxElementNesting; ++level) {
    text += "<e>\n" + std::string(level + 1, ' ');
    expected += "<e>&#x0A;" + std::string(level + 1, ' ');
  }
  text += "x";
  expected += "x";
  for (size_t level = Quillet::kMaxElementNesting; level-- > 0;) {
    text += "\n" + std::string(level, ' ') + "</e>";
    expected += "&#x0A;" + std::string(level, ' ') + "</e>";
  }
  Parsed kept(text, Quillet::WhiteSpace::Keep);
  EXPECT_FALSE(kept.document.Error());
  EXPECT_EQ(kept.Compact(), expected);
}

// A pretty-printed file loaded with white space kept is saved with the layout it had: the line
// breaks and indentation are its texts, written as they are.
TEST(BlankText, PrettyPrintedFileSavesAsItWasRead) {
  const std::string file =
      "<?xml version=\"1.0\" ?>\n"
      "<save>\n"
      "  <player name=\"ann\" level=\"3\">\n"
      "\t<item id=\"sword\" />\n"
      "    <note>  two  spaces\n   and a line  </note>\n"
      "  </player>\n"
      "  <empty>   </empty>\n"
      "</save>\n";
  const std::string dir = QuilletTest::MakeTempDir("blank-text");
  FakeHost host(" ");
  Extension& x = host.object();
  x.SetKeepWhitespace(1);
  for (const std::string& lineEnd : {std::string("\n"), std::string("\r\n")}) {
    SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CR LF");
    std::string onDisk;
    for (char c : file) onDisk += c == '\n' ? lineEnd : std::string(1, c);
    QuilletTest::WriteFile(dir + "/save.xml", onDisk);
    x.LoadFile(U16(dir + "/save.xml").c_str());
    ASSERT_TRUE(x.LoadSuccessful());
    x.SaveFile(U16(dir + "/copy.xml").c_str());
    EXPECT_EQ(QuilletTest::ReadFile(dir + "/copy.xml"), OnDisk(file));
  }

  // Without the choice, the same file is laid out anew.
  x.SetKeepWhitespace(0);
  x.LoadFile(U16(dir + "/save.xml").c_str());
  x.SaveFile(U16(dir + "/copy.xml").c_str());
  EXPECT_EQ(QuilletTest::ReadFile(dir + "/copy.xml"),
            OnDisk("<?xml version=\"1.0\" ?>\n<save>\n    <player name=\"ann\" level=\"3\">\n"
                   "        <item id=\"sword\" />\n        <note>two spaces and a line</note>\n    </player>\n"
                   "    <empty />\n</save>\n"));
}

// Every parse of the object keeps it: Parse, Load File of UTF-16, and the compact form read back.
TEST(BlankText, EveryParseOfTheObjectKeepsIt) {
  FakeHost host(" ");
  Extension& x = host.object();
  x.SetKeepWhitespace(1);
  x.Parse(u"<a>\n <b/>\n</a>");
  const std::string compact = U8(x.GetDocText());
  EXPECT_EQ(compact, "<a>&#x0A; <b />&#x0A;</a>");
  EXPECT_EQ(x.GetTotalNodes(), 4);
  // The compact form holds the line breaks as references, which read back as the same texts.
  x.Parse(U16(compact).c_str());
  EXPECT_EQ(U8(x.GetDocText()), compact);

  const std::string path = QuilletTest::MakeTempDir("blank-text") + "/utf16.xml";
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<a>\r\n <b/>\r\n</a>\r\n";
  std::string utf16 = "\xFF\xFE";
  for (char c : utf8) utf16 += std::string{c, '\0'};
  QuilletTest::WriteFile(path, utf16);
  x.LoadFile(U16(path).c_str());
  ASSERT_TRUE(x.LoadSuccessful());
  EXPECT_EQ(U8(x.GetDocText()), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>" + compact);
}

}  // namespace
