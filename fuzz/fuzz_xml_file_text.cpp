// libFuzzer target for the bytes of an XML file as "Load File" and the `quillet` tool turn them
// into the text they parse (xml_file_text.h): UTF-16 files of either byte order with or without
// a byte-order mark, ill-formed UTF-16 (lone surrogates, an odd last byte), 32-bit and EBCDIC
// files, zero bytes, CR and CR LF line ends, and anything else.
//
// Checks, trapping on any violation:
// - a file found in no encoding the object reads is left as it is, and has a zero byte among its
//   first four bytes or starts with EBCDIC's "<?xm"; every other file has neither;
// - the result holds no carriage return;
// - a file found to be UTF-16 starts with a UTF-16 byte-order mark or with "<?" as 16-bit
//   units, and becomes well-formed UTF-8 that starts with the UTF-8 mark and holds exactly as
//   many line feeds as the UTF-16 text has line ends;
// - any other file keeps its bytes, only its line ends changed (so the result is never longer);
// - the result parses like any text: TinyXML's parse of it ends, whatever it records.
#include "xml_object/xml_deep_parse.h"
#include "xml_object/xml_file_text.h"
#include "xml_object/xml_tree_release.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

bool IsWellFormedUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// Line ends of a text whose units are read by `unit`: CR LF pairs, lone CRs and lone LFs.
template <typename Unit>
size_t CountLineEnds(size_t units, Unit unit) {
  size_t ends = 0;
  for (size_t i = 0; i < units; ++i) {
    if (unit(i) == u'\r') {
      ++ends;
      if (i + 1 < units && unit(i + 1) == u'\n') ++i;
    } else if (unit(i) == u'\n') {
      ++ends;
    }
  }
  return ends;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string text = bytes;
  const Quillet::FileEncoding encoding = Quillet::DecodeXmlFileBytes(text);
  const bool earlyZero = std::memchr(data, 0, std::min<size_t>(size, 4)) != nullptr;
  const bool ebcdic = size >= 4 && std::memcmp(data, "\x4C\x6F\xA7\x94", 4) == 0;
  if (encoding == Quillet::FileEncoding::Unrecognised) {
    Require(text == bytes && (earlyZero || ebcdic));
    return 0;
  }
  Require(text.find('\r') == std::string::npos);

  const bool markLittle = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
  const bool markBig = size >= 2 && data[0] == 0xFE && data[1] == 0xFF;
  const bool little = markLittle || (size >= 4 && std::memcmp(data, "<\0?\0", 4) == 0);
  const bool big = markBig || (size >= 4 && std::memcmp(data, "\0<\0?", 4) == 0);
  Require((encoding == Quillet::FileEncoding::Utf16) == (little || big));
  if (little || big) {
    Require(IsWellFormedUtf8(text));
    Require(text.compare(0, 3, "\xEF\xBB\xBF") == 0);
    const size_t ends = CountLineEnds(size / 2, [&](size_t i) {
      return static_cast<char16_t>(little ? data[2 * i] | data[2 * i + 1] << 8 : data[2 * i] << 8 | data[2 * i + 1]);
    });
    Require(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) == ends);
  } else {
    Require(!earlyZero && !ebcdic);
    Require(text.size() <= bytes.size());
    const size_t ends = CountLineEnds(size, [&](size_t i) { return static_cast<char16_t>(data[i]); });
    Require(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) == ends);
  }

  TiXmlDocument document;
  Quillet::ParseWithoutStackLimit(document, text.c_str(), text.size());
  Quillet::ReleaseTreeIteratively(&document);
  return 0;
}
