// The system's cryptography behind one narrow interface: random bytes, HMAC-SHA256 and
// AES-256-GCM. Nothing cryptographic is computed here: Windows asks its own cryptography library
// (bcrypt.dll, loaded on first use so that the extension still loads where the library is
// missing), Linux asks OpenSSL's libcrypto.
//
// Owns: the outcome of every cryptographic call (CryptoStatus). Relies on: the system library
// for the algorithms and the random source. Nothing here throws; nothing here allocates more
// than the system library does for its own state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestrune::Platform {

enum class CryptoStatus : int {
  Ok = 0,
  Unavailable,  // the system's cryptography cannot be loaded or lacks an algorithm
  Failed,       // the system library refused the call
  Rejected,     // AES-GCM: the tag does not match the nonce, associated data and ciphertext
};

constexpr std::size_t kSha256Size = 32;
constexpr std::size_t kAes256KeySize = 32;
constexpr std::size_t kGcmNonceSize = 12;
constexpr std::size_t kGcmTagSize = 16;

// Fills `size` bytes at `out` from the system's random source (Windows: the system-preferred
// generator; Linux: OpenSSL's, seeded by the kernel). On any other answer than Ok the bytes are
// not to be used.
CryptoStatus RandomBytes(std::uint8_t* out, std::size_t size);

// HMAC-SHA256 of `size` bytes of `data` under `keySize` bytes of `key` into `mac` (32 bytes).
// Either size may be 0 (the pointer may then be null).
CryptoStatus HmacSha256(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* data, std::size_t size,
                        std::uint8_t mac[kSha256Size]);

// AES-256-GCM: `size` bytes of `plain` enciphered into `cipher` (the same size; may be the same
// buffer), with `aadSize` bytes of `aad` authenticated but not enciphered, and the 16-byte `tag`.
// Any size may be 0.
CryptoStatus Aes256GcmSeal(const std::uint8_t key[kAes256KeySize], const std::uint8_t nonce[kGcmNonceSize],
                           const std::uint8_t* aad, std::size_t aadSize, const std::uint8_t* plain, std::size_t size,
                           std::uint8_t* cipher, std::uint8_t tag[kGcmTagSize]);

// The reverse: Ok only when `tag` matches; Rejected otherwise, and then `plain` holds nothing
// usable (the caller wipes or drops it).
CryptoStatus Aes256GcmOpen(const std::uint8_t key[kAes256KeySize], const std::uint8_t nonce[kGcmNonceSize],
                           const std::uint8_t* aad, std::size_t aadSize, const std::uint8_t* cipher, std::size_t size,
                           const std::uint8_t tag[kGcmTagSize], std::uint8_t* plain);

// Test hook: every later call answers Unavailable while `unavailable` is true, as on a system
// without the library.
void MakeCryptoUnavailableForTesting(bool unavailable);

}  // namespace Kestrune::Platform
