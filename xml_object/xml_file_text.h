// The text of XML files as the object reads and writes them: "Load File" turns a file's bytes
// into the text it parses, "Save File" turns the formatted form into the file's bytes. Shared by
// the object and the `quillet` tool, so that both read and write files alike.
//
// Relies on: the platform's UTF-16 to UTF-8 conversion, which replaces ill-formed input (a lone
// surrogate) with U+FFFD as the object's other text conversions do; TinyXML reading a text that
// starts with the UTF-8 byte-order mark as UTF-8 whatever its declaration names.
#pragma once

#include <string>

namespace Quillet {

// Turns the bytes of an XML file into the text the parser reads, in place. A file that starts
// with a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian) is converted to UTF-8,
// its mark becoming the UTF-8 mark; an odd last byte becomes U+FFFD. Other files are taken as
// they are (UTF-8 or the encoding their declaration names). Then every CR LF pair and every lone
// CR becomes LF, as XML's end-of-line handling has it. Throws std::bad_alloc when memory runs out.
void DecodeXmlFileBytes(std::string& bytes);

// Turns a printed text (lines ended by LF) into the bytes of a file written in text mode on this
// system, in place: every LF becomes CR LF on Windows and stays LF elsewhere. Throws
// std::bad_alloc when memory runs out.
void EncodeTextModeLineEnds(std::string& text);

}  // namespace Quillet
