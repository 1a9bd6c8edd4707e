// UTF-16 files and line ends of the XML files the object reads and writes (see xml_file_text.h).
#include "xml_object/xml_file_text.h"

#include "platform/platform.h"
#include "xml_object/xml_line_ends.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

namespace Quillet {
namespace {

enum class Detected { EightBit, Utf16LittleEndian, Utf16BigEndian, Unrecognised };

struct Signature {
  unsigned char bytes[4];
  size_t length;
  Detected detected;
  bool hasMark;  // the bytes are a byte-order mark, which the conversion carries over
};

// In order: the 32-bit marks before the 16-bit ones they begin with.
const Signature kSignatures[] = {
    {{0x00, 0x00, 0xFE, 0xFF}, 4, Detected::Unrecognised, false},  // 32-bit units, marked
    {{0xFF, 0xFE, 0x00, 0x00}, 4, Detected::Unrecognised, false},
    {{0x00, 0x00, 0xFF, 0xFE}, 4, Detected::Unrecognised, false},
    {{0xFE, 0xFF, 0x00, 0x00}, 4, Detected::Unrecognised, false},
    {{0xFF, 0xFE}, 2, Detected::Utf16LittleEndian, true},
    {{0xFE, 0xFF}, 2, Detected::Utf16BigEndian, true},
    {{0x3C, 0x00, 0x3F, 0x00}, 4, Detected::Utf16LittleEndian, false},  // "<?" without a mark
    {{0x00, 0x3C, 0x00, 0x3F}, 4, Detected::Utf16BigEndian, false},
    {{0x4C, 0x6F, 0xA7, 0x94}, 4, Detected::Unrecognised, false},  // "<?xm" in EBCDIC
};

Detected Detect(const std::string& bytes, bool& hasMark) {
  hasMark = false;
  for (const Signature& signature : kSignatures) {
    if (bytes.size() >= signature.length && std::memcmp(bytes.data(), signature.bytes, signature.length) == 0) {
      hasMark = signature.hasMark;
      return signature.detected;
    }
  }
  // No 8-bit text and no UTF-16 text that the rules above let through has a zero byte this
  // early: 32-bit units ("<" as 00 00 00 3C and the like), UTF-16 without the "<?" the rule
  // needs, or no text at all.
  const size_t head = std::min<size_t>(bytes.size(), 4);
  if (std::memchr(bytes.data(), '\0', head) != nullptr) return Detected::Unrecognised;
  return Detected::EightBit;
}

// Converts the UTF-16 bytes to UTF-8 behind the UTF-8 mark, which the parser takes as "UTF-8,
// whatever the declaration says": a file's own mark is converted like every other character, a
// file without one gets one.
void ConvertUtf16ToUtf8(std::string& bytes, Detected order, bool hasMark) {
  const size_t high = order == Detected::Utf16BigEndian ? 0 : 1;
  const size_t first = hasMark ? 0 : 1;
  std::u16string units(bytes.size() / 2 + first, u'\0');
  if (!hasMark) units[0] = u'\xFEFF';
  for (size_t i = 0; i < bytes.size() / 2; ++i) {
    const auto highByte = static_cast<unsigned char>(bytes[2 * i + high]);
    const auto lowByte = static_cast<unsigned char>(bytes[2 * i + 1 - high]);
    units[first + i] = static_cast<char16_t>((highByte << 8) | lowByte);
  }
  // An odd last byte is half a code unit: ill-formed, so replaced like a lone surrogate.
  if (bytes.size() % 2 != 0) units.push_back(u'\xFFFD');
  std::string text = Kestrune::Platform::Utf16ToUtf8(units);
  bytes.swap(text);
}

}  // namespace

FileEncoding DecodeXmlFileBytes(std::string& bytes) {
  bool hasMark = false;
  const Detected detected = Detect(bytes, hasMark);
  if (detected == Detected::Unrecognised) return FileEncoding::Unrecognised;
  const bool utf16 = detected != Detected::EightBit;
  if (utf16) ConvertUtf16ToUtf8(bytes, detected, hasMark);
  NormaliseLineEnds(bytes);
  return utf16 ? FileEncoding::Utf16 : FileEncoding::EightBit;
}

void DeclareUtf8(TiXmlDocument& document) {
  for (TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
    TiXmlDeclaration* declaration = node->ToDeclaration();
    if (!declaration || !declaration->Encoding() || !*declaration->Encoding()) continue;
    // Assignment copies the values and keeps the node's place in the tree.
    *declaration = TiXmlDeclaration(declaration->Version(), "UTF-8", declaration->Standalone());
  }
}

void EncodeTextModeLineEnds(std::string& text) {
  if (!Kestrune::Platform::TextModeEndsLinesWithCrLf()) return;
  const size_t lineFeeds = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  if (lineFeeds == 0) return;
  std::string encoded;
  encoded.reserve(text.size() + lineFeeds);
  for (char c : text) {
    if (c == '\n') encoded.push_back('\r');
    encoded.push_back(c);
  }
  text.swap(encoded);
}

}  // namespace Quillet
