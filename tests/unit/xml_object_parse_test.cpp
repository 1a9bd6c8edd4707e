// Parsing, loading and saving of the XML object, and what the object relies on for them: the
// nesting bound that the nesting limit and the parse's stack are judged by (it must never be
// below the depth TinyXML's parser reaches), the nesting limit and its error, both file paths,
// the error numbers the object reports, and UTF-16 text crossing into the UTF-8 document and
// back.
#include "platform/whole_file.h"
#include "support/fake_host.h"
#include "support/test_support.h"

#include "platform/platform.h"
#include "xml_object/encrypted_file_format.h"
#include "xml_object/xml_deep_parse.h"
#include "xml_object/xml_tree_release.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using QuilletTest::FakeHost;

using QuilletTest::U16;
using QuilletTest::U8;

// The deepest element nesting of a parsed tree. TinyXML links every element whose parse it
// began, the failing ones included, so this is the depth its parser's recursion reached.
size_t DeepestElement(const TiXmlDocument& document) {
  size_t deepest = 0;
  size_t depth = 0;
  const TiXmlNode* node = document.FirstChild();
  while (node) {
    const size_t here = depth + (node->ToElement() ? 1 : 0);
    if (node->ToElement() && here > deepest) deepest = here;
    if (node->FirstChild()) {
      depth += 1;
      node = node->FirstChild();
      continue;
    }
    while (node && !node->NextSibling()) {
      node = node->Parent();
      if (node == &document)
        node = nullptr;
      else
        depth -= 1;
    }
    if (node) node = node->NextSibling();
  }
  return deepest;
}

size_t ParsedDepth(const std::string& text) {
  TiXmlBase::SetCondenseWhiteSpace(true);
  TiXmlDocument document;
  std::vector<char> padded(text.begin(), text.end());
  padded.resize(padded.size() + 8, '\0');  // the library may read past the text in UTF-8 mode
  document.Parse(padded.data(), nullptr, TIXML_ENCODING_UNKNOWN);
  const size_t deepest = DeepestElement(document);
  Quillet::ReleaseTreeIteratively(&document);
  return deepest;
}

TEST(XmlObjectParse, NestingBoundMatchesTheDepthTheParserReaches) {
  struct Case {
    const char* text;
    size_t depth;  // what the parser reaches, checked by hand
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"   ", 0},
      {"<a/>", 1},
      {"<a><b/><c><d/></c></a>", 3},
      {"<a x='/>' y=\"</a>\"><b/></a>", 2},           // markup inside attribute values
      {"<a><!-- </a> <b> --><b><c/></b></a>", 3},     // ... inside comments
      {"<a><![CDATA[</a><b>]]><b/></a>", 2},          // ... inside CDATA
      {"<a>/><b>t/></b></a>", 2},                     // "/>" in text closes nothing
      {"<a><b><c>", 3},                               // unclosed: every level was opened
      {"<a><b></a>", 2},                              // wrong end tag
      {"<a><b x=1/><c/></a>", 2},                     // unquoted attribute value
      {"<a><b x=1'/><c><d/></c></a>", 2},             // a quote inside an unquoted value
      {"< a><b><c/></b>", 2},                         // "< a" is an unknown node
      {"<a><!DOCTYPE x [<!ELEMENT y>]><b/></a>", 2},  // an unknown ends at the first '>'
      {"<a>&#xZZ;<b><c/></b></a>", 1},                // a bad character reference stops the parser
      {"<a>&#x41;<b><c/></b></a>", 3},
      {"<?xml version='1>'?><a><b/></a>", 2},   // '>' inside a declaration's quotes
      {"<a><?xml version='1.0'?><b/></a>", 2},  // a declaration inside an element
      // UTF-8 mode (a declaration without encoding, or a byte-order mark): a lead byte makes
      // the parser take the next bytes with it, markup included.
      {"<?xml version='1.0'?><a>\xE0<b/></a>", 1},
      {"\xEF\xBB\xBF<a>\xE0<b/></a>", 1},
      {"<?xml version='1.0'?><a x=\"\xE0\"><b/></a><c><d/></c>", 1},
      {"<?xml version='1.0' encoding='UTF&#45;8'?><a>\xE0<b/></a>", 1},
      // Legacy encodings keep every byte on its own.
      {"<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE0<b/></a>", 2},
      {"<a>\xE0<b/></a>", 2},  // no declaration: unknown encoding
      {"<a>\xEF\xBB\xBF<b/></a>", 2},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    const size_t parsed = ParsedDepth(row.text);
    EXPECT_EQ(parsed, row.depth);
    EXPECT_EQ(Quillet::ParseNestingBound(row.text, std::char_traits<char>::length(row.text)), parsed);
  }
  // A duplicated attribute stops the parser; the bound, not following it there, may only be higher.
  EXPECT_GE(Quillet::ParseNestingBound("<a x='1' x='2'><b/></a>", 24), ParsedDepth("<a x='1' x='2'><b/></a>"));
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

const size_t kLimit = Quillet::kMaxElementNesting;

TEST(XmlObjectParse, TextsAsDeepAsTheLimitParseWithLittleStack) {
  // The limit bounds the parser's recursion: the deepest text the object accepts parses on a
  // thread with 256 KB of stack in all.
  std::string xml = "<?xml version=\"1.0\"?>\n";
  for (size_t i = 0; i < kLimit; ++i) xml += "<d n='" + std::to_string(i) + "'>";
  xml += "deepest";
  xml += Repeat("</d>", kLimit);
  EXPECT_EQ(Quillet::ParseNestingBound(xml.c_str(), xml.size()), kLimit);

  FakeHost host(" ");
  struct Work {
    Extension* x;
    std::u16string text;
    int total, error;
    std::string compact;
  } work{&host.object(), U16(xml), 0, -1, {}};
  ASSERT_TRUE(Kestrune::Platform::RunOnThreadWithStack(
      256 * 1024,
      [](void* raw) {
        auto* w = static_cast<Work*>(raw);
        w->x->Parse(w->text.c_str());
        w->error = w->x->GetErrorID();
        w->total = w->x->GetTotalNodes();
        w->compact = QuilletTest::U8(w->x->GetDocText());
      },
      &work));
  const int depth = static_cast<int>(kLimit);
  EXPECT_EQ(work.error, 0);
  EXPECT_EQ(work.total, depth + 2);  // the declaration, the elements, the text
  // The same markup, less the line feed, plus the space the declaration is printed with.
  EXPECT_EQ(work.compact.size(), xml.size());
  host->NodeFromIndex(depth + 1);
  EXPECT_EQ(U8(host->GetTextVal()), "deepest");
  EXPECT_EQ(host->XmlNodeDepth(), depth);

  // A deep malformed text keeps what was read and reports the fault where the parser stopped.
  xml.resize(xml.size() - 1);  // the last end tag lacks its '>'
  host->Parse(U16(xml).c_str());
  EXPECT_EQ(host->GetErrorID(), 9);
  EXPECT_EQ(U8(host->GetErrorStr()), "Error reading end tag.");
  EXPECT_EQ(host->GetTotalNodes(), depth + 2);
}

TEST(XmlObjectParse, NestingBeyondTheLimitIsErrorEighteenAtTheCrossingElement) {
  const std::string chain = Repeat("<d>", kLimit);
  const int chainColumns = static_cast<int>(3 * kLimit);
  struct Case {
    const char* name;
    std::string text;
    int row, column;  // as "GetErrorRow(" and "GetErrorColumn(" give them: of the crossing '<'
    int nodesKept;    // "GetTotalNodes(" afterwards
    std::string firstValue;
  };
  const std::vector<Case> cases = {
      {"one line", chain + "<x/>" + Repeat("</d>", kLimit), 1, chainColumns + 1, static_cast<int>(kLimit), "d"},
      {"unfinished crossing tag", chain + "<x", 1, chainColumns + 1, static_cast<int>(kLimit), "d"},
      {"attributes and children on the crossing element", chain + "<x a='1'><y/></x>", 1, chainColumns + 1,
       static_cast<int>(kLimit), "d"},
      {"after a CR LF and a tab", "<?xml version='1.0'?>\r\n" + chain + "\r\n\t<x/>", 3, 5,
       static_cast<int>(kLimit) + 1, ""},
      {"after text that holds a UTF-8 character (one column)", "<?xml version='1.0'?>\n" + chain + "\xE2\x82\xAC<x/>",
       2, chainColumns + 2, static_cast<int>(kLimit) + 2, ""},
      {"the same bytes in a legacy encoding (one column per byte)",
       "<?xml version='1.0' encoding='ISO-8859-1'?>\n" + chain + "\xE2\x82\xAC<x/>", 2, chainColumns + 4,
       static_cast<int>(kLimit) + 2, ""},
      {"a byte-order mark inside the crossing tag", "\xEF\xBB\xBF" + chain + "<\xEF\xBB\xBFx/>", 1, chainColumns + 1,
       static_cast<int>(kLimit), "d"},
      {"in a second chain, after a finished one",
       "<r>" + Repeat("<c>", kLimit - 1) + Repeat("</c>", kLimit - 1) + Repeat("<d>", kLimit - 1) + "<x/>", 1,
       static_cast<int>(10 * (kLimit - 1) + 4), static_cast<int>(2 * kLimit - 1), "r"},
  };
  FakeHost host(" ");
  Extension& x = host.object();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    x.Parse(U16(c.text).c_str());
    EXPECT_EQ(x.GetErrorID(), 18);
    EXPECT_EQ(U8(x.GetErrorStr()), "Error: elements nested too deeply.");
    EXPECT_EQ(x.GetErrorRow(), c.row);
    EXPECT_EQ(x.GetErrorColumn(), c.column);
    // What came before the crossing element stays; the element itself was never read.
    EXPECT_EQ(x.GetTotalNodes(), c.nodesKept);
    EXPECT_EQ(DeepestElement(*x.document), kLimit);
    EXPECT_EQ(U8(x.XmlNodeValue()), c.firstValue);
  }

  // At the limit itself, everything parses.
  x.Parse(U16(Repeat("<d>", kLimit - 1) + "<x/>" + Repeat("</d>", kLimit - 1)).c_str());
  EXPECT_EQ(x.GetErrorID(), 0);
  EXPECT_EQ(x.GetTotalNodes(), static_cast<int>(kLimit));

  // A fault of the parser's own before the crossing element is reported as it is.
  x.Parse(U16(Repeat("<d>", 5) + "<e a='1' a='2'>" + chain).c_str());
  EXPECT_EQ(x.GetErrorID(), 4);
  x.Parse(U16(Repeat("<d>", 5) + "<e>&#xZZ;" + chain).c_str());
  EXPECT_NE(x.GetErrorID(), 18);
}

// ---------------------------------------------------------------------------------------------

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "xml_object_parse_" + name;
}

// Through the wide-character file API, as the object reads: a narrow stream on Windows would
// take a UTF-8 name in the system code page and create another file.
void WriteBytes(const std::string& path, const std::string& bytes) {
  ASSERT_EQ(Kestrune::Platform::WriteWholeFile(U16(path), bytes.data(), bytes.size()),
            Kestrune::Platform::FileStatus::Ok)
      << path;
}

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  Kestrune::Platform::ReadWholeFile(U16(path), bytes);
  return bytes;
}

TEST(XmlObjectParse, LoadFileReadsEitherPathAndReportsWhatWentWrong) {
  FakeHost host("<old/>");
  Extension& x = host.object();

  // A file with CR LF line ends and a fault on its third line.
  const std::string broken = TempPath("broken.xml");
  WriteBytes(broken, "<a>\r\n  <b>\r\n  </c>\r\n</a>");
  x.LoadFile(U16(broken).c_str());
  EXPECT_FALSE(x.LoadSuccessful());
  EXPECT_EQ(x.GetErrorID(), 9);
  EXPECT_EQ(U8(x.GetErrorStr()), "Error reading end tag.");
  EXPECT_EQ(x.GetErrorRow(), 3);
  EXPECT_EQ(U8(x.XmlFileName()), broken);
  EXPECT_EQ(U8(x.XmlNodeValue()), "a");  // what was read before the fault stays

  // A name outside ASCII (and characters outside the Basic Multilingual Plane inside).
  const std::string named = TempPath("n\xC3\xA4me \xF0\x9F\x98\x80.xml");
  WriteBytes(named, "<r v=\"\xF0\x9F\x98\x80\">\xC3\xA4</r>");
  x.LoadFile(U16(named).c_str());
  EXPECT_TRUE(x.LoadSuccessful());
  EXPECT_EQ(x.GetErrorID(), 0);
  EXPECT_EQ(x.GetErrorRow(), 1);
  EXPECT_EQ(U8(x.XmlFileName()), named);
  EXPECT_EQ(U8(x.XmlElemAttribStr(u"v")), "\xF0\x9F\x98\x80");
  EXPECT_EQ(std::u16string(x.XmlElemAttribStr(u"v")), u"\U0001F600");

  // A missing file empties the document; the error is 2 unless one was already recorded.
  x.LoadFile(U16(TempPath("missing/none.xml")).c_str());
  EXPECT_FALSE(x.LoadSuccessful());
  EXPECT_EQ(x.GetErrorID(), 2);
  EXPECT_EQ(U8(x.GetErrorStr()), "Failed to open file");
  EXPECT_EQ(x.GetErrorRow(), 0);
  EXPECT_EQ(x.GetErrorColumn(), 0);
  EXPECT_EQ(x.XmlNodeType(), -1);
  EXPECT_EQ(x.GetTotalNodes(), 0);
  x.Parse(u"");
  EXPECT_EQ(x.GetErrorID(), 13);
  x.LoadFile(U16(TempPath("missing/none.xml")).c_str());
  EXPECT_EQ(x.GetErrorID(), 13);

  // An empty file: the parse of no text.
  const std::string empty = TempPath("empty.xml");
  WriteBytes(empty, "");
  x.ClearError();
  x.LoadFile(U16(empty).c_str());
  EXPECT_FALSE(x.LoadSuccessful());
  EXPECT_EQ(x.GetErrorID(), 13);
  EXPECT_EQ(U8(x.XmlFileName()), empty);

  // A file whose bytes hold a zero: the text ends there.
  const std::string zero = TempPath("zero.xml");
  WriteBytes(zero, std::string("<z/>\0<y/>", 9));
  x.LoadFile(U16(zero).c_str());
  EXPECT_TRUE(x.LoadSuccessful());
  EXPECT_EQ(U8(x.GetDocText()), "<z />");
}

TEST(XmlObjectParse, SaveFileWritesTheFormattedFormAndLoadsBack) {
  FakeHost host("<?xml version=\"1.0\"?><a x=\"1\"><b>t &amp; &#x41;</b><!--c--><e/></a>");
  Extension& x = host.object();
  const std::string path = TempPath("saved.xml");
  x.SaveFile(U16(path).c_str());
  std::string expected = "<?xml version=\"1.0\" ?>\n<a x=\"1\">\n    <b>t &amp; A</b>\n    <!--c-->\n    <e />\n</a>\n";
#if defined(_WIN32)
  std::string windows;
  for (char c : expected) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  expected = windows;
#endif
  EXPECT_EQ(ReadBytes(path), expected);
  const std::string compact = U8(x.GetDocText());
  x.LoadFile(U16(path).c_str());
  EXPECT_TRUE(x.LoadSuccessful());
  EXPECT_EQ(U8(x.GetDocText()), compact);

  // Saving an empty document writes an empty file; saving changes nothing of the object.
  x.Parse(u"");
  x.SaveFile(U16(path).c_str());
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_EQ(x.GetErrorID(), 13);
  EXPECT_TRUE(x.LoadSuccessful());
  EXPECT_EQ(U8(x.XmlFileName()), path);
}

TEST(XmlObjectParse, HostTextRoundTripsAndIllFormedTextIsReplaced) {
  FakeHost host(" ");
  Extension& x = host.object();
  // Characters outside the BMP in names, values, attributes and text.
  const std::u16string name = u"n\U0001F600";
  x.Parse(u"<r/>");
  x.AddElement(name.c_str());
  x.SetAttributeString(u"\U00010348", u"v\U0001F600");
  x.AddText(u"t\U0001D11E");
  x.ParentNode();
  EXPECT_EQ(std::u16string(x.XmlElemName()), name);
  EXPECT_EQ(std::u16string(x.XmlElemAttribStr(u"\U00010348")), u"v\U0001F600");
  EXPECT_EQ(std::u16string(x.XmlAttribName(0)), u"\U00010348");
  EXPECT_EQ(std::u16string(x.GetChildText()), u"t\U0001D11E");
  EXPECT_EQ(std::u16string(x.GetDocText()),
            u"<r><n\U0001F600 \U00010348=\"v\U0001F600\">t\U0001D11E</n\U0001F600></r>");

  // A lone surrogate from the host becomes U+FFFD, and so does invalid UTF-8 from a text.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  x.SetAttributeString(u"s", lone);
  EXPECT_EQ(std::u16string(x.XmlElemAttribStr(u"s")), u"a\uFFFDb");
  x.Parse(u"<r/>");
  const std::string invalid = TempPath("invalid.xml");
  WriteBytes(invalid, "<r>\xFF\xC3</r>");
  x.LoadFile(U16(invalid).c_str());
  x.FirstChild();
  const std::u16string text = x.GetTextVal();
  EXPECT_FALSE(text.empty());
  for (char16_t c : text) EXPECT_TRUE(c == 0xFFFD || c < 0x80) << static_cast<int>(c);
}

TEST(XmlObjectParse, ParseKeepsFileNameAndLoadFlagAndRecordsFaultsWithPositions) {
  FakeHost host("<a x=\"1\"><b>t</b></a>");
  Extension& x = host.object();
  EXPECT_EQ(x.GetErrorID(), 0);
  EXPECT_EQ(U8(x.XmlNodeValue()), "a");
  EXPECT_EQ(U8(x.GetDocText()), "<a x=\"1\"><b>t</b></a>");

  struct Case {
    const char* text;
    int error, row, column;
  };
  const std::vector<Case> cases = {
      {"<a>", 6, 0, 0},                 // the text ends where an element's content should be
      {"<a>\n<b x></b></a>", 7, 2, 5},  // the fault on the second line
      {"<a></b>", 9, 1, 4},
      {"<a x='1' x='2'/>", 4, 1, 10},
      {"<a><!-- never closed", 6, 0, 0},
      {"<a>t</a", 9, 0, 0},  // the end tag runs out before its '>'
      {"<a/ >", 8, 1, 4},
      {"<a x=></a>", 0, 1, 1},                                     // an unquoted empty value is accepted
      {"\t<a x></a>", 7, 1, 9},                                    // a tab advances to the next multiple of four
      {"<?xml version='1.0'?><\xC3\xA4 x></\xC3\xA4>", 7, 1, 26},  // a UTF-8 character is one column
      {"", 13, 0, 0},
      {"   ", 13, 0, 0},
      {"text only", 13, 0, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    x.Parse(U16(row.text).c_str());
    EXPECT_EQ(x.GetErrorID(), row.error);
    EXPECT_EQ(x.GetErrorRow(), row.row);
    EXPECT_EQ(x.GetErrorColumn(), row.column);
  }
  // A parse that ran out of memory or stack records the library's generic id (xml_deep_parse.h);
  // every error expression reads it as the object's error 3, which has no position.
  x.document->ClearError();
  x.document->SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  EXPECT_EQ(x.GetErrorID(), 3);
  EXPECT_EQ(U8(x.GetErrorStr()), "Memory allocation failed.");
  EXPECT_EQ(x.GetErrorRow(), 0);
  EXPECT_EQ(x.GetErrorColumn(), 0);

  // A successful parse clears the record; Clear Error does too, and touches nothing else.
  x.Parse(u"<ok/>");
  EXPECT_EQ(x.GetErrorID(), 0);
  EXPECT_EQ(U8(x.GetErrorStr()), "");
  EXPECT_EQ(x.GetErrorRow(), 1);
  EXPECT_EQ(x.GetErrorColumn(), 1);
  x.Parse(u"<bad");
  x.ClearError();
  EXPECT_EQ(x.GetErrorID(), 0);
  EXPECT_EQ(x.GetErrorRow(), 1);
  EXPECT_EQ(U8(x.XmlNodeValue()), "bad");
  EXPECT_FALSE(x.LoadSuccessful());
}

TEST(XmlObjectParse, TheNestingErrorIsRecordedLikeEveryOtherParseError) {
  const std::string tooDeep = Repeat("<d>", kLimit) + "\n <x/>";
  FakeHost host(" ");
  Extension& x = host.object();

  // "Load File" (both of its paths read the text the same way) and "Load Encrypted File".
  const std::string path = TempPath("too_deep.xml");
  WriteBytes(path, tooDeep);
  x.LoadFile(U16(path).c_str());
  EXPECT_FALSE(x.LoadSuccessful());
  EXPECT_EQ(x.GetErrorID(), 18);
  EXPECT_EQ(x.GetErrorRow(), 2);
  EXPECT_EQ(x.GetErrorColumn(), 2);
  // The first error stays: a failed open does not replace it.
  x.LoadFile(U16(TempPath("missing/none.xml")).c_str());
  EXPECT_EQ(x.GetErrorID(), 18);

  const std::string encrypted = TempPath("too_deep.dat");
  const std::vector<std::uint8_t> bytes = Quillet::EncipherText(tooDeep, Quillet::DefaultCipherKey());
  WriteBytes(encrypted, std::string(bytes.begin(), bytes.end()));
  x.Parse(u"<ok/>");
  x.LoadEncryptedFile(U16(encrypted).c_str());
  EXPECT_FALSE(x.LoadSuccessful());
  EXPECT_EQ(x.GetErrorID(), 18);
  EXPECT_EQ(x.GetErrorRow(), 2);

  // "Clear Error" clears it; the next parse starts from a clear record, so a later fault of the
  // library at an element name is reported as that fault.
  x.ClearError();
  EXPECT_EQ(x.GetErrorID(), 0);
  EXPECT_EQ(x.GetErrorColumn(), 1);
  x.Parse(U16(tooDeep).c_str());
  EXPECT_EQ(x.GetErrorID(), 18);
  x.Parse(u"<a><b");
  EXPECT_EQ(x.GetErrorID(), 5);
  x.Parse(U16(tooDeep).c_str());
  x.Parse(u"<fine/>");
  EXPECT_EQ(x.GetErrorID(), 0);
  EXPECT_EQ(U8(x.XmlNodeValue()), "fine");

  // "On Error" fires for it, in the next frame, as for any error.
  x.Parse(U16(tooDeep).c_str());
  int errors = 0;
  host.onEvent = [&](int condition) { errors += condition == 6 ? 1 : 0; };
  x.Handle();
  host.onEvent = nullptr;
  EXPECT_EQ(errors, 1);
}

}  // namespace
