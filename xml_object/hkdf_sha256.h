// HKDF with SHA-256 (RFC 5869): the key derivation of sealed files, built on the platform's
// HMAC-SHA256 (platform/crypto.h), which is the only cryptography it calls.
//
// Owns: the extract and expand steps. Relies on: Platform::HmacSha256. Nothing here throws or
// allocates; every intermediate key is wiped before returning.
#pragma once

#include "platform/crypto.h"

#include <cstddef>
#include <cstdint>

namespace Quillet {

// The longest output HKDF-SHA256 can give: 255 blocks of 32 bytes.
constexpr std::size_t kHkdfSha256MaxOutput = 255 * Kestrune::Platform::kSha256Size;

// HKDF-Extract then HKDF-Expand: `outSize` bytes of key material into `out` from the input key
// `ikm`, the `salt` (none, size 0, stands for 32 zero bytes as the RFC says) and the context
// `info`. Answers the platform's status; Failed for an `outSize` past kHkdfSha256MaxOutput or an
// `info` longer than 1024 bytes (nothing here needs more). On any answer but Ok, `out` holds
// nothing usable.
Kestrune::Platform::CryptoStatus HkdfSha256(const std::uint8_t* ikm, std::size_t ikmSize, const std::uint8_t* salt,
                                            std::size_t saltSize, const std::uint8_t* info, std::size_t infoSize,
                                            std::uint8_t* out, std::size_t outSize);

}  // namespace Quillet
