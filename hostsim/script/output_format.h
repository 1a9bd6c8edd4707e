// How the simulator writes things: values for `print`, values inside `expect` messages, the
// escaping of message-box and log texts, hexadecimal dumps, and the lines on standard error.
#pragma once

#include "hostsim/script/script_value.h"
#include "tools/common/message_lines.h"

#include <string>

namespace HostSim {

// The shortest decimal text that reads back as the same 32-bit float ("0.1", "3", "-2.5",
// "1e+20", "nan", "inf", "-inf").
std::string FormatFloat(float value);
// `print` form: text as it is, integers in decimal, floats by FormatFloat.
std::string FormatValue(const Value& value);
// `expect` message form: like FormatValue, but text in double quotes with the script's escapes
// (\\ \" \n \r \t, other control characters as \u{HEX}).
std::string FormatQuoted(const Value& value);
// A line feed as \n, a carriage return as \r, a backslash as \\ (for box and log lines, whose
// form the command-line programs share).
using QuilletCli::EscapeLineBreaks;
// The bytes as lowercase hexadecimal, two digits each, nothing between.
std::string HexBytes(const std::string& bytes);

// Writes to standard output exactly these bytes (binary mode on every system).
void WriteOut(const std::string& bytes);
// Writes one line (the text and a line feed) to standard error.
void WriteErrorLine(const std::string& line);
// Sets standard output and standard error to binary mode where the system distinguishes it.
void UseBinaryStandardStreams();
// Flushes both streams.
void FlushStandardStreams();

// "FILE:LINE: MESSAGE"
std::string LocatedMessage(const std::string& file, int line, const std::string& message);

}  // namespace HostSim
