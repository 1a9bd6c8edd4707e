// White-space-only text that TinyXML's parser throws away, put back into the tree it built.
//
// Owns: the difference between what a parse that keeps white space should give and what
// TinyXML 2.6.2 gives. With its switch set to keep white space, the library keeps a text's
// leading and trailing white space, but still makes no node of a text that is white space only
// (the line break and indentation between "<a>" and "<b/>", or all of "<t>   </t>"): its
// TiXmlElement::ReadValue skips such a run when a '<' follows it, and deletes a text that
// decodes to white space only (TiXmlText::Blank). Both are put back here as text nodes in their
// places, so that a document read with white space kept holds the element content its text had.
//
// What is put back: runs inside an element's content (between its start tag, its children and
// its end tag) made only of XML's white space (space, tab, line feed, carriage return), as raw
// bytes or as character references to them ("&#x0A;", "&#10;"), with references decoded as the
// parser decodes them. Not put back: white space outside the top-level element (TinyXML keeps
// no text at the document level, and the printed forms lay out top-level nodes themselves),
// and runs holding anything else TinyXML counts as white space (vertical tab, form feed, the
// byte-order mark and U+FFFE/U+FFFF in UTF-8 text), which XML does not. Line ends are left as
// the parser saw them, as in any other text it keeps: "Load File" has already turned CR LF and
// lone CR into LF; a text given to "Parse" keeps its CRs.
//
// Relies on: ScanParseEvents (xml_parse_events.h) reporting the nodes in the order the parser
// linked them; TiXmlNode::InsertBeforeChild and LinkEndChild.
#pragma once

#include "xml_object/xml_parse_events.h"

#include <cstddef>

class TiXmlDocument;

namespace Quillet {

// After TiXmlDocument::Parse of `paddedText` (zero-terminated, followed by at least eight zero
// bytes) into `document` with TinyXML's switch set to keep white space, and without an error:
// inserts a text node for each white-space-only text the parser dropped, and answers how many
// it inserted. When the scan of the text and the tree do not agree node for node (a tree
// edited since, or a text the scan reads otherwise than the parser), nothing is inserted and
// the answer is 0. Never recurses; linear in the length of the text and the size of the tree.
// Throws std::bad_alloc when memory runs out, with some of the texts inserted.
size_t RestoreBlankText(TiXmlDocument& document, const char* paddedText);
// The same from the nodes a scan of that text recorded before the parse (the text itself must
// still be alive: the nodes point into it), so that one scan serves both the nesting limit and
// this.
size_t RestoreBlankText(TiXmlDocument& document, const detail::ParseEventRecord& scanned);

}  // namespace Quillet
