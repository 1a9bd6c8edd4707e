// Tests of the object's printed forms: the escaping table byte by byte, the compact and the
// formatted form of small fixtures (parsed or built node by node), children of non-element nodes
// left out, and documents nested 100 000 levels deep printed and released without recursion.
#include "xml_object/xml_printer.h"
#include "xml_object/xml_tree_release.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <random>
#include <string>

namespace {

using Quillet::AppendCompact;
using Quillet::AppendEscaped;
using Quillet::FormattedText;
using Quillet::NodeText;
using Quillet::ReleaseTreeIteratively;

std::string Escaped(const char* text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

struct EscapeCase {
  const char* name;
  const char* input;
  const char* expected;
};

const EscapeCase kEscapeCases[] = {
    {"empty", "", ""},
    {"plain", "abc 123", "abc 123"},
    {"ampersand", "a&b", "a&amp;b"},
    {"less_than", "a<b", "a&lt;b"},
    {"greater_than", "a>b", "a&gt;b"},
    {"double_quote", "a\"b", "a&quot;b"},
    {"single_quote", "a'b", "a&apos;b"},
    {"all_five_together", "&<>\"'", "&amp;&lt;&gt;&quot;&apos;"},
    {"line_feed_upper_hex", "1\n2", "1&#x0A;2"},
    {"tab", "\t", "&#x09;"},
    {"carriage_return", "\r", "&#x0D;"},
    {"first_control_byte", "\x01", "&#x01;"},
    {"escape_byte_upper_hex", "\x1b", "&#x1B;"},
    {"last_control_byte", "\x1f", "&#x1F;"},
    {"space_and_delete_unchanged", " \x7f", " \x7f"},
    {"utf8_unchanged", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"high_bytes_unchanged_even_if_not_utf8", "\x80\xFF\xC3", "\x80\xFF\xC3"},
    // "&#x" references pass through up to and including the next ";", or to the end.
    {"hex_reference_passes", "&#xA9;", "&#xA9;"},
    {"hex_reference_between_text", "x&#xA9;y&z", "x&#xA9;y&amp;z"},
    {"hex_reference_ends_at_first_semicolon", "&#x41;;&", "&#x41;;&amp;"},
    {"hex_reference_without_semicolon_to_end", "&#x41 b", "&#x41 b"},
    {"bare_hex_prefix_at_end", "&#x", "&#x"},
    {"non_hex_bytes_pass_up_to_semicolon", "&#xZZ;", "&#xZZ;"},
    {"utf8_inside_reference_passes", "&#x\xC3\xA9;", "&#x\xC3\xA9;"},
    {"two_references", "&#x41;&#x42;", "&#x41;&#x42;"},
    // Not a hexadecimal reference: the "&" is escaped.
    {"upper_case_x_is_not_a_reference", "&#X41;", "&amp;#X41;"},
    {"decimal_reference_escaped", "&#65;", "&amp;#65;"},
    {"hash_at_end", "&#", "&amp;#"},
    {"named_entity_text_escaped", "&lt;", "&amp;lt;"},
    // A byte that needs escaping ends the passed-through reference and is escaped itself, so a
    // stored "&#x" never lets markup out into the file.
    {"markup_after_hex_prefix_is_escaped", "&#x</a><b>;", "&#x&lt;/a&gt;&lt;b&gt;;"},
    {"quote_after_hex_prefix_is_escaped", "&#x' onload='x;", "&#x&apos; onload=&apos;x;"},
    {"ampersand_after_hex_prefix_is_escaped", "&#x&b;", "&#x&amp;b;"},
    {"reference_right_after_hex_prefix", "&#x&#x41;", "&#x&#x41;"},
    {"control_byte_after_hex_prefix_is_escaped", "&#x\n;", "&#x&#x0A;;"},
};

TEST(Escaping, EveryRowOfTheTable) {
  for (const EscapeCase& c : kEscapeCases) {
    EXPECT_EQ(Escaped(c.input), c.expected) << c.name;
  }
}

TEST(Escaping, AppendsToWhatIsThereAndIgnoresNull) {
  std::string out = "pre:";
  AppendEscaped(out, "<");
  AppendEscaped(out, nullptr);
  EXPECT_EQ(out, "pre:&lt;");
}

TEST(Escaping, EveryControlByteBecomesAnUpperCaseHexReference) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int byte = 1; byte < 0x20; ++byte) {
    const char input[2] = {static_cast<char>(byte), 0};
    const std::string expected = std::string("&#x") + kHex[byte >> 4] + kHex[byte & 15] + ";";
    EXPECT_EQ(Escaped(input), expected) << "byte " << byte;
  }
}

// The escaping rules applied one byte at a time, the plain way: the oracle for the scanning
// escaper, which tests and copies many bytes at once.
std::string EscapedByteByByte(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  auto needsEscape = [](unsigned char byte) {
    return byte < 0x20 || byte == '&' || byte == '<' || byte == '>' || byte == '"' || byte == '\'';
  };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (text.compare(i, 3, "&#x") == 0) {
      std::size_t end = i + 3;
      while (end < text.size() && !needsEscape(static_cast<unsigned char>(text[end])) && text[end] != ';') ++end;
      if (end < text.size() && text[end] == ';') ++end;
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    switch (byte) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (byte < 0x20) {
          out += std::string("&#x") + kHex[byte >> 4] + kHex[byte & 15] + ";";
        } else {
          out += static_cast<char>(byte);
        }
    }
    ++i;
  }
  return out;
}

// Every byte value at every position of plain runs of 1 to 40 bytes: the scanning escaper tests
// whole chunks and their overlapping tails, so a byte it misses (or flags wrongly: the bytes
// next to the markup characters share most of their bits) shows at some position or length.
TEST(Escaping, EveryByteAtEveryPositionMatchesTheByteByByteRules) {
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t position = 0; position < length; ++position) {
      for (int byte = 1; byte < 0x100; ++byte) {
        std::string input(length, 'a');
        input[position] = static_cast<char>(byte);
        ASSERT_EQ(Escaped(input.c_str()), EscapedByteByByte(input))
            << "byte " << byte << " at " << position << " of " << length;
      }
    }
  }
}

// Runs of markup, references and plain text of every length up to 40 around one another, so that
// each kind of escape falls on every chunk and tail boundary, several in one chunk.
TEST(Escaping, MixedRunsOnEveryBoundaryMatchTheByteByByteRules) {
  const char* const pieces[] = {"<<<", "&#x41;", "&#x4", "\"'", "\n\t", "\xC3\xA9", "&&", ">"};
  for (const char* piece : pieces) {
    for (std::size_t before = 0; before <= 40; ++before) {
      for (std::size_t after = 0; after <= 40; after += 3) {
        const std::string input = std::string(before, 'p') + piece + std::string(after, 'q') + piece;
        ASSERT_EQ(Escaped(input.c_str()), EscapedByteByByte(input)) << ::testing::PrintToString(input);
      }
    }
  }
}

// Whatever a game stores, escaped text holds no markup byte and no control byte, and each "&"
// starts an entity or a hexadecimal reference: stored text cannot turn into markup in a file.
TEST(Escaping, HostileTextNeverComesOutAsMarkup) {
  std::mt19937 random(7);
  const char* const pieces[] = {"&#x", "&#",   "&",    ";", "<",  ">",        "\"",   "'",
                                "\n",  "\x01", "\x1f", "a", "F0", "\xC3\xA9", "\xFF", "x"};
  for (int round = 0; round < 2000; ++round) {
    std::string input;
    for (int i = static_cast<int>(random() % 12); i >= 0; --i) input += pieces[random() % 16];
    const std::string out = Escaped(input.c_str());
    for (std::size_t i = 0; i < out.size(); ++i) {
      const unsigned char byte = static_cast<unsigned char>(out[i]);
      ASSERT_TRUE(byte >= 0x20 && byte != '<' && byte != '>' && byte != '"' && byte != '\'')
          << "input " << ::testing::PrintToString(input) << " output " << ::testing::PrintToString(out);
      if (byte != '&') continue;
      const std::string rest = out.substr(i);
      const bool known = rest.rfind("&amp;", 0) == 0 || rest.rfind("&lt;", 0) == 0 || rest.rfind("&gt;", 0) == 0 ||
                         rest.rfind("&quot;", 0) == 0 || rest.rfind("&apos;", 0) == 0 || rest.rfind("&#x", 0) == 0;
      ASSERT_TRUE(known) << "input " << ::testing::PrintToString(input);
    }
  }
}

// A fixture parsed from text, with its compact form and its formatted form.
struct FormCase {
  const char* name;
  const char* xml;
  const char* compact;
  const char* formatted;
};

const FormCase kFormCases[] = {
    {"attribute_and_element_with_only_a_text_child", "<a x=\"1\"><b>t</b></a>", "<a x=\"1\"><b>t</b></a>",
     "<a x=\"1\">\n    <b>t</b>\n</a>\n"},
    {"empty_element", "<a/>", "<a />", "<a />\n"},
    {"attributes_in_document_order", "<a y=\"2\" x=\"1\"/>", "<a y=\"2\" x=\"1\" />", "<a y=\"2\" x=\"1\" />\n"},
    {"declaration_with_all_three_values", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><r/>",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><r />",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<r />\n"},
    {"declaration_with_version_only", "<?xml version=\"1.0\"?><r/>", "<?xml version=\"1.0\" ?><r />",
     "<?xml version=\"1.0\" ?>\n<r />\n"},
    {"nested_elements", "<a><b><c/></b><d>x</d></a>", "<a><b><c /></b><d>x</d></a>",
     "<a>\n    <b>\n        <c />\n    </b>\n    <d>x</d>\n</a>\n"},
    {"mixed_content_text_follows_on", "<a>x<b/>y<!--c--></a>", "<a>x<b />y<!--c--></a>",
     "<a>x\n    <b />y\n    <!--c-->\n</a>\n"},
    {"comment_unknown_and_element_at_top_level", "<!--note--><!DOCTYPE r><r/>", "<!--note--><!DOCTYPE r><r />",
     "<!--note-->\n<!DOCTYPE r>\n<r />\n"},
    {"comment_and_unknown_indented", "<r><s><!--c--><!x y></s></r>", "<r><s><!--c--><!x y></s></r>",
     "<r>\n    <s>\n        <!--c-->\n        <!x y>\n    </s>\n</r>\n"},
    {"text_escaped", "<a>1 &lt; 2 &amp;&amp; &quot;q&quot; &apos;s&apos; &gt;</a>",
     "<a>1 &lt; 2 &amp;&amp; &quot;q&quot; &apos;s&apos; &gt;</a>",
     "<a>1 &lt; 2 &amp;&amp; &quot;q&quot; &apos;s&apos; &gt;</a>\n"},
    {"line_feed_in_text", "<a>1&#x0A;2</a>", "<a>1&#x0A;2</a>", "<a>1&#x0A;2</a>\n"},
    {"attribute_value_with_double_quote_between_single_quotes", "<a q='say \"hi\"'/>", "<a q='say &quot;hi&quot;' />",
     "<a q='say &quot;hi&quot;' />\n"},
    {"attribute_value_with_single_quote_between_double_quotes", "<a q=\"it's\"/>", "<a q=\"it&apos;s\" />",
     "<a q=\"it&apos;s\" />\n"},
    {"attribute_value_entities_escaped", "<a v=\"&lt;&amp;\"/>", "<a v=\"&lt;&amp;\" />", "<a v=\"&lt;&amp;\" />\n"},
    {"utf8_passes_through", "<a n=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x98\x80</a>",
     "<a n=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x98\x80</a>", "<a n=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x98\x80</a>\n"},
    {"cdata_printed_as_escaped_text", "<a><![CDATA[1<2]]></a>", "<a>1&lt;2</a>", "<a>1&lt;2</a>\n"},
    {"stored_hex_reference_passes_through", "<a>&amp;#xA9;</a>", "<a>&#xA9;</a>", "<a>&#xA9;</a>\n"},
};

TEST(PrintedForms, CompactAndFormattedFormsOfParsedFixtures) {
  for (const FormCase& c : kFormCases) {
    TiXmlDocument document;
    document.Parse(c.xml, nullptr, TIXML_ENCODING_UNKNOWN);
    ASSERT_FALSE(document.Error()) << c.name << ": " << document.ErrorDesc();
    EXPECT_EQ(NodeText(&document), c.compact) << c.name;
    EXPECT_EQ(FormattedText(document), c.formatted) << c.name;
  }
}

TEST(PrintedForms, DeclarationValuesEscapedOnlyInTheCompactForm) {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlDeclaration("1<0", "a&b", "\"q\""));
  document.LinkEndChild(new TiXmlDeclaration("", "", ""));
  EXPECT_EQ(NodeText(&document),
            "<?xml version=\"1&lt;0\" encoding=\"a&amp;b\" standalone=\"&quot;q&quot;\" ?><?xml ?>");
  EXPECT_EQ(FormattedText(document), "<?xml version=\"1<0\" encoding=\"a&b\" standalone=\"\"q\"\" ?>\n<?xml ?>\n");
}

TEST(PrintedForms, NamesCommentsAndUnknownTextWrittenAsStored) {
  TiXmlDocument document;
  TiXmlNode* root = document.LinkEndChild(new TiXmlElement("a&b"));
  root->LinkEndChild(new TiXmlComment("x < y & z"));
  root->LinkEndChild(new TiXmlUnknown());
  root->LastChild()->SetValue("!ENTITY e \"&\"");
  EXPECT_EQ(NodeText(&document), "<a&b><!--x < y & z--><!ENTITY e \"&\"></a&b>");
}

// Unlike element names, attribute names are escaped: "Set Attribute string" stores any name.
TEST(PrintedForms, AttributeNamesEscapedInBothForms) {
  TiXmlDocument document;
  TiXmlElement* element = new TiXmlElement("r");
  element->SetAttribute("a<b&c", "v");
  document.LinkEndChild(element);
  EXPECT_EQ(NodeText(&document), "<r a&lt;b&amp;c=\"v\" />");
  EXPECT_EQ(FormattedText(document), "<r a&lt;b&amp;c=\"v\" />\n");
}

// Any node kind can be given children through the object's add operations; only elements and
// the document print theirs.
// Short names and values are copied in overlapping halves: every length from 1 to 40, with no
// two bytes alike, comes out whole and in order.
TEST(PrintedForms, NamesAndCommentsOfEveryShortLengthWrittenWhole) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  for (std::size_t length = 1; length <= letters.size(); ++length) {
    const std::string name = letters.substr(0, length);
    TiXmlElement element(name.c_str());
    element.LinkEndChild(new TiXmlComment(name.c_str()));
    element.LinkEndChild(new TiXmlUnknown());
    element.LastChild()->SetValue(name.c_str());
    EXPECT_EQ(NodeText(&element), "<" + name + "><!--" + name + "--><" + name + "></" + name + ">") << length;
  }
}

TEST(PrintedForms, ChildrenOfNonElementNodesAreNotPrinted) {
  TiXmlDocument document;
  TiXmlNode* root = document.LinkEndChild(new TiXmlElement("r"));
  TiXmlNode* kinds[] = {
      root->LinkEndChild(new TiXmlComment("c")),
      root->LinkEndChild(new TiXmlUnknown()),
      root->LinkEndChild(new TiXmlText("t")),
      root->LinkEndChild(new TiXmlDeclaration("1.0", "", "")),
  };
  kinds[1]->SetValue("!u");
  for (TiXmlNode* node : kinds) {
    node->LinkEndChild(new TiXmlElement("hidden"))->LinkEndChild(new TiXmlText("hidden"));
  }
  EXPECT_EQ(NodeText(&document), "<r><!--c--><!u>t<?xml version=\"1.0\" ?></r>");
  EXPECT_EQ(FormattedText(document), "<r>\n    <!--c-->\n    <!u>t\n<?xml version=\"1.0\" ?>\n</r>\n");
  EXPECT_EQ(NodeText(kinds[0]), "<!--c-->");
  EXPECT_EQ(NodeText(kinds[2]), "t");

  // An element whose only child is a text node with children of its own stays on one line.
  TiXmlDocument single;
  TiXmlNode* text = single.LinkEndChild(new TiXmlElement("a"))->LinkEndChild(new TiXmlText("t"));
  text->LinkEndChild(new TiXmlElement("hidden"));
  EXPECT_EQ(FormattedText(single), "<a>t</a>\n");
}

TEST(PrintedForms, NodeTextCoversTheNodeAndItsSubtreeOnly) {
  TiXmlDocument document;
  document.Parse("<?xml version=\"1.0\"?><a><b k=\"v\"><c/></b><d/></a><!--after-->", nullptr, TIXML_ENCODING_UNKNOWN);
  ASSERT_FALSE(document.Error());
  const TiXmlNode* b = document.FirstChildElement("a")->FirstChild("b");
  EXPECT_EQ(NodeText(b), "<b k=\"v\"><c /></b>");
  EXPECT_EQ(NodeText(b->FirstChild()), "<c />");
  EXPECT_EQ(NodeText(nullptr), "");

  // The document is every top-level node in order.
  std::string together;
  for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
    AppendCompact(together, node);
  }
  EXPECT_EQ(NodeText(&document), together);
  EXPECT_EQ(together, "<?xml version=\"1.0\" ?><a><b k=\"v\"><c /></b><d /></a><!--after-->");

  TiXmlDocument empty;
  EXPECT_EQ(NodeText(&empty), "");
  EXPECT_EQ(FormattedText(empty), "");
}

// The output is sized from the stored values before printing; text that escapes to several times
// its size must still come out whole, and the quote of an attribute is chosen by a double quote
// that only appears after the buffer had to grow.
TEST(PrintedForms, OutputMuchLargerThanTheStoredValues) {
  TiXmlDocument document;
  TiXmlElement* element = new TiXmlElement("a");
  element->SetAttribute("v", (std::string(5000, '\x01') + "\"").c_str());
  element->LinkEndChild(new TiXmlText(std::string(10000, '<').c_str()));
  document.LinkEndChild(element);

  std::string value;
  for (int i = 0; i < 5000; ++i) value += "&#x01;";
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "&lt;";
  const std::string start = "<a v='" + value + "&quot;'>";
  EXPECT_EQ(NodeText(&document), start + text + "</a>");
  EXPECT_EQ(FormattedText(document), start + text + "</a>\n");

  // Appending to a long string keeps what was there.
  std::string out(100000, 'p');
  for (int i = 0; i < 1000; ++i) AppendEscaped(out, "&\n");
  EXPECT_EQ(out.size(), 100000u + 1000u * 11u);
  EXPECT_EQ(out.substr(99998, 15), "pp&amp;&#x0A;&a");
  AppendCompact(out, &document);
  EXPECT_EQ(out.substr(out.size() - 4), "</a>");
}

// A chain of `depth` elements "d" under the document, with a text leaf "x".
TiXmlNode* BuildChain(TiXmlDocument& document, int depth) {
  TiXmlNode* parent = &document;
  for (int level = 0; level < depth; ++level) parent = parent->LinkEndChild(new TiXmlElement("d"));
  return parent->LinkEndChild(new TiXmlText("x"));
}

TEST(DeepDocuments, HundredThousandLevelsPrintCompactAndReleaseWithoutRecursion) {
  constexpr int kDepth = 100000;
  TiXmlDocument document;
  BuildChain(document, kDepth);

  std::string expected;
  for (int level = 0; level < kDepth; ++level) expected += "<d>";
  expected += 'x';
  for (int level = 0; level < kDepth; ++level) expected += "</d>";

  const std::string text = NodeText(&document);
  ASSERT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected);

  // TinyXML's destructor would recurse once per level; the document must be released first.
  ReleaseTreeIteratively(&document);
  EXPECT_EQ(document.FirstChild(), nullptr);
  EXPECT_EQ(NodeText(&document), "");
}

// The formatted form indents 4 spaces per level, so its size grows with the square of the depth;
// the same loop is checked at a depth whose output stays small.
TEST(DeepDocuments, FormattedFormOfADeepChainIndentsEveryLevel) {
  constexpr int kDepth = 1000;
  TiXmlDocument document;
  BuildChain(document, kDepth);

  std::string expected;
  for (int level = 0; level < kDepth - 1; ++level) expected.append(4 * level, ' ').append("<d>\n");
  expected.append(4 * (kDepth - 1), ' ').append("<d>x</d>");
  for (int level = kDepth - 2; level >= 0; --level) expected.append("\n").append(4 * level, ' ').append("</d>");
  expected += '\n';

  const std::string text = FormattedText(document);
  ASSERT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected);
  ReleaseTreeIteratively(&document);
}

TEST(TreeRelease, DeletesDescendantsAndKeepsTheNodeAndItsSiblings) {
  TiXmlDocument document;
  document.Parse("<r><keep a=\"1\"><x><y/><z>t</z></x><!--c--><w/></keep><sibling/></r>", nullptr,
                 TIXML_ENCODING_UNKNOWN);
  ASSERT_FALSE(document.Error());
  TiXmlElement* keep = document.RootElement()->FirstChildElement("keep");
  ReleaseTreeIteratively(keep);
  EXPECT_EQ(keep->FirstChild(), nullptr);
  EXPECT_EQ(keep->LastChild(), nullptr);
  EXPECT_STREQ(keep->Attribute("a"), "1");
  EXPECT_EQ(NodeText(&document), "<r><keep a=\"1\" /><sibling /></r>");

  // A wide and deep tree: many siblings on every level of a long chain (leaks show under LSan).
  TiXmlNode* parent = document.RootElement();
  for (int level = 0; level < 2000; ++level) {
    for (int sibling = 0; sibling < 3; ++sibling) {
      TiXmlElement* leaf = new TiXmlElement("leaf");
      leaf->SetAttribute("n", sibling);
      parent->LinkEndChild(leaf);
      parent->LinkEndChild(new TiXmlText("t"));
    }
    parent = parent->LinkEndChild(new TiXmlElement("level"));
  }
  ReleaseTreeIteratively(&document);
  EXPECT_EQ(document.FirstChild(), nullptr);
  ReleaseTreeIteratively(nullptr);
}

}  // namespace
