// Characterisation tests of the installed TinyXML where it differs from what the XML object
// shows games, each named after the difference it pins, with the object's side next to it. An
// update of the library that changes one of these behaviours fails here instead of changing the
// object silently. Also: outside the pinned differences our printed forms equal the library's.
#include "xml_object/xml_errors.h"
#include "xml_object/xml_printer.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using Quillet::ErrorRecord;
using Quillet::FormattedText;
using Quillet::NodeText;
using Quillet::ObjectErrorNumber;
using Quillet::ObjectErrorText;
using Quillet::ReadErrorRecord;

// The library's own error texts, which it keeps protected.
struct LibraryErrorTexts : TiXmlBase {
  static const char* At(int id) { return errorString[id]; }
};

TiXmlDocument Parsed(const char* xml) {
  TiXmlDocument document;
  document.Parse(xml, nullptr, TIXML_ENCODING_UNKNOWN);
  return document;
}

std::string LibraryStreamText(const TiXmlNode& node) {
  std::string text;
  text << node;
  return text;
}

std::string TempPath(const char* name) {
  return QuilletTest::MakeTempDir("tinyxml") + "/" + name;
}

// What TiXmlDocument::Print writes, byte for byte (a binary file, so no line-end translation).
std::string LibraryPrintText(const TiXmlDocument& document) {
  const std::string path = TempPath("print.xml");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "<fopen failed>";
  document.Print(file, 0);
  std::fclose(file);
  return QuilletTest::ReadFile(path);
}

std::string WithoutCarriageReturns(std::string text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

// ---- Error numbers ----------------------------------------------------------------------------

struct NumberCase {
  int libraryId;
  int objectNumber;
};

// The library has 16 ids and none for an allocation failure (it lets operator new throw), so its
// parse faults from 3 on sit one below ours; CDATA and top-only have no row in our table.
const NumberCase kNumberCases[] = {
    {TiXmlBase::TIXML_NO_ERROR, 0},
    {TiXmlBase::TIXML_ERROR, 1},
    {TiXmlBase::TIXML_ERROR_OPENING_FILE, 2},
    {TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, 4},
    {TiXmlBase::TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME, 5},
    {TiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE, 6},
    {TiXmlBase::TIXML_ERROR_READING_ATTRIBUTES, 7},
    {TiXmlBase::TIXML_ERROR_PARSING_EMPTY, 8},
    {TiXmlBase::TIXML_ERROR_READING_END_TAG, 9},
    {TiXmlBase::TIXML_ERROR_PARSING_UNKNOWN, 10},
    {TiXmlBase::TIXML_ERROR_PARSING_COMMENT, 11},
    {TiXmlBase::TIXML_ERROR_PARSING_DECLARATION, 12},
    {TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, 13},
    {TiXmlBase::TIXML_ERROR_EMBEDDED_NULL, 14},
    {TiXmlBase::TIXML_ERROR_PARSING_CDATA, 15},
    {TiXmlBase::TIXML_ERROR_DOCUMENT_TOP_ONLY, 16},
};

TEST(LibraryNumbersErrorsDifferently, SixteenIdsParseFaultsOneBelowOursNoAllocationFailure) {
  ASSERT_EQ(static_cast<int>(TiXmlBase::TIXML_ERROR_STRING_COUNT), 16);
  for (const NumberCase& c : kNumberCases) {
    EXPECT_EQ(ObjectErrorNumber(c.libraryId), c.objectNumber) << "library id " << c.libraryId;
  }
  // The library's texts are ours at the translated number, except the top-only text, whose
  // library wording names a library class; nothing in the library says "allocation".
  for (int id = 0; id < TiXmlBase::TIXML_ERROR_DOCUMENT_TOP_ONLY; ++id) {
    EXPECT_STREQ(LibraryErrorTexts::At(id), ObjectErrorText(ObjectErrorNumber(id))) << "library id " << id;
  }
  for (int id = 0; id < TiXmlBase::TIXML_ERROR_STRING_COUNT; ++id) {
    EXPECT_STRNE(LibraryErrorTexts::At(id), ObjectErrorText(Quillet::kErrorOutOfMemory));
  }
  EXPECT_STREQ(ObjectErrorText(3), "Memory allocation failed.");
  EXPECT_STREQ(ObjectErrorText(16), "Error: a document can only be at the top level.");
  for (int unknown : {-1, 16, 1000}) EXPECT_EQ(ObjectErrorNumber(unknown), Quillet::kErrorUnknownLibraryFault);
  EXPECT_STREQ(ObjectErrorText(Quillet::kErrorUnknownLibraryFault), "Unknown XML library error.");
  EXPECT_STREQ(ObjectErrorText(Quillet::kErrorCount), "");
  EXPECT_STREQ(ObjectErrorText(-1), "");
}

// A parse fault as the library records it (its id, its one-based ErrorRow/ErrorCol, 0 for "no
// position") and as the object shows it (zero-based, -1 for "no position").
struct FaultCase {
  const char* name;
  const char* xml;
  int libraryId;
  int libraryRow;     // ErrorRow(), one-based
  int libraryColumn;  // ErrorCol(), one-based
  int objectNumber;
};

const FaultCase kFaultCases[] = {
    {"empty_text", "", TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, 0, 0, 13},
    {"single_space", " ", TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, 0, 0, 13},
    {"text_without_a_node", "just text", TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, 0, 0, 13},
    {"mismatched_end_tag", "<a></b>", TiXmlBase::TIXML_ERROR_READING_END_TAG, 1, 4, 9},
    {"end_tag_without_name", "<a>x</>", TiXmlBase::TIXML_ERROR_READING_END_TAG, 1, 5, 9},
    {"element_name_cut_off", "<a", TiXmlBase::TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME, 1, 2, 5},
    {"duplicate_attribute", "<a x=\"1\" x=\"2\"/>", TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, 1, 10, 4},
    {"space_inside_empty_tag", "<a/ >", TiXmlBase::TIXML_ERROR_PARSING_EMPTY, 1, 4, 8},
    {"attribute_without_value_on_line_2", "<a>\n<b x></a>", TiXmlBase::TIXML_ERROR_READING_ATTRIBUTES, 2, 5, 7},
    // The library records an unclosed element without a position.
    {"unclosed_element_has_no_position", "<a>", TiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE, 0, 0, 6},
};

TEST(LibraryErrorPositionIsOneBasedOutsideZeroBasedInside, ParseFaultsTranslated) {
  for (const FaultCase& c : kFaultCases) {
    const TiXmlDocument document = Parsed(c.xml);
    EXPECT_TRUE(document.Error()) << c.name;
    EXPECT_EQ(document.ErrorId(), c.libraryId) << c.name;
    EXPECT_EQ(document.ErrorRow(), c.libraryRow) << c.name;
    EXPECT_EQ(document.ErrorCol(), c.libraryColumn) << c.name;

    const ErrorRecord record = ReadErrorRecord(document);
    EXPECT_TRUE(record.flag) << c.name;
    EXPECT_EQ(record.number, c.objectNumber) << c.name;
    EXPECT_EQ(record.text, ObjectErrorText(c.objectNumber)) << c.name;
    // "GetErrorRow(" and "GetErrorColumn(" show row + 1 and column + 1: the library's values.
    EXPECT_EQ(record.row + 1, c.libraryRow) << c.name;
    EXPECT_EQ(record.column + 1, c.libraryColumn) << c.name;
  }
}

// The library accepts these unterminated constructs without recording anything, so the object's
// numbers 10 to 12 are not reached by a parse of text.
TEST(LibraryAcceptsUnterminatedConstructs, CommentDeclarationAndUnknownRecordNoError) {
  for (const char* xml : {"<!-- never closed", "<?xml version=\"1.0\"", "<!DOCTYPE", "<"}) {
    const TiXmlDocument document = Parsed(xml);
    EXPECT_FALSE(document.Error()) << xml;
    EXPECT_NE(document.FirstChild(), nullptr) << xml;
    EXPECT_FALSE(ReadErrorRecord(document).flag) << xml;
  }
}

struct PositionCase {
  const char* name;
  const char* xml;
  int row;     // zero-based, as the object keeps it
  int column;  // zero-based
};

// Where "<b x>" fails (at its ">"): lines end at LF, CR, CR LF or LF CR; a tab moves to the next
// multiple of 4; a multi-byte UTF-8 character is one column only once the library knows the text
// is UTF-8 (a declaration or a byte-order mark): parsed with "unknown" encoding and neither, it
// counts bytes.
const PositionCase kPositionCases[] = {
    {"line_feed", "<a>\n<b x></a>", 1, 4},
    {"carriage_return_line_feed", "<a>\r\n<b x></a>", 1, 4},
    {"line_feed_carriage_return", "<a>\n\r<b x></a>", 1, 4},
    {"carriage_return", "<a>\r<b x></a>", 1, 4},
    {"third_line", "<a>\n\n<b x></a>", 2, 4},
    {"tab_to_column_4", "<a>\t<b x></a>", 0, 8},
    {"two_tabs_on_line_2", "<a>\n\t\t<b x></a>", 1, 12},
    {"space_then_tab", "<a>\n \t<b x></a>", 1, 8},
    {"utf8_after_declaration_counts_characters", "<?xml version=\"1.0\"?><a>\xC3\xA9\xE2\x82\xAC<b x></a>", 0, 30},
    {"utf8_after_byte_order_mark_counts_characters", "\xEF\xBB\xBF<a>\xC3\xA9\xE2\x82\xAC<b x></a>", 0, 9},
    {"utf8_without_declaration_counts_bytes", "<a>\xC3\xA9\xE2\x82\xAC<b x></a>", 0, 12},
};

TEST(LibraryErrorPositionCounting, LinesTabStopsOfFourAndUtf8Columns) {
  for (const PositionCase& c : kPositionCases) {
    const TiXmlDocument document = Parsed(c.xml);
    ASSERT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_READING_ATTRIBUTES) << c.name;
    const ErrorRecord record = ReadErrorRecord(document);
    EXPECT_EQ(record.row, c.row) << c.name;
    EXPECT_EQ(record.column, c.column) << c.name;
  }
}

// The library's ClearError (and a new document) leaves the position at row 0, column 0, so its
// ErrorRow() says 1; the object's record without an error is 0/0 as well.
TEST(LibraryErrorRecord, ClearedRecordHasPositionZeroNotMinusOne) {
  TiXmlDocument fresh;
  EXPECT_FALSE(fresh.Error());
  EXPECT_EQ(fresh.ErrorRow(), 1);
  EXPECT_EQ(fresh.ErrorCol(), 1);

  TiXmlDocument document = Parsed("<a></b>");
  document.ClearError();
  EXPECT_EQ(document.ErrorId(), 0);
  EXPECT_STREQ(document.ErrorDesc(), "");
  EXPECT_EQ(document.ErrorRow(), 1);
  const ErrorRecord record = ReadErrorRecord(document);
  EXPECT_FALSE(record.flag);
  EXPECT_EQ(record.number, 0);
  EXPECT_EQ(record.text, "");
  EXPECT_EQ(record.row, 0);
  EXPECT_EQ(record.column, 0);
}

TEST(LibraryParse, ClearsAPreviousErrorFirst) {
  TiXmlDocument document = Parsed("<a></b>");
  ASSERT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_READING_END_TAG);
  document.Clear();
  document.Parse("<ok/>", nullptr, TIXML_ENCODING_UNKNOWN);
  EXPECT_FALSE(document.Error());

  document.Clear();
  document.Parse("<a></b>", nullptr, TIXML_ENCODING_UNKNOWN);
  document.Clear();
  document.Parse("<a", nullptr, TIXML_ENCODING_UNKNOWN);  // the second fault replaces the first
  EXPECT_EQ(ReadErrorRecord(document).number, Quillet::kErrorReadingElementName);
}

// Parse appends to what the document holds; the object empties the document before every parse.
// On a document that already has nodes, a blank text is not even an error.
TEST(LibraryParse, DoesNotEmptyTheDocument) {
  TiXmlDocument document = Parsed("<a/>");
  document.Parse("<b/>", nullptr, TIXML_ENCODING_UNKNOWN);
  EXPECT_EQ(NodeText(&document), "<a /><b />");
  document.Parse(" ", nullptr, TIXML_ENCODING_UNKNOWN);
  EXPECT_FALSE(document.Error());
  document.Parse("", nullptr, TIXML_ENCODING_UNKNOWN);  // an empty text is, whatever the document holds
  EXPECT_EQ(ReadErrorRecord(document).number, Quillet::kErrorDocumentEmpty);
  EXPECT_EQ(NodeText(&document), "<a /><b />");
}

// ---- File loading -------------------------------------------------------------------------------

// The library opens with "rb" (and turns CR LF and CR into LF itself): a Ctrl-Z byte, which ends
// a text-mode read on Windows, stays in the text.
TEST(LibraryLoadFile, OpensInBinaryMode) {
  const std::string path = TempPath("binary.xml");
  QuilletTest::WriteFile(path, "<a>x\x1Ay</a>\r\n<b>1\r\n2\r3</b>");
  const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
  TiXmlBase::SetCondenseWhiteSpace(false);
  TiXmlDocument document;
  const bool loaded = document.LoadFile(path.c_str(), TIXML_ENCODING_UNKNOWN);
  TiXmlBase::SetCondenseWhiteSpace(condensed);
  ASSERT_TRUE(loaded) << document.ErrorDesc();
  EXPECT_STREQ(document.FirstChildElement("a")->GetText(), "x\x1Ay");
  EXPECT_STREQ(document.FirstChildElement("b")->GetText(), "1\n2\n3");
}

// The object expects an empty file to record nothing; the library records "document empty"
// (unless an error is already recorded: the loader does not clear the record before this check).
TEST(LibraryLoadFile, EmptyFileRecordsDocumentEmpty) {
  const std::string path = TempPath("empty.xml");
  QuilletTest::WriteFile(path, "");

  TiXmlDocument document = Parsed("<old/>");
  EXPECT_FALSE(document.LoadFile(path.c_str(), TIXML_ENCODING_UNKNOWN));
  EXPECT_EQ(document.FirstChild(), nullptr);  // emptied first
  EXPECT_EQ(document.ValueStr(), path);
  const ErrorRecord record = ReadErrorRecord(document);
  EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
  EXPECT_EQ(record.number, Quillet::kErrorDocumentEmpty);
  EXPECT_EQ(record.row, -1);
  EXPECT_EQ(record.column, -1);

  TiXmlDocument faulty = Parsed("<a></b>");
  EXPECT_FALSE(faulty.LoadFile(path.c_str(), TIXML_ENCODING_UNKNOWN));
  EXPECT_EQ(ReadErrorRecord(faulty).number, Quillet::kErrorReadingEndTag);
}

// The object expects a failed open to have emptied the document; the library keeps its nodes,
// sets the document's value to the name, and records the open failure only when no error is
// recorded yet.
TEST(LibraryLoadFile, MissingFileKeepsTheDocument) {
  const std::string path = TempPath("missing.xml");

  TiXmlDocument document = Parsed("<kept/>");
  EXPECT_FALSE(document.LoadFile(path.c_str(), TIXML_ENCODING_UNKNOWN));
  EXPECT_EQ(NodeText(&document), "<kept />");
  EXPECT_EQ(document.ValueStr(), path);
  EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
  EXPECT_EQ(document.ErrorRow(), 0);
  const ErrorRecord record = ReadErrorRecord(document);
  EXPECT_EQ(record.number, Quillet::kErrorOpeningFile);
  EXPECT_EQ(record.text, "Failed to open file");
  EXPECT_EQ(record.row + 1, 0);
  EXPECT_EQ(record.column + 1, 0);

  TiXmlDocument faulty = Parsed("<a></b>");
  EXPECT_FALSE(faulty.LoadFile(path.c_str(), TIXML_ENCODING_UNKNOWN));
  EXPECT_EQ(ReadErrorRecord(faulty).number, Quillet::kErrorReadingEndTag);  // the first error stays
  TiXmlDocument empty = Parsed(" ");
  EXPECT_FALSE(empty.LoadFile(path.c_str(), TIXML_ENCODING_UNKNOWN));
  EXPECT_EQ(ReadErrorRecord(empty).number, Quillet::kErrorDocumentEmpty);
}

TEST(LibraryTopOnlyFault, LinkingADocumentBelowANodeIsRecordedWithoutPosition) {
  TiXmlDocument document = Parsed("<a/>");
  EXPECT_EQ(document.RootElement()->InsertEndChild(TiXmlDocument()), nullptr);
  EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_TOP_ONLY);
  const ErrorRecord record = ReadErrorRecord(document);
  EXPECT_EQ(record.number, Quillet::kErrorDocumentTopOnly);
  EXPECT_EQ(record.text, "Error: a document can only be at the top level.");
  EXPECT_EQ(record.row, -1);
  EXPECT_EQ(record.column, -1);
}

TEST(ObjectOwnFaults, RecordWithoutPositionForAllocationFailure) {
  const ErrorRecord record = Quillet::ErrorRecordWithoutPosition(Quillet::kErrorOutOfMemory);
  EXPECT_TRUE(record.flag);
  EXPECT_EQ(record.number, 3);
  EXPECT_EQ(record.text, "Memory allocation failed.");
  EXPECT_EQ(record.row, -1);
  EXPECT_EQ(record.column, -1);
  EXPECT_FALSE(Quillet::ErrorRecordWithoutPosition(Quillet::kErrorNone).flag);
}

// ---- Printing ---------------------------------------------------------------------------------

// A Debian patch makes the library escape every "&"; the object passes "&#x..;" through.
TEST(LibraryEscapesEveryAmpersand, HexReferencesDoNotPassThroughTheLibrary) {
  std::string encoded;
  TiXmlBase::EncodeString("&#xA9; &#x41", &encoded);
  EXPECT_EQ(encoded, "&amp;#xA9; &amp;#x41");

  TiXmlDocument document;
  document.LinkEndChild(new TiXmlElement("a"))->LinkEndChild(new TiXmlText("&#xA9;"));
  EXPECT_EQ(LibraryStreamText(document), "<a>&amp;#xA9;</a>");
  EXPECT_EQ(WithoutCarriageReturns(LibraryPrintText(document)), "<a>&amp;#xA9;</a>\n");
  EXPECT_EQ(NodeText(&document), "<a>&#xA9;</a>");
  EXPECT_EQ(FormattedText(document), "<a>&#xA9;</a>\n");
}

// The library's stream printing writes declaration values as stored; the compact form escapes them.
TEST(LibraryStreamPrintLeavesDeclarationValuesUnescaped, CompactFormEscapesThem) {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlDeclaration("1<0", "a&b", ""));
  EXPECT_EQ(LibraryStreamText(document), "<?xml version=\"1<0\" encoding=\"a&b\" ?>");
  EXPECT_EQ(NodeText(&document), "<?xml version=\"1&lt;0\" encoding=\"a&amp;b\" ?>");
  // The formatted form leaves them as the library's Print does.
  EXPECT_EQ(FormattedText(document), LibraryPrintText(document));
}

// The library prints a CDATA text node as a CDATA section (on lines of its own in Print); both
// of the object's forms print its text escaped, which reads back as the same text.
TEST(LibraryPrintsCdataSections, ObjectPrintsEscapedText) {
  const TiXmlDocument document = Parsed("<a><![CDATA[1<2]]></a>");
  ASSERT_FALSE(document.Error());
  EXPECT_EQ(LibraryStreamText(document), "<a><![CDATA[1<2]]></a>");
  EXPECT_EQ(LibraryPrintText(document), "<a>\n    <![CDATA[1<2]]>\n</a>\n");
  EXPECT_EQ(NodeText(&document), "<a>1&lt;2</a>");
  EXPECT_EQ(FormattedText(document), "<a>1&lt;2</a>\n");

  const TiXmlDocument reread = Parsed(NodeText(&document).c_str());
  EXPECT_STREQ(reread.RootElement()->GetText(), "1<2");
}

// The library's SaveFile writes a UTF-8 byte-order mark when the parsed text had one; the
// formatted form has none.
TEST(LibrarySaveFileWritesTheByteOrderMarkOfParsedText, FormattedFormHasNone) {
  const TiXmlDocument document = Parsed("\xEF\xBB\xBF<a/>");
  ASSERT_FALSE(document.Error());
  const std::string path = TempPath("bom.xml");
  ASSERT_TRUE(document.SaveFile(path.c_str()));
  EXPECT_EQ(WithoutCarriageReturns(QuilletTest::ReadFile(path)), "\xEF\xBB\xBF<a />\n");
  EXPECT_EQ(FormattedText(document), "<a />\n");
}

// Random trees without "&#x" in any value, CDATA sections or declaration values that need
// escaping: our compact form is the library's stream output and our formatted form its Print.
TEST(OutsideThePinnedDifferences, OurFormsEqualTheLibrarys) {
  std::mt19937 random(20240611);
  const char* const names[] = {"a", "item", "x-y", "n.1", "\xC3\xA9l"};
  const char* const pieces[] = {"a", "b c", "&", "<", ">", "\"", "'", "\n", "\t", "\x01", "\xC3\xA9", ";", "x"};
  auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
  auto text = [&]() {
    std::string value;
    for (int i = pick(6); i >= 0; --i) value += pieces[pick(13)];
    return value;
  };

  for (int round = 0; round < 60; ++round) {
    TiXmlDocument document;
    if (pick(2)) document.LinkEndChild(new TiXmlDeclaration("1.0", pick(2) ? "UTF-8" : "", ""));
    // Grow a tree by adding each new node under a random element added before it.
    std::vector<TiXmlNode*> elements{document.LinkEndChild(new TiXmlElement(names[pick(5)]))};
    for (int i = 0; i < 40; ++i) {
      TiXmlNode* parent = elements[static_cast<std::size_t>(pick(static_cast<int>(elements.size())))];
      switch (pick(6)) {
        case 0:
        case 1: {
          TiXmlElement* element = new TiXmlElement(names[pick(5)]);
          for (int a = pick(4); a > 0; --a) element->SetAttribute(names[pick(5)], text().c_str());
          elements.push_back(parent->LinkEndChild(element));
          break;
        }
        case 2:
        case 3:
          parent->LinkEndChild(new TiXmlText(text().c_str()));
          break;
        case 4:
          parent->LinkEndChild(new TiXmlComment("comment"));
          break;
        default:
          parent->LinkEndChild(new TiXmlUnknown())->SetValue("!unknown x");
          break;
      }
    }
    if (pick(2)) document.LinkEndChild(new TiXmlComment("trailing"));

    EXPECT_EQ(NodeText(&document), LibraryStreamText(document)) << "round " << round;
    EXPECT_EQ(FormattedText(document), LibraryPrintText(document)) << "round " << round;
  }
}

}  // namespace
