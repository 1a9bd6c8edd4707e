// UTF-16 files and line ends of the XML files the object reads and writes (see xml_file_text.h).
#include "xml_object/xml_file_text.h"

#include "platform/platform.h"
#include "xml_object/xml_line_ends.h"

#include <algorithm>

namespace Quillet {
namespace {

enum class ByteOrder { None, LittleEndian, BigEndian };

ByteOrder Utf16ByteOrderMark(const std::string& bytes) {
  if (bytes.size() < 2) return ByteOrder::None;
  const auto first = static_cast<unsigned char>(bytes[0]);
  const auto second = static_cast<unsigned char>(bytes[1]);
  if (first == 0xFF && second == 0xFE) return ByteOrder::LittleEndian;
  if (first == 0xFE && second == 0xFF) return ByteOrder::BigEndian;
  return ByteOrder::None;
}

void ConvertUtf16ToUtf8(std::string& bytes, ByteOrder order) {
  const size_t high = order == ByteOrder::BigEndian ? 0 : 1;
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const auto highByte = static_cast<unsigned char>(bytes[2 * i + high]);
    const auto lowByte = static_cast<unsigned char>(bytes[2 * i + 1 - high]);
    units[i] = static_cast<char16_t>((highByte << 8) | lowByte);
  }
  // An odd last byte is half a code unit: ill-formed, so replaced like a lone surrogate.
  if (bytes.size() % 2 != 0) units.push_back(u'\xFFFD');
  std::string text = Kestrune::Platform::Utf16ToUtf8(units);
  bytes.swap(text);
}

}  // namespace

void DecodeXmlFileBytes(std::string& bytes) {
  const ByteOrder order = Utf16ByteOrderMark(bytes);
  if (order != ByteOrder::None) ConvertUtf16ToUtf8(bytes, order);
  NormaliseLineEnds(bytes);
}

void EncodeTextModeLineEnds(std::string& text) {
#if defined(_WIN32)
  const size_t lineFeeds = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  if (lineFeeds == 0) return;
  std::string encoded;
  encoded.reserve(text.size() + lineFeeds);
  for (char c : text) {
    if (c == '\n') encoded.push_back('\r');
    encoded.push_back(c);
  }
  text.swap(encoded);
#else
  (void)text;
#endif
}

}  // namespace Quillet
