// Windows implementation of the cryptography interface (platform/crypto.h) on the system's
// cryptography library, bcrypt.dll: AES in GCM chaining mode, SHA-256 as HMAC, and the
// system-preferred random generator.
//
// The library is loaded by full path from the system folder on first use, never imported, so
// that the extension loads on a system without it and each call then answers Unavailable. The
// library and its two algorithm handles (thread-safe for concurrent use, as the system documents
// them) stay open for the life of the process: closing them would mean a call into another
// library while ours is being unloaded.
#include "platform/crypto.h"
#include "platform/platform_internal.h"

#include <windows.h>

#include <bcrypt.h>

#include <climits>
#include <cstring>
#include <string>

namespace Kestrune::Platform {

namespace {

// The decrypt routine answers this status when the tag does not match the cipher text and
// associated data. Aes256GcmOpen turns it into Rejected, not Failed, so that callers can tell a
// damaged or forged message from a failure of the system.
constexpr NTSTATUS kAuthTagMismatch = static_cast<NTSTATUS>(0xC000A002L);  // STATUS_AUTH_TAG_MISMATCH

// NTSTATUS values are signed: success and informational codes are zero or positive, and codes with
// the top bit set (warnings, errors) compare below zero.
bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

// The routines of bcrypt.dll this file calls, with the types of the system's header.
struct SystemCrypto {
  decltype(&BCryptOpenAlgorithmProvider) openAlgorithm = nullptr;
  decltype(&BCryptSetProperty) setProperty = nullptr;
  decltype(&BCryptGenerateSymmetricKey) generateKey = nullptr;
  decltype(&BCryptDestroyKey) destroyKey = nullptr;
  decltype(&BCryptEncrypt) encrypt = nullptr;
  decltype(&BCryptDecrypt) decrypt = nullptr;
  decltype(&BCryptCreateHash) createHash = nullptr;
  decltype(&BCryptHashData) hashData = nullptr;
  decltype(&BCryptFinishHash) finishHash = nullptr;
  decltype(&BCryptDestroyHash) destroyHash = nullptr;
  decltype(&BCryptGenRandom) genRandom = nullptr;
  BCRYPT_ALG_HANDLE aesGcm = nullptr;   // null when AES-GCM is not offered
  BCRYPT_ALG_HANDLE hmacSha256 = nullptr;  // null when HMAC-SHA256 is not offered
  // False when bcrypt.dll could not be loaded or any routine was missing. The algorithm handles
  // are then never opened, and every call answers Unavailable.
  bool loaded = false;                  // every routine above was found
};

// GetProcAddress answers a generic FARPROC. Copying its bytes into the typed pointer avoids a cast
// between unrelated function pointer types, and the static_assert checks that the sizes agree. A
// missing name leaves the routine null.
template <typename Routine>
bool Find(HMODULE module, const char* name, Routine& routine) {
  FARPROC found = GetProcAddress(module, name);
  static_assert(sizeof found == sizeof routine, "function pointer sizes");
  std::memcpy(&routine, &found, sizeof routine);
  return found != nullptr;
}

// The full path keeps the loader from searching the program's folder or the current directory. A
// length of 0 means failure, and a length of MAX_PATH or more means the folder did not fit the
// buffer; both answer null.
HMODULE LoadFromSystemFolder(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::wstring path(folder, length);
  path += L'\\';
  path += name;
  return LoadLibraryW(path.c_str());
}

SystemCrypto LoadSystemCrypto() {
  SystemCrypto crypto;
  HMODULE module = LoadFromSystemFolder(L"bcrypt.dll");
  if (!module) return crypto;
  // The && chain stops at the first missing routine and leaves the later pointers null, so loaded
  // is true only for a complete set.
  crypto.loaded = Find(module, "BCryptOpenAlgorithmProvider", crypto.openAlgorithm) &&
                  Find(module, "BCryptSetProperty", crypto.setProperty) &&
                  Find(module, "BCryptGenerateSymmetricKey", crypto.generateKey) &&
                  Find(module, "BCryptDestroyKey", crypto.destroyKey) && Find(module, "BCryptEncrypt", crypto.encrypt) &&
                  Find(module, "BCryptDecrypt", crypto.decrypt) && Find(module, "BCryptCreateHash", crypto.createHash) &&
                  Find(module, "BCryptHashData", crypto.hashData) &&
                  Find(module, "BCryptFinishHash", crypto.finishHash) &&
                  Find(module, "BCryptDestroyHash", crypto.destroyHash) &&
                  Find(module, "BCryptGenRandom", crypto.genRandom);
  if (!crypto.loaded) return crypto;
  // AES-GCM and HMAC-SHA256 are opened independently. A failure of either leaves only its own
  // handle null, so only the calls that need it answer Unavailable.
  BCRYPT_ALG_HANDLE aes = nullptr;
  if (Succeeded(crypto.openAlgorithm(&aes, BCRYPT_AES_ALGORITHM, nullptr, 0))) {
    const wchar_t* mode = BCRYPT_CHAIN_MODE_GCM;
    // The chaining mode is a zero-terminated wide text, and its size is given in bytes including
    // the terminator: (wcslen + 1) units of sizeof(wchar_t). When this fails, aesGcm stays null.
    if (Succeeded(crypto.setProperty(aes, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(mode)),
                                     static_cast<ULONG>((std::wcslen(mode) + 1) * sizeof(wchar_t)), 0)))
      crypto.aesGcm = aes;
  }
  BCRYPT_ALG_HANDLE hmac = nullptr;
  if (Succeeded(crypto.openAlgorithm(&hmac, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
    crypto.hmacSha256 = hmac;
  return crypto;
}

// Loaded once, on the first call from any thread.
const SystemCrypto& Crypto() {
  // The function-local static is initialised once, thread-safely. A failed load is kept as well,
  // so later calls do not try again.
  static const SystemCrypto crypto = LoadSystemCrypto();
  return crypto;
}

// The system routines take 32-bit ULONG sizes. A larger size_t answers Failed instead of being cut
// short by the casts below.
bool FitsUlong(std::size_t size) {
  return size <= static_cast<std::size_t>(ULONG_MAX);
}

// The system wants real addresses even for no bytes.
UCHAR nothing = 0;
// Null becomes the address of the one static byte. It is only passed where the size is 0, so
// nothing is read from it.
PUCHAR Bytes(const std::uint8_t* data) {
  return data ? const_cast<PUCHAR>(data) : &nothing;
}

// A symmetric key object for `key`, destroyed with the holder.
struct KeyObject {
  const SystemCrypto& crypto;
  BCRYPT_KEY_HANDLE handle = nullptr;
  // On failure the handle is set back to null, and callers check it before use. The destructor
  // destroys only a non-null handle, and copying is deleted so that no handle is destroyed twice.
  KeyObject(const SystemCrypto& system, const std::uint8_t* key) : crypto(system) {
    if (!Succeeded(crypto.generateKey(crypto.aesGcm, &handle, nullptr, 0, const_cast<PUCHAR>(key),
                                      static_cast<ULONG>(kAes256KeySize), 0)))
      handle = nullptr;
  }
  ~KeyObject() {
    if (handle) crypto.destroyKey(handle);
  }
  KeyObject(const KeyObject&) = delete;
  KeyObject& operator=(const KeyObject&) = delete;
};

// BCRYPT_INIT_AUTH_MODE_INFO zero-fills the structure and sets its size and version. Empty
// associated data goes as null with length 0. The tag is where Seal receives the tag and where
// Open finds the expected one.
BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO GcmInfo(const std::uint8_t* nonce, const std::uint8_t* aad, std::size_t aadSize,
                                              std::uint8_t* tag) {
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
  BCRYPT_INIT_AUTH_MODE_INFO(info);
  info.pbNonce = const_cast<PUCHAR>(nonce);
  info.cbNonce = static_cast<ULONG>(kGcmNonceSize);
  info.pbAuthData = aadSize ? const_cast<PUCHAR>(aad) : nullptr;
  info.cbAuthData = static_cast<ULONG>(aadSize);
  info.pbTag = tag;
  info.cbTag = static_cast<ULONG>(kGcmTagSize);
  return info;
}

}  // namespace

// The test switch is checked before loading, then the size. A size of 0 answers Ok without a
// system call, so `out` may be null then. A null algorithm handle with
// BCRYPT_USE_SYSTEM_PREFERRED_RNG uses the system's generator.
CryptoStatus RandomBytes(std::uint8_t* out, std::size_t size) {
  if (detail::CryptoMadeUnavailable()) return CryptoStatus::Unavailable;
  const SystemCrypto& crypto = Crypto();
  if (!crypto.loaded) return CryptoStatus::Unavailable;
  if (!FitsUlong(size)) return CryptoStatus::Failed;
  if (size == 0) return CryptoStatus::Ok;
  return Succeeded(crypto.genRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG))
             ? CryptoStatus::Ok
             : CryptoStatus::Failed;
}

// The key goes to createHash as the HMAC secret. For empty data hashData is skipped and only
// finishHash runs. The hash object is destroyed on success and on failure alike.
CryptoStatus HmacSha256(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* data, std::size_t size,
                        std::uint8_t mac[kSha256Size]) {
  if (detail::CryptoMadeUnavailable()) return CryptoStatus::Unavailable;
  const SystemCrypto& crypto = Crypto();
  if (!crypto.loaded || !crypto.hmacSha256) return CryptoStatus::Unavailable;
  if (!FitsUlong(keySize) || !FitsUlong(size)) return CryptoStatus::Failed;
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!Succeeded(crypto.createHash(crypto.hmacSha256, &hash, nullptr, 0, Bytes(key), static_cast<ULONG>(keySize), 0)))
    return CryptoStatus::Failed;
  const bool ok = (size == 0 || Succeeded(crypto.hashData(hash, Bytes(data), static_cast<ULONG>(size), 0))) &&
                  Succeeded(crypto.finishHash(hash, mac, static_cast<ULONG>(kSha256Size), 0));
  crypto.destroyHash(hash);
  return ok ? CryptoStatus::Ok : CryptoStatus::Failed;
}

// GCM cipher text is as long as the plain text, so the output capacity is `size`. A null cipher
// (possible only for 0 bytes) is replaced by `spare` so that the system gets an address. The tag
// arrives through info.pbTag.
CryptoStatus Aes256GcmSeal(const std::uint8_t key[kAes256KeySize], const std::uint8_t nonce[kGcmNonceSize],
                           const std::uint8_t* aad, std::size_t aadSize, const std::uint8_t* plain, std::size_t size,
                           std::uint8_t* cipher, std::uint8_t tag[kGcmTagSize]) {
  if (detail::CryptoMadeUnavailable()) return CryptoStatus::Unavailable;
  const SystemCrypto& crypto = Crypto();
  if (!crypto.loaded || !crypto.aesGcm) return CryptoStatus::Unavailable;
  if (!FitsUlong(size) || !FitsUlong(aadSize)) return CryptoStatus::Failed;
  KeyObject keyObject(crypto, key);
  if (!keyObject.handle) return CryptoStatus::Failed;
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = GcmInfo(nonce, aad, aadSize, tag);
  ULONG written = 0;
  UCHAR spare = 0;
  const NTSTATUS status = crypto.encrypt(keyObject.handle, Bytes(plain), static_cast<ULONG>(size), &info, nullptr, 0,
                                         cipher ? cipher : &spare, static_cast<ULONG>(size), &written, 0);
  return Succeeded(status) && written == size ? CryptoStatus::Ok : CryptoStatus::Failed;
}

CryptoStatus Aes256GcmOpen(const std::uint8_t key[kAes256KeySize], const std::uint8_t nonce[kGcmNonceSize],
                           const std::uint8_t* aad, std::size_t aadSize, const std::uint8_t* cipher, std::size_t size,
                           const std::uint8_t tag[kGcmTagSize], std::uint8_t* plain) {
  if (detail::CryptoMadeUnavailable()) return CryptoStatus::Unavailable;
  const SystemCrypto& crypto = Crypto();
  if (!crypto.loaded || !crypto.aesGcm) return CryptoStatus::Unavailable;
  if (!FitsUlong(size) || !FitsUlong(aadSize)) return CryptoStatus::Failed;
  KeyObject keyObject(crypto, key);
  if (!keyObject.handle) return CryptoStatus::Failed;
  // The structure's tag field is not const, hence the cast.
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = GcmInfo(nonce, aad, aadSize, const_cast<std::uint8_t*>(tag));
  ULONG written = 0;
  UCHAR spare = 0;
  const NTSTATUS status = crypto.decrypt(keyObject.handle, Bytes(cipher), static_cast<ULONG>(size), &info, nullptr, 0,
                                         plain ? plain : &spare, static_cast<ULONG>(size), &written, 0);
  // Checked before the general success test, because a tag mismatch is also a failing status.
  if (status == kAuthTagMismatch) return CryptoStatus::Rejected;
  return Succeeded(status) && written == size ? CryptoStatus::Ok : CryptoStatus::Failed;
}

}  // namespace Kestrune::Platform
