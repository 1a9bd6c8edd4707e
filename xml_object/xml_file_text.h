// The text of XML files as the object reads and writes them: "Load File" turns a file's bytes
// into the text it parses, "Save File" turns the formatted form into the file's bytes. Shared by
// the object and the `quillet` tool, so that both read and write files alike.
//
// The encoding of a file is found by XML's own rule for it, from its first bytes: a byte-order
// mark, or else the first two characters, which a well-formed file that has no mark must begin
// with when it is not 8-bit ("<?" of its declaration, as 16-bit units in either byte order).
//
// Relies on: the platform's UTF-16 to UTF-8 conversion, which replaces ill-formed input (a lone
// surrogate) with U+FFFD as the object's other text conversions do; TinyXML reading a text that
// starts with the UTF-8 byte-order mark as UTF-8 whatever its declaration names.
#pragma once

#include <string>

class TiXmlDocument;

namespace Quillet {

// What a file's bytes turned out to be.
enum class FileEncoding {
  EightBit,      // UTF-8, or the 8-bit encoding the declaration names: taken as they are
  Utf16,         // UTF-16, with or without a byte-order mark: converted to UTF-8
  Unrecognised,  // 32-bit units, EBCDIC, or zero bytes where no 8-bit or UTF-16 text has them
};

// Turns the bytes of an XML file into the text the parser reads, in place, and answers what they
// were. A file that starts with a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian)
// or without a mark with "<?" as 16-bit units (3C 00 3F 00 little-endian, 00 3C 00 3F
// big-endian) is converted to UTF-8 behind the UTF-8 mark; an odd last byte becomes U+FFFD. A
// file that starts with a 32-bit byte-order mark or a "<" as a 32-bit unit, with EBCDIC's "<?xm",
// or with any zero byte among its first four bytes is Unrecognised and left as it is: TinyXML
// would stop at the first zero byte and read nothing, or a stray "<", without a word. Other
// files are taken as they are. Then every CR LF pair and every lone CR becomes LF, as XML's
// end-of-line handling has it. Throws std::bad_alloc when memory runs out.
[[nodiscard]] FileEncoding DecodeXmlFileBytes(std::string& bytes);

// After a parse of a text decoded from UTF-16: each top-level declaration that names an encoding
// names UTF-8, which is what the document's text is now and what saving it writes.
void DeclareUtf8(TiXmlDocument& document);

// Turns a printed text (lines ended by LF) into the bytes of a file written in text mode on this
// system, in place: every LF becomes CR LF on Windows and stays LF elsewhere. Throws
// std::bad_alloc when memory runs out.
void EncodeTextModeLineEnds(std::string& text);

}  // namespace Quillet
