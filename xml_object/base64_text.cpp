// Base64 encoding and strict decoding (see base64_text.h).
#include "xml_object/base64_text.h"

#include <cstdint>
#include <stdexcept>

namespace Quillet {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Negative markers sit outside the 0..63 digit range, so one int can carry either a digit or a
// marker.
constexpr int kWhiteSpace = -2;
constexpr int kPad = -3;
constexpr int kInvalid = -1;


int ValueOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return kPad;
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return kWhiteSpace;
  return kInvalid;
}

}  // namespace

std::string EncodeBase64(const std::string& bytes) {
  std::string text;
  try {
    // Four characters per started group of three bytes. For example, 5 bytes reserve (5+2)/3*4 = 8
    // characters. A failed reservation answers empty.
    text.reserve((bytes.size() + 2) / 3 * 4);
  } catch (const std::exception&) {
    return {};
  }
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Each byte goes through unsigned char first, so bytes of 0x80 and above are not sign-extended
    // into the higher bits.
    const std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += kAlphabet[group >> 6 & 63];
    text += kAlphabet[group & 63];
  }
  // One leftover byte gives two characters and "==", and two give three characters and "=". For
  // example, "M" (0x4D) gives 'T' (19), 'Q' (16), "==".
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (left == 2) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += left == 2 ? kAlphabet[group >> 6 & 63] : '=';
    text += '=';
  }
  return text;
}

bool DecodeBase64(const std::string& text, std::string& bytes) {
  bytes.clear();
  std::string digits;  // the text without white space, as 6-bit values
  try {
    digits.reserve(text.size());
    bytes.reserve(text.size() / 4 * 3);
  } catch (const std::exception&) {
    return false;
  }
  std::size_t padding = 0;
  for (const char c : text) {
    const int value = ValueOf(static_cast<unsigned char>(c));
    if (value == kWhiteSpace) continue;
    // Once an '=' has been seen, only further '=' or white space pass, so padding can only end the
    // text.
    if (value == kInvalid || (value != kPad && padding > 0)) return false;  // a stranger, or data after '='
    if (value == kPad) {
      ++padding;
      // A pad counts as digit zero, so the last group builds like any other.
      digits += '\0';
    } else {
      digits += static_cast<char>(value);
    }
  }
  // "TQ=" (three digits) and "T===" (three pads) are refused here.
  if (digits.size() % 4 != 0 || padding > 2) return false;
  for (std::size_t i = 0; i < digits.size(); i += 4) {
    const std::uint32_t group = static_cast<std::uint32_t>(digits[i]) << 18 | static_cast<std::uint32_t>(digits[i + 1]) << 12 |
                                static_cast<std::uint32_t>(digits[i + 2]) << 6 | static_cast<std::uint32_t>(digits[i + 3]);
    const std::size_t padded = i + 4 == digits.size() ? padding : 0;
    // The bits that padding leaves over must be zero, so that no two texts give the same bytes.
    if ((padded == 2 && (group & 0xFFFF) != 0) || (padded == 1 && (group & 0xFF) != 0)) {
      // Bytes of earlier groups were already appended, so they are cleared to keep the
      // empty-on-failure rule.
      bytes.clear();
      return false;
    }
    bytes += static_cast<char>(group >> 16 & 0xFF);
    // Two pads keep one byte, one pad keeps two, and no pad keeps all three.
    if (padded < 2) bytes += static_cast<char>(group >> 8 & 0xFF);
    if (padded < 1) bytes += static_cast<char>(group & 0xFF);
  }
  return true;
}

}  // namespace Quillet
