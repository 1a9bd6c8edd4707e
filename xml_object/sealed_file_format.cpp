// Sealing and opening of the sealed file format (layout in sealed_file_format.h).
#include "xml_object/sealed_file_format.h"

#include "platform/crypto.h"
#include "platform/platform.h"
#include "xml_object/hkdf_sha256.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace Quillet {

// The first bytes of every sealed file; OpenSealed refuses any input whose first kSealedMagicSize
// bytes differ from these.
const char kSealedMagic[kSealedMagicSize] = {'Q', 'S', 'E', 'A', 'L', '\r', '\n', '\x1a'};
// The HKDF context for the file key, passed without its terminating NUL (sizeof minus one), so a
// different format would derive a different key from the same secret.
const char kSealedKeyInfo[] = "Quillet sealed file 1";

namespace {

using Kestrune::Platform::CryptoStatus;

// The header is the magic, one version byte, the salt and then the nonce, back to back; SealText
// and OpenSealed both address it only through these offsets.
constexpr std::size_t kVersionOffset = kSealedMagicSize;
constexpr std::size_t kSaltOffset = kVersionOffset + 1;
constexpr std::size_t kNonceOffset = kSaltOffset + kSealedSaltSize;
static_assert(kNonceOffset + kSealedNonceSize == kSealedHeaderSize, "the header's fields fill it");
static_assert(kSealedNonceSize == Kestrune::Platform::kGcmNonceSize && kSealedTagSize == Kestrune::Platform::kGcmTagSize,
              "GCM's nonce and tag sizes");

// Rejected becomes Refused, which OpenSealed passes on; SealText reports Failed in its place.
SealStatus FromCrypto(CryptoStatus status) {
  switch (status) {
    case CryptoStatus::Ok: return SealStatus::Ok;
    case CryptoStatus::Unavailable: return SealStatus::Unavailable;
    case CryptoStatus::Rejected: return SealStatus::Refused;
    case CryptoStatus::Failed: break;
  }
  // Failed, and any value the switch does not list, ends here.
  return SealStatus::Failed;
}

const std::uint8_t* U8(const char* bytes) {
  return reinterpret_cast<const std::uint8_t*>(bytes);
}
std::uint8_t* U8(char* bytes) {
  return reinterpret_cast<std::uint8_t*>(bytes);
}

// The file key for `key` and the salt at `salt`; wiped by its destructor.
struct FileKey {
  std::uint8_t bytes[Kestrune::Platform::kAes256KeySize];
  CryptoStatus status;
  // The key is derived in the member initializer, so `status` is set before the body runs; a
  // caller must check it before using `bytes`.
  FileKey(const std::string& key, const char* salt)
      : status(HkdfSha256(U8(key.data()), key.size(), U8(salt), kSealedSaltSize, U8(kSealedKeyInfo),
                          sizeof kSealedKeyInfo - 1, bytes, sizeof bytes)) {}
  // Runs on every way out of the enclosing scope, including early returns, so the derived key
  // never outlives it.
  ~FileKey() { Kestrune::Platform::WipeMemory(bytes, sizeof bytes); }
  FileKey(const FileKey&) = delete;
  FileKey& operator=(const FileKey&) = delete;
};

// The bytes are overwritten before clear(), because clear() alone leaves them in the string's
// storage.
void Wipe(std::string& bytes) {
  if (!bytes.empty()) Kestrune::Platform::WipeMemory(&bytes[0], bytes.size());
  bytes.clear();
}

}  // namespace

SealStatus SealText(const std::string& text, const std::string& key, std::string& sealed) {
  sealed.clear();
  try {
    // Compared before adding, so kSealedOverhead plus the text's size cannot wrap around.
    if (text.size() > sealed.max_size() - kSealedOverhead) return SealStatus::OutOfMemory;
    // One buffer holds the header, then the ciphertext (as long as the text), then the tag.
    sealed.resize(kSealedOverhead + text.size());
  } catch (const std::exception&) {  // bad_alloc, length_error
    sealed.clear();
    return SealStatus::OutOfMemory;
  }
  char* header = &sealed[0];
  std::memcpy(header, kSealedMagic, kSealedMagicSize);
  header[kVersionOffset] = static_cast<char>(kSealedVersion);
  // Salt and nonce in one draw: both fresh for every file.
  CryptoStatus status = Kestrune::Platform::RandomBytes(U8(header + kSaltOffset), kSealedSaltSize + kSealedNonceSize);
  if (status == CryptoStatus::Ok) {
    const FileKey fileKey(key, header + kSaltOffset);
    status = fileKey.status;
    // The whole header goes in as associated data, so changing the magic, version, salt or nonce
    // makes the open fail.
    if (status == CryptoStatus::Ok)
      status = Kestrune::Platform::Aes256GcmSeal(fileKey.bytes, U8(header + kNonceOffset), U8(header), kSealedHeaderSize,
                                                 U8(text.data()), text.size(), U8(header + kSealedHeaderSize),
                                                 U8(header + kSealedHeaderSize + text.size()));
  }
  if (status != CryptoStatus::Ok) {
    // A partly written result is wiped, so a caller never receives half-sealed output.
    Wipe(sealed);
    return FromCrypto(status) == SealStatus::Refused ? SealStatus::Failed : FromCrypto(status);
  }
  return SealStatus::Ok;
}

SealStatus OpenSealed(const std::string& sealed, const std::string& key, std::string& text) {
  // `text` is emptied first, so every answer but Ok leaves it empty.
  Wipe(text);
  if (sealed.size() < kSealedOverhead || std::memcmp(sealed.data(), kSealedMagic, kSealedMagicSize) != 0 ||
      static_cast<std::uint8_t>(sealed[kVersionOffset]) != kSealedVersion)
    return SealStatus::Refused;
  // For a file of kSealedOverhead + 100 bytes, the body is 100 bytes.
  const std::size_t bodySize = sealed.size() - kSealedOverhead;
  // At most the file's own size: the body's length comes from the size, never from a field.
  std::string plain;
  try {
    // Decrypted into a separate buffer that reaches `text` only after the open succeeds.
    plain.resize(bodySize);
  } catch (const std::exception&) {
    return SealStatus::OutOfMemory;
  }
  const char* header = sealed.data();
  const FileKey fileKey(key, header + kSaltOffset);
  CryptoStatus status = fileKey.status;
  if (status == CryptoStatus::Ok)
    status = Kestrune::Platform::Aes256GcmOpen(fileKey.bytes, U8(header + kNonceOffset), U8(header), kSealedHeaderSize,
                                               U8(header + kSealedHeaderSize), bodySize,
                                               U8(header + kSealedHeaderSize + bodySize),
                                               bodySize ? U8(&plain[0]) : nullptr);
  if (status != CryptoStatus::Ok) {
    // Any bytes written by a failed open are discarded.
    Wipe(plain);
    return FromCrypto(status);
  }
  text.swap(plain);
  return SealStatus::Ok;
}

}  // namespace Quillet
