// UTF-8 and UTF-16 conversions of the host simulator. Scripts and standard output are UTF-8;
// the extension's side of the host interface is UTF-16. The simulator links none of the
// extension's code, so it carries its own conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace HostSim {

// Appends the UTF-8 form of `codePoint` (a Unicode scalar value) to `out`.
void AppendUtf8(std::string& out, uint32_t codePoint);

// Decodes one UTF-8 sequence at `text[pos]`; on success stores the scalar value, advances `pos`
// and answers true. Answers false (and leaves `pos`) for an ill-formed, overlong, surrogate or
// truncated sequence.
bool DecodeUtf8(const std::string& text, size_t& pos, uint32_t& codePoint);

// Byte offset of the first ill-formed UTF-8 sequence, or std::string::npos when all is well.
size_t FindInvalidUtf8(const std::string& text);

// UTF-8 to UTF-16; an ill-formed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace HostSim
