// Formatting of values and of the simulator's output lines.
#include "hostsim/script/output_format.h"

#include "core/printed_text.h"

#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace HostSim {

std::string FormatFloat(float value) {
  return Kestrune::ShortestFloatText(value);
}

std::string FormatValue(const Value& value) {
  switch (value.type) {
    case ValueType::Integer:
      return std::to_string(value.integer);
    case ValueType::Float:
      return FormatFloat(value.real);
    case ValueType::Text:
      break;
  }
  // Text, and any value outside the three types, falls through to the raw text.
  return value.text;
}

std::string FormatQuoted(const Value& value) {
  // Numbers look the same as in `print`; only text gets quotes and escapes.
  if (value.type != ValueType::Text) return FormatValue(value);
  return Kestrune::QuotedText(value.text);
}

// High nibble first, for example the bytes 0x01 0xFF give "01ff". The cast to uint8_t keeps bytes
// above 0x7F from indexing with a negative value.
std::string HexBytes(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

// Adds no line feed and does not flush; the caller supplies line ends.
void WriteOut(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void WriteErrorLine(const std::string& line) {
  // Standard output goes first so that the two streams interleave in the order things happened
  // when both reach the same terminal.
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  // Flushed at once, so the line is not held behind later standard output.
  std::fflush(stderr);
}

// Without this, a Windows text-mode stream would turn each line feed into a CR LF pair. It does
// nothing on other systems.
void UseBinaryStandardStreams() {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

void FlushStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
}

// For example, ("a.qs", 3, "bad") gives "a.qs:3: bad".
std::string LocatedMessage(const std::string& file, int line, const std::string& message) {
  return file + ":" + std::to_string(line) + ": " + message;
}

}  // namespace HostSim
