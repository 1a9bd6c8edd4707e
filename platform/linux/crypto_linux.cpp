// Linux implementation of the cryptography interface (platform/crypto.h) on OpenSSL's libcrypto:
// EVP AES-256-GCM, HMAC through EVP_MAC, RAND_bytes.
//
// Relies on: OpenSSL 3 (Debian 12's libcrypto.so.3). Every context is freed on every path.
#include "platform/crypto.h"
#include "platform/platform_internal.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>

namespace Kestrune::Platform {

namespace {

// OpenSSL counts in int; sizes past it are refused rather than cut.
bool FitsInt(std::size_t size) {
  // Guards every static_cast<int> below; HmacSha256 needs no such check because the EVP_MAC calls
  // take size_t lengths.
  return size <= static_cast<std::size_t>(INT_MAX);
}

// A byte that a null pointer of length 0 stands for: OpenSSL wants a real address.
const unsigned char kNothing = 0;
const unsigned char* Bytes(const std::uint8_t* data) {
  // Only the pointer changes; the length passed alongside stays 0, so kNothing is never read.
  return data ? data : &kNothing;
}

struct CipherContext {
  // EVP_CIPHER_CTX_new can return null, which each caller checks; the destructor frees the context
  // on every return, including after a failed step.
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(context); }
};

// Keys the context for GCM with a 12-byte nonce and feeds the associated data.
bool StartGcm(EVP_CIPHER_CTX* context, bool seal, const std::uint8_t* key, const std::uint8_t* nonce,
              const std::uint8_t* aad, std::size_t aadSize) {
  int written = 0;
  // The cipher is chosen first without key or nonce so the nonce length can be set before the
  // second init supplies both; associated data goes in with a null output buffer, which OpenSSL
  // takes as AAD.
  return EVP_CipherInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, seal ? 1 : 0) == 1 &&
         EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kGcmNonceSize), nullptr) == 1 &&
         EVP_CipherInit_ex(context, nullptr, nullptr, key, nonce, seal ? 1 : 0) == 1 &&
         (aadSize == 0 || EVP_CipherUpdate(context, nullptr, &written, aad, static_cast<int>(aadSize)) == 1);
}

}  // namespace

CryptoStatus RandomBytes(std::uint8_t* out, std::size_t size) {
  if (detail::CryptoMadeUnavailable()) return CryptoStatus::Unavailable;
  if (!FitsInt(size)) return CryptoStatus::Failed;
  // A zero size answers Ok without calling RAND_bytes, so `out` may then be null.
  return size == 0 || RAND_bytes(out, static_cast<int>(size)) == 1 ? CryptoStatus::Ok : CryptoStatus::Failed;
}

CryptoStatus HmacSha256(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* data, std::size_t size,
                        std::uint8_t mac[kSha256Size]) {
  if (detail::CryptoMadeUnavailable()) return CryptoStatus::Unavailable;
  EVP_MAC* algorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  if (!algorithm) return CryptoStatus::Unavailable;
  EVP_MAC_CTX* context = EVP_MAC_CTX_new(algorithm);
  // A writable array because the parameter constructor takes char*; the size 0 lets OpenSSL take
  // the length from the terminator.
  char digest[] = "SHA256";
  const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                   OSSL_PARAM_construct_end()};
  std::size_t length = 0;
  // Each step runs only when the one before succeeded, and the produced length must be exactly 32
  // bytes for Ok.
  const bool ok = context && EVP_MAC_init(context, Bytes(key), keySize, parameters) == 1 &&
                  EVP_MAC_update(context, Bytes(data), size) == 1 &&
                  EVP_MAC_final(context, mac, &length, kSha256Size) == 1 && length == kSha256Size;
  // Both are freed whether or not the steps succeeded; a null context from EVP_MAC_CTX_new makes
  // ok false and is still passed here.
  EVP_MAC_CTX_free(context);
  EVP_MAC_free(algorithm);
  return ok ? CryptoStatus::Ok : CryptoStatus::Failed;
}

CryptoStatus Aes256GcmSeal(const std::uint8_t key[kAes256KeySize], const std::uint8_t nonce[kGcmNonceSize],
                           const std::uint8_t* aad, std::size_t aadSize, const std::uint8_t* plain, std::size_t size,
                           std::uint8_t* cipher, std::uint8_t tag[kGcmTagSize]) {
  if (detail::CryptoMadeUnavailable()) return CryptoStatus::Unavailable;
  if (!FitsInt(size) || !FitsInt(aadSize)) return CryptoStatus::Failed;
  CipherContext gcm;
  int written = 0;
  int last = 0;
  // GCM's final step emits no bytes but still needs an address; spare takes it when cipher is null
  // for an empty message.
  unsigned char spare[16];
  // The tag is read only after the final step, which is when GCM has computed it.
  const bool ok = gcm.context && StartGcm(gcm.context, true, key, nonce, aad, aadSize) &&
                  (size == 0 || EVP_EncryptUpdate(gcm.context, cipher, &written, plain, static_cast<int>(size)) == 1) &&
                  EVP_EncryptFinal_ex(gcm.context, cipher ? cipher + written : spare, &last) == 1 &&
                  EVP_CIPHER_CTX_ctrl(gcm.context, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagSize), tag) == 1;
  return ok ? CryptoStatus::Ok : CryptoStatus::Failed;
}

CryptoStatus Aes256GcmOpen(const std::uint8_t key[kAes256KeySize], const std::uint8_t nonce[kGcmNonceSize],
                           const std::uint8_t* aad, std::size_t aadSize, const std::uint8_t* cipher, std::size_t size,
                           const std::uint8_t tag[kGcmTagSize], std::uint8_t* plain) {
  if (detail::CryptoMadeUnavailable()) return CryptoStatus::Unavailable;
  if (!FitsInt(size) || !FitsInt(aadSize)) return CryptoStatus::Failed;
  CipherContext gcm;
  int written = 0;
  if (!gcm.context || !StartGcm(gcm.context, false, key, nonce, aad, aadSize) ||
      (size != 0 && EVP_DecryptUpdate(gcm.context, plain, &written, cipher, static_cast<int>(size)) != 1) ||
      EVP_CIPHER_CTX_ctrl(gcm.context, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagSize),
                          const_cast<std::uint8_t*>(tag)) != 1)
    return CryptoStatus::Failed;
  // The final step is where OpenSSL compares the tag; a mismatch is its only refusal here.
  unsigned char spare[16];
  int last = 0;
  // Any failure before the final step answers Failed, so Rejected comes only from the tag
  // comparison; plain already holds the deciphered bytes either way.
  return EVP_DecryptFinal_ex(gcm.context, plain ? plain + written : spare, &last) == 1 ? CryptoStatus::Ok
                                                                                        : CryptoStatus::Rejected;
}

}  // namespace Kestrune::Platform
