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
// Owns: key completion, the encipher/decipher of whole texts, and reading/writing whole files
// through the platform's wide-character file API. Relies on Quillet::Blowfish for the cipher.
// Allocation failures of the file and text buffers and file faults come back as values (the
// documented empty results, FileStatus); no exception leaves these functions for them.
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

// Outcome of reading or writing a whole file. Append-only: the values index the message table.
enum class FileStatus : int {
  Ok = 0,
  OpenFailed,   // the file could not be opened
  Empty,        // the file holds no byte
  SizeUnknown,  // its size could not be found (seek/tell failed, or too large for the C library)
  OutOfMemory,  // no buffer for its bytes
  ReadFailed,   // fewer bytes could be read than its size
  WriteFailed,  // fewer bytes could be written than asked, or closing failed
  NotAFile,     // the path names a folder (which some systems let the C library open)
};

// A short English description ("" for Ok, "cannot be opened", ...); "unknown file status" for a
// value outside the enum.
const char* FileStatusMessage(FileStatus status);

// Reads every byte of the file at `path` (opened "rb" through the wide-character API) into
// `bytes`. Answers Ok, or NotAFile, OpenFailed, Empty, SizeUnknown, OutOfMemory or ReadFailed
// with `bytes` left empty.
FileStatus ReadFileBytes(const std::u16string& path, std::vector<std::uint8_t>& bytes);

// Creates or truncates the file at `path` (opened "wb" through the wide-character API) and writes
// `size` bytes of `data` (none for 0, which leaves an empty file). Answers Ok, OpenFailed (nothing
// written) or WriteFailed (the file may hold part of the bytes).
FileStatus WriteFileBytes(const std::u16string& path, const std::uint8_t* data, std::size_t size);

}  // namespace Quillet
