// The two printed forms of a TinyXML tree that the XML object writes, and their escaping.
//
// Owns: the escaping of text, attribute names/values and declaration values; the compact form
// ("GetDocText(", the second path of Save File, the encrypted files: nothing added between
// nodes); the formatted form (one node per line, indented per level of depth, four spaces unless
// chosen otherwise; Save File writes it to a text-mode file, so its line feeds become the
// platform's line ends).
//
// Relies on TinyXML only to read the tree (Type, Value, child/sibling/parent links, attributes,
// the declaration's three values). The library's own printers are deliberately not used: they
// escape every "&" (a distribution patch), so "&#x..;" references do not pass through; they print
// CDATA sections where both forms here print the text escaped; the stream printer leaves
// declaration values unescaped; and they recurse once per level of nesting. Every walk here
// follows the parent/child/sibling links in a loop, so nesting depth costs no stack.
//
// Only elements and the document print their children; children given to any other node kind
// are not printed. Element names, comment text and unknown text are written as stored.
//
// Failure: the only one is memory exhaustion, which propagates as std::bad_alloc like any
// std::string growth; the Append functions then leave `out` exactly as it was.
#pragma once

#include <cstddef>
#include <string>

class TiXmlDocument;
class TiXmlNode;

namespace Quillet {

// Appends `text` (up to its zero byte) escaped: & < > " ' as entities, bytes 0x01-0x1F as
// "&#xHH;" with upper-case digits, every other byte unchanged (UTF-8 passes through). An "&"
// followed by "#x" is a character reference and is copied with the bytes after it up to and
// including the next ";", or to the end; the copy stops early at any byte that needs escaping,
// which is then escaped, so stored text can never come out as markup. Null text appends nothing.
void AppendEscaped(std::string& out, const char* text);

// Appends the compact form of `node` and its printed subtree (for the document: of each
// top-level node in order). A null node appends nothing.
void AppendCompact(std::string& out, const TiXmlNode* node);

// The compact form of `node` and its printed subtree; "" for a null node.
std::string NodeText(const TiXmlNode* node);

// How the formatted form lays out its lines.
struct FormatOptions {
  // Written `unitsPerLevel` times per level of depth before each indented line.
  char indentUnit = ' ';
  std::size_t unitsPerLevel = 4;
  // For a document read with its white space kept: each top-level element is written in the
  // compact form, with the line feeds and tabs of its texts as they are rather than as "&#x0A;"
  // and "&#x09;". Whatever line breaks and indentation the layout added would read back as
  // text next time; the document's own (white-space-only texts, which such a parse keeps) are
  // written where they were, so a file read this way is written with the layout it had.
  bool keepTextLayout = false;
};

// The formatted form of the document: each top-level node at depth 0 followed by "\n".
// "" for an empty document.
std::string FormattedText(const TiXmlDocument& document, const FormatOptions& options = FormatOptions());

}  // namespace Quillet
