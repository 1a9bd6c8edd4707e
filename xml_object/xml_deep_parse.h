// Parsing XML text into a TinyXML document whatever its nesting depth.
//
// Owns: the choice of the stack a parse runs on. TinyXML's parser recurses twice per level of
// element nesting (TiXmlElement::Parse and ReadValue), so a text nested 100 000 levels deep
// needs far more stack than a host's thread has. The text is measured first: a shallow text is
// parsed on the calling thread; a deep one on a helper thread whose stack is sized from the
// measured depth, while the calling thread waits.
//
// Relies on: TiXmlDocument::Parse (no parsing data, encoding "unknown") clearing the error
// record and then recording the first fault; the structure of TinyXML 2.6.2's parser, which
// ParseNestingBound follows to find how deep the parser's recursion will go.
#pragma once

#include <cstddef>

class TiXmlDocument;

namespace Quillet {

// An upper bound of the element nesting that TinyXML's parser reaches for `text` (the bytes
// before its first zero byte, at most `length`), including levels it opens before a fault.
size_t ParseNestingBound(const char* text, size_t length);

// Parses `text` (up to its first zero byte, at most `length` bytes) into `document` with
// TiXmlDocument::Parse, encoding "unknown". The caller has emptied the document. When no stack
// large enough can be had, or memory runs out during the parse, the document records the
// library's generic error id without a position, which the object reports as its error 3
// "Memory allocation failed." (see ObjectErrorRecord in error_state.cpp).
void ParseWithoutStackLimit(TiXmlDocument& document, const char* text, size_t length);

}  // namespace Quillet
