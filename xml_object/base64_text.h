// Base64 (RFC 4648, the standard alphabet with '=' padding): the text form of sealed files, so
// that a sealed document survives any channel that carries text.
//
// Owns: encoding and the strict decoding below. Nothing here throws: allocation failures answer
// false or an empty result as documented.
#pragma once

#include <string>

namespace Quillet {

// The base64 text of `bytes`, on one line, padded with '='. Empty for no bytes; also empty when
// memory runs out (the caller tells the two apart by the input's size).
std::string EncodeBase64(const std::string& bytes);

// The bytes of the base64 text `text` into `bytes` (replaced). White space (space, tab, line
// feed, carriage return) anywhere is skipped, as text channels may wrap or indent lines. Every
// other character must belong to the alphabet, the length must be a multiple of four, '=' may
// only pad the last group, and the bits that padding leaves over must be zero: so every changed
// character either decodes to changed bytes or is refused. False (and `bytes` empty) otherwise,
// or when memory runs out.
bool DecodeBase64(const std::string& text, std::string& bytes);

}  // namespace Quillet
