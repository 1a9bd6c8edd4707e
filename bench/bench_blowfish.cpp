// Blowfish speed against OpenSSL's Blowfish in the same run: ECB enciphering of a 1 MB buffer
// (bytes per second, so the two rates read as a ratio) and the key schedule (keys per second).
// Relies on OpenSSL's low-level BF_* calls being linked (QUILLET_HAVE_OPENSSL); without them
// only our own figures are measured.
#include "xml_object/blowfish.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#if QUILLET_HAVE_OPENSSL
#define OPENSSL_SUPPRESS_DEPRECATED  // the low-level BF_* calls are the reference here
#include <openssl/blowfish.h>
#endif

namespace {

constexpr std::size_t kBufferBytes = 1 << 20;
constexpr std::size_t kKeyBytes = 16;

std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random() & 0xFF);
  return bytes;
}

void EcbEncipher1MbQuillet(benchmark::State& state) {
  const std::vector<std::uint8_t> key = RandomBytes(kKeyBytes, 1);
  std::vector<std::uint8_t> buffer = RandomBytes(kBufferBytes, 2);
  Quillet::Blowfish cipher;
  if (cipher.Initialise(key.data(), key.size()) != Quillet::BlowfishStatus::Ok) {
    state.SkipWithError("Initialise failed");
    return;
  }
  for (auto _ : state) {
    if (cipher.EncipherEcb(buffer.data(), buffer.size()) != Quillet::BlowfishStatus::Ok) {
      state.SkipWithError("EncipherEcb failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBufferBytes));
}
BENCHMARK(EcbEncipher1MbQuillet);

void KeyScheduleQuillet(benchmark::State& state) {
  const std::vector<std::uint8_t> key = RandomBytes(kKeyBytes, 1);
  Quillet::Blowfish cipher;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cipher.Initialise(key.data(), key.size()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(KeyScheduleQuillet);

#if QUILLET_HAVE_OPENSSL
void EcbEncipher1MbOpenSsl(benchmark::State& state) {
  const std::vector<std::uint8_t> key = RandomBytes(kKeyBytes, 1);
  std::vector<std::uint8_t> buffer = RandomBytes(kBufferBytes, 2);
  BF_KEY schedule;
  BF_set_key(&schedule, static_cast<int>(key.size()), key.data());
  for (auto _ : state) {
    for (std::size_t offset = 0; offset < buffer.size(); offset += 8) {
      BF_ecb_encrypt(buffer.data() + offset, buffer.data() + offset, &schedule, BF_ENCRYPT);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBufferBytes));
}
BENCHMARK(EcbEncipher1MbOpenSsl);

void KeyScheduleOpenSsl(benchmark::State& state) {
  const std::vector<std::uint8_t> key = RandomBytes(kKeyBytes, 1);
  BF_KEY schedule;
  for (auto _ : state) {
    BF_set_key(&schedule, static_cast<int>(key.size()), key.data());
    benchmark::DoNotOptimize(&schedule);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(KeyScheduleOpenSsl);
#endif

}  // namespace
