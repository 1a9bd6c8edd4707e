// How values are written for people who read a program's output: the shortest decimal text of a
// 32-bit float and a text in double quotes with escapes. The host simulator's scenario output
// and the stored-block printer both write values this way, so that one rule gives both forms.
//
// Header only, standard library only: the simulator's scenario language, which links none of
// the framework, includes it too.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace Kestrune {

// The shortest decimal text that reads back as the same 32-bit float ("0.1", "3", "-2.5",
// "1e+20", "nan", "inf", "-inf").
inline std::string ShortestFloatText(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  // Nine significant digits always read back as the same float; fewer are tried first.
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
    if (std::strtof(buffer, nullptr) == value) break;
  }
  return buffer;
}

// The bytes in double quotes, with \\ \" \n \r \t for those characters and every other control
// character (below 0x20, and 0x7F) as \u{HEX}; other bytes as they are.
inline std::string QuotedText(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) {
          char buffer[16];
          std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(static_cast<uint8_t>(c)));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace Kestrune
