// HKDF-SHA256 (RFC 5869) over the platform's HMAC-SHA256 (see hkdf_sha256.h).
#include "xml_object/hkdf_sha256.h"

#include "platform/platform.h"

#include <cstring>

namespace Quillet {

using Kestrune::Platform::CryptoStatus;
using Kestrune::Platform::kSha256Size;

namespace {

constexpr std::size_t kLongestInfo = 1024;

// Wipes the buffer when the scope ends, on every path.
struct Wiped {
  void* data;
  std::size_t size;
  ~Wiped() { Kestrune::Platform::WipeMemory(data, size); }
};

}  // namespace

CryptoStatus HkdfSha256(const std::uint8_t* ikm, std::size_t ikmSize, const std::uint8_t* salt, std::size_t saltSize,
                        const std::uint8_t* info, std::size_t infoSize, std::uint8_t* out, std::size_t outSize) {
  if (outSize > kHkdfSha256MaxOutput || infoSize > kLongestInfo) return CryptoStatus::Failed;

  // Extract: PRK = HMAC(salt, IKM), with HashLen zero bytes for a missing salt.
  const std::uint8_t zeroSalt[kSha256Size] = {};
  std::uint8_t prk[kSha256Size];
  const Wiped wipePrk{prk, sizeof prk};
  CryptoStatus status = saltSize == 0 ? Kestrune::Platform::HmacSha256(zeroSalt, sizeof zeroSalt, ikm, ikmSize, prk)
                                      : Kestrune::Platform::HmacSha256(salt, saltSize, ikm, ikmSize, prk);
  if (status != CryptoStatus::Ok) return status;

  // Expand: T(i) = HMAC(PRK, T(i-1) | info | i), the output the first outSize bytes of T(1) T(2)...
  std::uint8_t block[kSha256Size + kLongestInfo + 1];
  const Wiped wipeBlock{block, sizeof block};
  std::size_t previous = 0;  // T(0) is empty
  for (std::size_t done = 0, counter = 1; done < outSize; ++counter) {
    std::size_t length = previous;
    if (infoSize) std::memcpy(block + length, info, infoSize);
    length += infoSize;
    block[length++] = static_cast<std::uint8_t>(counter);
    std::uint8_t t[kSha256Size];
    status = Kestrune::Platform::HmacSha256(prk, sizeof prk, block, length, t);
    if (status != CryptoStatus::Ok) {
      Kestrune::Platform::WipeMemory(t, sizeof t);
      return status;
    }
    const std::size_t take = outSize - done < kSha256Size ? outSize - done : kSha256Size;
    std::memcpy(out + done, t, take);
    done += take;
    std::memcpy(block, t, kSha256Size);  // T(i) leads the next block
    previous = kSha256Size;
    Kestrune::Platform::WipeMemory(t, sizeof t);
  }
  return CryptoStatus::Ok;
}

}  // namespace Quillet
