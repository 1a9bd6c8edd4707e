// libFuzzer target for the Blowfish cipher as the encrypted-file reader uses it: arbitrary bytes
// are deciphered and enciphered under an arbitrary key.
//
// Input layout: byte 0 is the wanted key length (0-255), the next min(that, rest) bytes are the
// key, all remaining bytes are the data. Checks, aborting on any violation:
// - a 0-byte key is refused with IncorrectKeyLength, any other key is accepted;
// - data of length 0 or not a multiple of 8 is refused with IncorrectBufferLength, untouched;
// - the whole-block prefix of the data comes back unchanged through decipher-then-encipher
//   (the order a file load uses) and through encipher-then-decipher;
// - enciphering the buffer whole equals enciphering each of its blocks on its own.
#include "xml_object/blowfish.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Quillet::Blowfish;
  using Quillet::BlowfishStatus;
  if (size == 0) return 0;

  const std::size_t wantedKeyLength = data[0];
  const std::size_t keyLength = wantedKeyLength < size - 1 ? wantedKeyLength : size - 1;
  const std::vector<std::uint8_t> key(data + 1, data + 1 + keyLength);
  const std::vector<std::uint8_t> original(data + 1 + keyLength, data + size);

  Blowfish cipher;
  const BlowfishStatus keyStatus = cipher.Initialise(key.data(), key.size());
  if (key.empty()) {
    Check(keyStatus == BlowfishStatus::IncorrectKeyLength && !cipher.IsKeyed());
    std::vector<std::uint8_t> buffer = original;
    const BlowfishStatus status = cipher.DecipherEcb(buffer.data(), buffer.size());
    const bool goodLength = !buffer.empty() && buffer.size() % Blowfish::kBlockSize == 0;
    Check(status == (goodLength ? BlowfishStatus::KeyNotSet : BlowfishStatus::IncorrectBufferLength));
    Check(buffer == original);
    return 0;
  }
  Check(keyStatus == BlowfishStatus::Ok && cipher.IsKeyed());

  // Bad lengths are refused before any byte is touched.
  if (original.empty() || original.size() % Blowfish::kBlockSize != 0) {
    std::vector<std::uint8_t> buffer = original;
    Check(cipher.DecipherEcb(buffer.data(), buffer.size()) == BlowfishStatus::IncorrectBufferLength);
    Check(cipher.EncipherEcb(buffer.data(), buffer.size()) == BlowfishStatus::IncorrectBufferLength);
    Check(buffer == original);
  }

  const std::size_t wholeBlocks = original.size() - original.size() % Blowfish::kBlockSize;
  if (wholeBlocks == 0) return 0;
  const std::vector<std::uint8_t> prefix(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(wholeBlocks));

  std::vector<std::uint8_t> buffer = prefix;
  Check(cipher.DecipherEcb(buffer.data(), buffer.size()) == BlowfishStatus::Ok);
  Check(cipher.EncipherEcb(buffer.data(), buffer.size()) == BlowfishStatus::Ok);
  Check(buffer == prefix);

  Check(cipher.EncipherEcb(buffer.data(), buffer.size()) == BlowfishStatus::Ok);
  for (std::size_t offset = 0; offset < wholeBlocks; offset += Blowfish::kBlockSize) {
    std::uint8_t block[Blowfish::kBlockSize];
    std::memcpy(block, prefix.data() + offset, sizeof block);
    Check(cipher.EncipherEcb(block, sizeof block) == BlowfishStatus::Ok);
    Check(std::memcmp(block, buffer.data() + offset, sizeof block) == 0);
  }
  Check(cipher.DecipherEcb(buffer.data(), buffer.size()) == BlowfishStatus::Ok);
  Check(buffer == prefix);
  return 0;
}
