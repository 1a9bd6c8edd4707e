// The encrypted XML file format, shared by the XML object's "Set Key", "Load Encrypted File" and
// "Save Encrypted File" and by the `quillet encrypt` / `quillet decrypt` commands, so that both
// read and write exactly the same bytes.
//
// File layout (no header, no magic number, no length field, no checksum, no IV):
//
//   offset 0, 8 x k bytes: Blowfish ECB encipherment of the plaintext
//
//   plaintext: the document's compact text in UTF-8, then zero bytes up to the next multiple
//   of 8 (none when the length already is one; an empty text gives an empty file).
//
// Reading deciphers the bytes (a size that is not a multiple of 8 is first completed with zero
// bytes, so its last block deciphers to unusable bytes) and keeps the text up to the first zero
// byte. Keys are at least four bytes: shorter ones are completed from the default key.
//
// Owns: the default key, key completion and wiping, and the encipher/decipher of whole texts.
// Relies on Quillet::Blowfish for the cipher; files are read and written whole by the platform
// layer (platform/whole_file.h). Allocation failures of the text buffers come back as the
// documented empty results; no exception leaves these functions for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quillet {

// Cipher keys are completed to this many bytes.
constexpr std::size_t kMinimumCipherKeyLength = 4;

// `key` up to its first zero byte, completed to four bytes with the bytes of `defaultKey` at the
// positions still missing (an empty key becomes the first four bytes of the default key, a
// two-byte key gains its third and fourth bytes). Longer keys are kept whole. Completion stops
// early only if `defaultKey` itself is shorter than four bytes.
std::string CompleteCipherKey(const std::string& key, const std::string& defaultKey);

// The enciphered file bytes of `text`: the text zero-padded to a multiple of 8 and enciphered in
// ECB mode under `key`. An empty text answers an empty result (nothing to encipher); so does an
// empty key, which the cipher refuses (CompleteCipherKey never gives one) or an allocation
// failure.
std::vector<std::uint8_t> EncipherText(const std::string& text, const std::string& key);

// The text of enciphered file bytes: `bytes` completed with zeros to a multiple of 8, deciphered
// in ECB mode under `key`, cut at the first zero byte. Answers "" for no bytes, for an empty key
// and when memory runs out.
std::string DecipherToText(std::vector<std::uint8_t> bytes, const std::string& key);

// Overwrites every byte `text` holds (its whole capacity, not only its length) so that the
// compiler cannot leave the writes out, and empties it; the buffer stays allocated until the
// string goes. For key text, which must not linger in freed memory.
void WipeText(std::string& text);

// The four characters that pad short cipher keys and serve as the key until "Set Key" runs.
// Configured with the build option QUILLET_DEFAULT_CIPHER_KEY; "9605" unless set otherwise.
const std::string& DefaultCipherKey();

}  // namespace Quillet
