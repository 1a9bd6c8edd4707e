// The message line format shared by quillet-host and quillet (see message_lines.h).
#include "tools/common/message_lines.h"

#include "platform/platform.h"

namespace QuilletCli {

// Backslashes are escaped as well as line breaks, so an escaped line can be read back without
// ambiguity. For example, "a\nb" (three bytes) becomes four bytes: a, backslash, n, b. A text that
// already held a backslash followed by n becomes five bytes, so the two cannot be confused.
std::string EscapeLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

// The button bits (low four) are tested first, so a yes/no box with an error icon is still
// "yesno". Otherwise the icon bits (4 to 7) choose between error and warning, and any other icon,
// or none, gives "info".
const char* BoxKind(unsigned style) {
  using namespace Kestrune::Platform;
  if ((style & 0xF) == BoxYesNo) return "yesno";
  switch (style & 0xF0) {
    case BoxIconError:
      return "error";
    case BoxIconWarning:
      return "warning";
    default:
      return "info";
  }
}

std::string BoxLine(unsigned style, const std::string& caption, const std::string& text) {
  return std::string("[box:") + BoxKind(style) + "] " + EscapeLineBreaks(caption) + ": " + EscapeLineBreaks(text);
}

std::string LogLine(int level, const std::string& text) {
  return "[log:" + std::to_string(level) + "] " + EscapeLineBreaks(text);
}

std::string FatalLine(const std::string& text) {
  return "[fatal] " + EscapeLineBreaks(text);
}

}  // namespace QuilletCli
