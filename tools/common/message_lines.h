// The one-line form in which the command-line programs (quillet-host and quillet) write the
// message boxes, log lines and fatal end that the extension shows:
//   [box:KIND] CAPTION: TEXT     KIND is error, warning, info or yesno
//   [log:LEVEL] TEXT
//   [fatal] TEXT
// Line breaks and backslashes inside a text are escaped, so every message stays one line that
// scripts and tests can compare. Texts are UTF-8.
#pragma once

#include <string>

namespace QuilletCli {

// A line feed as \n, a carriage return as \r, a backslash as \\; other bytes unchanged.
std::string EscapeLineBreaks(const std::string& text);

// "error", "warning", "info" or "yesno" for a Windows message-box style.
const char* BoxKind(unsigned style);

// "[box:KIND] CAPTION: TEXT" with both texts escaped.
std::string BoxLine(unsigned style, const std::string& caption, const std::string& text);
// "[log:LEVEL] TEXT" with the text escaped.
std::string LogLine(int level, const std::string& text);
// "[fatal] TEXT" with the text escaped.
std::string FatalLine(const std::string& text);

}  // namespace QuilletCli
