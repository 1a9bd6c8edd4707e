// The default key, key completion and wiping, and whole-text encipher/decipher of the encrypted
// XML file format (layout in encrypted_file_format.h).
//
// Relies on: Quillet::Blowfish refusing only an empty key and buffers of 0 or a non-multiple of 8
// bytes, both of which are ruled out before it is called. Buffer allocations are the only thing
// that can throw here (bad_alloc, or length_error for a size past max_size()); each is caught and
// turned into the documented empty result.
#include "xml_object/encrypted_file_format.h"

#include "platform/platform.h"
#include "xml_object/blowfish.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#ifndef QUILLET_DEFAULT_CIPHER_KEY
#define QUILLET_DEFAULT_CIPHER_KEY "9605"
#endif
static_assert(sizeof(QUILLET_DEFAULT_CIPHER_KEY) == 5, "the default cipher key has four characters");

namespace Quillet {

namespace {

std::size_t RoundUpToBlocks(std::size_t size) {
  const std::size_t remainder = size % Blowfish::kBlockSize;
  return remainder == 0 ? size : size + (Blowfish::kBlockSize - remainder);
}

// A cipher keyed with `key`; false for an empty key.
bool KeyCipher(Blowfish& cipher, const std::string& key) {
  return cipher.Initialise(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()) == BlowfishStatus::Ok;
}

}  // namespace

std::string CompleteCipherKey(const std::string& key, const std::string& defaultKey) {
  std::string completed(key.c_str());  // up to the first zero byte
  while (completed.size() < kMinimumCipherKeyLength && completed.size() < defaultKey.size())
    completed += defaultKey[completed.size()];
  return completed;
}

std::vector<std::uint8_t> EncipherText(const std::string& text, const std::string& key) {
  Blowfish cipher;
  if (text.empty() || !KeyCipher(cipher, key)) return {};
  try {
    std::vector<std::uint8_t> bytes(RoundUpToBlocks(text.size()), 0);
    std::memcpy(bytes.data(), text.data(), text.size());
    if (cipher.EncipherEcb(bytes.data(), bytes.size()) != BlowfishStatus::Ok) return {};
    return bytes;
  } catch (const std::exception&) {  // bad_alloc
    return {};
  }
}

std::string DecipherToText(std::vector<std::uint8_t> bytes, const std::string& key) {
  Blowfish cipher;
  if (bytes.empty() || !KeyCipher(cipher, key)) return {};
  try {
    bytes.resize(RoundUpToBlocks(bytes.size()), 0);
    if (cipher.DecipherEcb(bytes.data(), bytes.size()) != BlowfishStatus::Ok) return {};
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(bytes.begin(), end);
  } catch (const std::exception&) {  // bad_alloc
    return {};
  }
}

void WipeText(std::string& text) {
  // Every byte up to the capacity becomes part of the string, so the wipe reaches what shorter
  // keys of the past may have left there; resizing within the capacity never reallocates.
  text.resize(text.capacity());
  Kestrune::Platform::WipeMemory(&text[0], text.size());
  text.clear();
}

const std::string& DefaultCipherKey() {
  static const std::string key = QUILLET_DEFAULT_CIPHER_KEY;
  return key;
}

}  // namespace Quillet
