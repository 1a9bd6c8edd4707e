// The sealed file format, shared by the XML object's "Save Sealed File", "Load Sealed File",
// "SealedDocText(" and "Open Sealed Text" and by `quillet seal` / `quillet unseal`, so that all
// of them read and write exactly the same bytes.
//
// A sealed file is the document's compact text (UTF-8) enciphered and authenticated with
// AES-256-GCM under a key derived from the key text ("Set Key") and a random salt:
//
//   offset  size  field
//   0       8     magic: "QSEAL" 0D 0A 1A (a transfer that rewrites line ends or stops at
//                 Ctrl-Z changes the magic)
//   8       1     version: 1
//   9       16    salt: fresh random bytes for every file
//   25      12    nonce: fresh random bytes for every file, the GCM initialisation vector
//   37      n     body: the AES-256-GCM encipherment of the n bytes of text (n may be 0)
//   37+n    16    tag: the GCM tag over the 37 header bytes (associated data) and the body
//
// Key: HKDF-SHA256 (RFC 5869) with the key text's bytes as input key material, the salt as the
// salt, the info "Quillet sealed file 1", 32 bytes. Every byte of the file is authenticated: the
// header as associated data, the body as ciphertext, and the lengths of both through GCM; a
// changed, missing or added byte, or another key, fails the tag. The body's length is the file's
// size less 53, so opening never allocates more than the file's own size.
//
// The text form ("SealedDocText(", "Open Sealed Text") is the same bytes in base64 (base64_text.h).
//
// Sealing stops editing by hand and detects damage. It does not stop someone who finds the key
// text in the game from opening or forging a file.
//
// Owns: the layout above, sealing and opening. Relies on: the platform's cryptography
// (platform/crypto.h) and HkdfSha256. Nothing here throws: allocation failures come back as
// SealStatus::OutOfMemory. Derived keys and deciphered text that is refused are wiped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quillet {

constexpr std::size_t kSealedMagicSize = 8;
extern const char kSealedMagic[kSealedMagicSize];
constexpr std::uint8_t kSealedVersion = 1;
constexpr std::size_t kSealedSaltSize = 16;
constexpr std::size_t kSealedNonceSize = 12;
constexpr std::size_t kSealedHeaderSize = kSealedMagicSize + 1 + kSealedSaltSize + kSealedNonceSize;  // 37
constexpr std::size_t kSealedTagSize = 16;
constexpr std::size_t kSealedOverhead = kSealedHeaderSize + kSealedTagSize;  // 53
// The HKDF info of version 1: binds the derived key to this format and version.
extern const char kSealedKeyInfo[];

enum class SealStatus : int {
  Ok = 0,
  Refused,      // not a sealed file of this version, or changed, damaged, or sealed under another key
  Unavailable,  // the system's cryptography is missing
  Failed,       // the system's cryptography refused the call
  OutOfMemory,  // no buffer for the result
};

// Seals `text` under `key` (the completed key text) into `sealed`, which is replaced. Every
// answer but Ok leaves `sealed` empty.
SealStatus SealText(const std::string& text, const std::string& key, std::string& sealed);

// Opens the sealed bytes `sealed` under `key` into `text`, which is replaced. Refused for
// anything shorter than the overhead, another magic or version, and a tag that does not match.
// Every answer but Ok leaves `text` empty.
SealStatus OpenSealed(const std::string& sealed, const std::string& key, std::string& text);

}  // namespace Quillet
