// libFuzzer target for the XML object. Each input is XML text, optionally followed by a zero
// byte and an "event script" whose bytes choose what the events of the walk do.
//
// Per input:
//   1. The text, raw, through a bare TinyXML parse: the nesting bound the object sizes its parse
//      stack from must never be below the depth the parser actually reached.
//   The first byte of the event script also chooses white space kept or condensed for every
//   parse of the input, and the indentation of the formatted form.
//   1a. The text through the object's parse and through a bare TinyXML parse: condensed, or
//      kept with a fault, the trees are the same; kept without a fault, the object's tree is
//      TinyXML's with white-space-only texts added, never two texts side by side.
//   2. The text through "Parse" (as host text: UTF-16, so ill-formed UTF-8 arrives replaced):
//      no element deeper than the nesting limit stays, and a text whose bound passes the limit
//      is an error; the index walks must agree with each other on the tree read from text.
//   3. "Start Parsing", whose events run actions chosen by the event script: deletions of the
//      reported node, its parent, children or attributes, replacing the document, nested walks,
//      additions, cursor moves and "Stop Parsing". AddressSanitizer catches any touch of a freed
//      node or attribute. After every event the object's cached index answers ("Node from
//      index", "XmlNodeIndex(", "XmlNodeRelIndex(", "GetTotalNodes(") must equal the uncached
//      walks of xml_tree_queries.h on the tree as the event left it.
//   4. Both printers, the counts, and a sample of navigation and editing actions, with the
//      cached answers compared again after the edits, for every node of the tree.
#include "tests/support/fake_host.h"
#include "tests/support/test_support.h"

#include "xml_object/xml_deep_parse.h"
#include "xml_object/xml_printer.h"
#include "xml_object/xml_tree_queries.h"
#include "xml_object/xml_tree_release.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using QuilletTest::FakeHost;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

size_t DeepestElement(const TiXmlDocument& document) {
  size_t deepest = 0, depth = 0;
  const TiXmlNode* node = document.FirstChild();
  while (node) {
    if (node->ToElement() && depth + 1 > deepest) deepest = depth + 1;
    if (node->FirstChild()) {
      ++depth;
      node = node->FirstChild();
      continue;
    }
    while (node && !node->NextSibling()) {
      node = node->Parent();
      if (node == &document)
        node = nullptr;
      else
        --depth;
    }
    if (node) node = node->NextSibling();
  }
  return deepest;
}

void CheckNestingBound(const std::string& text, Quillet::WhiteSpace whiteSpace) {
  std::vector<char> padded(text.begin(), text.end());
  padded.resize(padded.size() + 8, '\0');
  const size_t bound = Quillet::ParseNestingBound(text.c_str(), text.size(), whiteSpace);
  if (bound > 2000) return;  // the library's parse time grows with the square of the depth
  TiXmlBase::SetCondenseWhiteSpace(whiteSpace == Quillet::WhiteSpace::Condense);
  TiXmlDocument document;
  document.Parse(padded.data(), nullptr, TIXML_ENCODING_UNKNOWN);
  TiXmlBase::SetCondenseWhiteSpace(true);
  Require(DeepestElement(document) <= bound);
  Quillet::ReleaseTreeIteratively(&document);
}

bool IsWhiteSpaceOnlyText(const TiXmlNode& node) {
  const TiXmlText* text = node.ToText();
  if (!text || text->CDATA()) return false;
  for (char c : text->ValueStr())
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

bool IsPlainText(const TiXmlNode* node) {
  return node && node->ToText() && !node->ToText()->CDATA();
}

// Removes the white-space-only texts of the tree, after checking that no text stands beside
// another (a put-back text always stands between markup).
void RemoveWhiteSpaceOnlyTexts(TiXmlDocument& document) {
  TiXmlNode* node = document.FirstChild();
  while (node) {
    Require(!(IsPlainText(node) && IsPlainText(node->NextSibling())));
    TiXmlNode* next = node->FirstChild();
    if (!next) {
      for (TiXmlNode* up = node; up && up != &document && !next; up = up->Parent()) next = up->NextSibling();
    }
    if (IsWhiteSpaceOnlyText(*node)) node->Parent()->RemoveChild(node);
    node = next;
  }
}

void CheckAgainstTinyXml(const std::string& text, Quillet::WhiteSpace whiteSpace) {
  if (Quillet::ParseNestingBound(text.c_str(), text.size(), whiteSpace) > Quillet::kMaxElementNesting) return;
  TiXmlDocument object;
  Quillet::ParseWithoutStackLimit(object, text.c_str(), text.size(), whiteSpace);
  std::vector<char> padded(text.begin(), text.end());
  padded.resize(padded.size() + 8, '\0');
  const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
  TiXmlBase::SetCondenseWhiteSpace(whiteSpace == Quillet::WhiteSpace::Condense);
  TiXmlDocument bare;
  bare.Parse(padded.data(), nullptr, TIXML_ENCODING_UNKNOWN);
  TiXmlBase::SetCondenseWhiteSpace(condensed);
  Require(object.Error() == bare.Error());
  if (whiteSpace == Quillet::WhiteSpace::Keep && !object.Error()) RemoveWhiteSpaceOnlyTexts(object);
  Require(Quillet::NodeText(&object) == Quillet::NodeText(&bare));
  Quillet::ReleaseTreeIteratively(&object);
  Quillet::ReleaseTreeIteratively(&bare);
}

// The object's cached index answers against the uncached walks: at the cursor, for the node
// total, and for `samples` indexes spread over the document (every node when it is small).
// The cursor is left where it was.
void CheckIndexAnswers(Extension& x, int samples) {
  TiXmlDocument& document = *x.document;
  TiXmlNode* const cursor = x.currentNode;
  const int64_t total = Quillet::TotalNodeCount(document);
  Require(x.GetTotalNodes() == total);
  Require(x.XmlNodeIndex() == (cursor ? Quillet::DocumentIndexOf(cursor) : -1));
  Require(x.XmlNodeRelIndex() == (cursor ? Quillet::PreviousSiblingCount(cursor) : -1));
  const int64_t step = total > samples ? total / samples : 1;
  for (int64_t index = 0; index <= total; index += step) {
    x.currentNode = cursor;
    x.NodeFromIndex(static_cast<int>(index));
    TiXmlNode* expected = Quillet::NodeAtDocumentIndex(document, index);
    Require(x.currentNode == (expected ? expected : cursor));
    if (expected) {
      Require(x.XmlNodeIndex() == Quillet::DocumentIndexOf(expected));
      Require(x.XmlNodeRelIndex() == Quillet::PreviousSiblingCount(expected));
    }
  }
  x.currentNode = cursor;
}

struct EventScript {
  const uint8_t* bytes;
  size_t size;
  size_t next = 0;
  int triggers = 0;
  int nesting = 0;
  uint8_t Take() { return size ? bytes[next++ % size] : 0; }
};

void RunEvent(Extension& x, EventScript& script) {
  if (++script.triggers > 2000) {
    x.StopParsing();  // additions could otherwise feed the walk for ever
    return;
  }
  const bool mayGrow = script.triggers < 200;
  switch (script.Take() % 16) {
    case 0:
      x.DeleteNode();
      break;
    case 1:
      x.ParentNode();
      x.DeleteNode();
      break;
    case 2:
      x.DeleteChildren();
      break;
    case 3:
      x.ParentNode();
      x.DeleteChildren();
      break;
    case 4: {
      // Delete a child or sibling by the value of one that exists.
      x.ParentNode();
      const std::u16string value = x.XmlNodeValue();
      x.ParentNode();
      x.DeleteChild(value.c_str());
      break;
    }
    case 5: {
      const std::u16string name = x.XmlAttribName(x.XmlAttribIndex());
      x.RemoveAttribute(name.c_str());
      break;
    }
    case 6: {
      const std::u16string name = x.XmlAttribName(script.Take() % 4);
      x.RemoveAttribute(name.c_str());
      break;
    }
    case 7:
      x.StopParsing();
      break;
    case 8:
      if (script.nesting < 2) {
        ++script.nesting;
        x.StartParsing();
        --script.nesting;
      }
      break;
    case 9:
      if (mayGrow) x.AddElement(u"added");
      break;
    case 10:
      if (mayGrow) x.SetAttributeValue(u"added", script.Take());
      break;
    case 11:
      x.Parse(u"<n a=\"1\"><m/>t</n>");
      break;
    case 12:
      x.Parse(u"");
      break;
    case 13:
      x.RootNode();
      x.ParentNode();
      x.DeleteChildren();
      break;
    case 14:
      x.NodeFromIndex(script.Take());
      break;
    default:
      break;  // read-only events
  }
  // Expressions the events might read, and the cached index answers against the walks.
  (void)x.XmlNodeValue();
  (void)x.XmlAttribTotal();
  CheckIndexAnswers(x, 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeHost* host = new FakeHost(" ");  // one object for the whole run
  Extension& x = host->object();

  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const std::string text(reinterpret_cast<const char*>(data), zero ? static_cast<size_t>(zero - data) : size);
  EventScript script{zero ? zero + 1 : data, zero ? size - static_cast<size_t>(zero - data) - 1 : 0};

  const uint8_t choice = script.size ? script.bytes[0] : 0;
  const Quillet::WhiteSpace whiteSpace = (choice & 1) ? Quillet::WhiteSpace::Keep : Quillet::WhiteSpace::Condense;
  x.SetKeepWhitespace(choice & 1);
  CheckNestingBound(text, whiteSpace);
  CheckAgainstTinyXml(text, whiteSpace);

  // Text-read tree: the index walks agree.
  const std::u16string hostText = QuilletTest::U16(text);
  x.Parse(hostText.c_str());
  Require(DeepestElement(*x.document) <= Quillet::kMaxElementNesting);
  const std::string parsedText = QuilletTest::U8(hostText.c_str());  // ill-formed UTF-8 replaced
  if (Quillet::ParseNestingBound(parsedText.c_str(), parsedText.size(), whiteSpace) > Quillet::kMaxElementNesting)
    Require(x.GetErrorID() != 0);  // never a silently shortened document
  if (x.GetErrorID() == 18) Require(x.GetErrorRow() >= 1 && x.GetErrorColumn() >= 1);
  const int total = x.GetTotalNodes();
  Require(total >= 0);
  for (int i = 0; i < total && i < 64; ++i) {
    x.NodeFromIndex(i);
    Require(x.XmlNodeIndex() == i);
    Require(x.XmlNodeDepth() >= 0);
  }
  x.NodeFromIndex(total);
  (void)x.GetDocText();

  // The walk, with events that edit.
  host->onEvent = [&](int) { RunEvent(x, script); };
  x.StartParsing();
  host->onEvent = nullptr;

  // Printers, counts and a sample of navigation and editing on whatever is left.
  Quillet::FormatOptions layout;
  layout.indentUnit = (choice & 2) ? '\t' : ' ';
  layout.unitsPerLevel = static_cast<size_t>((choice >> 2) % 17);
  layout.keepTextLayout = (choice & 1) != 0;
  (void)Quillet::FormattedText(*x.document, layout);
  const std::string compact = QuilletTest::U8(x.GetDocText());
  Require(compact.find('\0') == std::string::npos);
  x.RootNode();
  x.FirstChild();
  x.LastChild();
  x.PreviousSibling();
  x.FindSibling(u"a");
  x.ChildFromIndex(1);
  x.SiblingFromIndex(2);
  x.AddText(u"t");
  x.ParentNode();
  x.SetAttributeString(u"k", u"v&<\"'");
  (void)x.XmlElemAttribVal(u"k");
  (void)x.XmlParentAttribVal(u"k");
  (void)x.GetChildText();
  (void)x.GetTotalNodes();
  x.DeleteChild(u"t");
  x.RemoveAttribute(u"k");
  CheckIndexAnswers(x, 256);
  (void)x.GetDocText();
  (void)x.GetErrorStr();
  (void)x.GetErrorRow();
  return 0;
}
