// Parsing XML text into a TinyXML document, with a limit on element nesting.
//
// Owns: the nesting limit and the choice of the stack a parse runs on. TinyXML's parser recurses
// twice per level of element nesting (TiXmlElement::Parse and ReadValue) and, per element, walks
// up to the document through every open level, so its stack grows with the depth and its time
// with the square of the depth. The text is measured first: a text nested deeper than
// kMaxElementNesting is parsed only up to the element that crosses the limit, which is then an
// error; a shallow text is parsed on the calling thread, a deeper one on a helper thread whose
// stack is sized from the measured depth, while the calling thread waits.
//
// Owns too: TinyXML's white-space switch during a parse. The switch is one flag for the whole
// process; each parse here sets it to the caller's choice and puts back what it found, so one
// object's choice never reaches another object's parse, nor the rest of the process.
//
// Relies on: TiXmlDocument::Parse (no parsing data, encoding "unknown") clearing the error
// record and then recording the first fault, and linking every element whose parse it began;
// the structure of TinyXML 2.6.2's parser, which the nesting scan follows to find how deep the
// parser's recursion will go (the build pins that version); Platform::RunOnThreadWithStack.
#pragma once

#include <cstddef>

class TiXmlDocument;

namespace Quillet {

// What a parse does with white space in text. Condense: a text's leading and trailing white
// space goes and every run inside it becomes one space, and text of white space only is no
// node (TinyXML's default). Keep: text is kept byte for byte, and white-space-only text inside
// elements, which TinyXML drops, is put back (RestoreBlankText in xml_blank_text.h).
enum class WhiteSpace { Condense, Keep };

// The deepest element nesting a parse accepts: a top-level element is at level 1. Deep enough
// for the model and scene files that real documents hold (100 was not), and shallow enough that
// the worst text of a given size (chains of elements this deep) parses in about eleven times the
// time of a flat text of that size rather than without bound: measured on 1 MB texts, each level
// of depth adds some 2 % of the flat text's time, 2.5 times at 100 levels, 5.4 at 300 and 11 at
// 500 (bench/bench_large_documents.cpp).
constexpr size_t kMaxElementNesting = 500;

// An upper bound of the element nesting that TinyXML's parser reaches for `text` (the bytes
// before its first zero byte, at most `length`), including levels it opens before a fault.
// Not limited by kMaxElementNesting. `whiteSpace` as for the parse the bound is meant for.
size_t ParseNestingBound(const char* text, size_t length, WhiteSpace whiteSpace = WhiteSpace::Condense);

// Parses `text` (up to its first zero byte, at most `length` bytes) into `document` with
// TiXmlDocument::Parse, encoding "unknown", with white space handled as `whiteSpace` says (when
// kept, and the parse ended without an error, with the white-space-only texts put back). The
// caller has emptied the document.
// - A text nested deeper than kMaxElementNesting keeps the nodes before the first element that
//   would open level kMaxElementNesting + 1 and records the object's error 18 at that element's
//   '<' (see MarkNestingError in xml_errors.h), unless the parser stops at a fault of its own
//   before that element; then that fault is recorded, as for any text.
// - When no stack large enough can be had, or memory runs out during the parse, the document
//   records the library's generic error id without a position, which the object reports as its
//   error 3 "Memory allocation failed." (see ReadObjectErrorRecord).
void ParseWithoutStackLimit(TiXmlDocument& document, const char* text, size_t length,
                            WhiteSpace whiteSpace = WhiteSpace::Condense);

}  // namespace Quillet
