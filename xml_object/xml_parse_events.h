// The nodes TinyXML's parser reads from a text, in the order it reads them, without a tree.
//
// Owns nothing: an internal interface between the nesting scan of xml_deep_parse.cpp, which
// follows TinyXML 2.6.2's parser step by step, and readers that need to know where in the text
// each node the parser built came from (xml_blank_text.h).
//
// Relies on: the scan's copy of the parser's control flow (see xml_deep_parse.cpp), so that the
// events come in the order in which TiXmlDocument::Parse links the nodes.
#pragma once

#include <cstddef>
#include <vector>

namespace Quillet {
namespace detail {

enum class ScannedKind {
  Declaration,   // "<?xml ...>": a TiXmlDeclaration
  Comment,       // a TiXmlComment
  Cdata,         // "<![CDATA[...]]>": a TiXmlText marked as CDATA
  Unknown,       // any other "<!...>", "<?...>" or "<" not followed by a name: a TiXmlUnknown
  Text,          // character data up to the next '<': a TiXmlText, unless what it decodes to is
                 // white space only (TiXmlText::Blank), which the parser throws away
  OpenElement,   // a start tag ended by '>': a TiXmlElement, whose children follow
  EmptyElement,  // a start tag ended by "/>": a TiXmlElement without children
  EndTag,        // the end tag of the innermost open element
  BlankRun,      // white space between an element's start tag, children and end tag that the
                 // parser skips without making a node (only when white space is kept)
};

// One node read, and the bytes of the text it came from: the name for an element, the raw
// (undecoded) bytes for Text and BlankRun, the whole markup otherwise. [begin, end) always lies
// inside the scanned text.
struct ScannedNode {
  ScannedKind kind;
  const char* begin;
  const char* end;
};

class ParseEventSink {
 public:
  virtual void Take(const ScannedNode& node) = 0;

 protected:
  ~ParseEventSink() = default;
};

// A sink that keeps every node reported, in order, for a reader that needs the tree first (the
// scan runs before the parse, the reader after it). Throws std::bad_alloc when memory runs out.
class ParseEventRecord final : public ParseEventSink {
 public:
  void Take(const ScannedNode& node) override { nodes.push_back(node); }
  std::vector<ScannedNode> nodes;
};

// Reports to `sink`, in order, every node TiXmlDocument::Parse (encoding "unknown") reads from
// `paddedText`, with TinyXML's white-space switch as it is now set. `paddedText` ends with at
// least eight zero bytes (see xml_deep_parse.cpp). At a fault the parser stops at, the reports
// stop; for a text the parser read without an error, the reports cover every node it linked.
// Neither recurses nor allocates per node; linear in the length of the text.
void ScanParseEvents(const char* paddedText, ParseEventSink& sink);

}  // namespace detail
}  // namespace Quillet
