// Encrypted saves of a 1 MB document, each next to its reference in the same run, all as bytes
// per second so that pairs read as ratios:
//   - the format helper (EncipherText / DecipherToText: buffer, zero padding, cipher, cut at the
//     first zero) against the raw in-place ECB transform of the same bytes (what the helper
//     adds: one allocation and one copy);
//   - the object's "Save Encrypted File" and "Load Encrypted File" against its plain "Save File"
//     and "Load File" of the same document (what enciphering adds to a save or a load).
// The raw cipher against OpenSSL is measured in bench_blowfish.cpp. Relies on the in-process
// host of the unit tests (tests/support/fake_host.h) to run the object's actions.
#include "bench/object_with_save_game.h"
#include "bench/save_game_document.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_support.h"
#include "xml_object/blowfish.h"
#include "xml_object/encrypted_file_format.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using QuilletTest::FakeHost;

const std::string kKey = "9605";

const std::string& DocumentText() {
  return QuilletBench::SaveGameDocument();
}

std::string Scratch(const char* name) {
  static const std::filesystem::path folder = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "quillet-bench-encrypted-files";
    std::filesystem::create_directories(path);
    return path;
  }();
  return (folder / name).string();
}

void SetBytes(benchmark::State& state, std::size_t bytesPerIteration) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytesPerIteration));
}

// ---- the format helper against the raw cipher ----

void RawEncipherEcb1Mb(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(DocumentText().begin(), DocumentText().end());
  buffer.resize((buffer.size() + 7) / 8 * 8, 0);
  Quillet::Blowfish cipher;
  cipher.Initialise(reinterpret_cast<const std::uint8_t*>(kKey.data()), kKey.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(cipher.EncipherEcb(buffer.data(), buffer.size()));
    benchmark::ClobberMemory();
  }
  SetBytes(state, buffer.size());
}
BENCHMARK(RawEncipherEcb1Mb);

void FormatEncipherText1Mb(benchmark::State& state) {
  const std::string& text = DocumentText();
  for (auto _ : state) {
    std::vector<std::uint8_t> file = Quillet::EncipherText(text, kKey);
    benchmark::DoNotOptimize(file.data());
  }
  SetBytes(state, text.size());
}
BENCHMARK(FormatEncipherText1Mb);

void RawDecipherEcb1Mb(benchmark::State& state) {
  std::vector<std::uint8_t> buffer = Quillet::EncipherText(DocumentText(), kKey);
  Quillet::Blowfish cipher;
  cipher.Initialise(reinterpret_cast<const std::uint8_t*>(kKey.data()), kKey.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(cipher.DecipherEcb(buffer.data(), buffer.size()));
    benchmark::ClobberMemory();
  }
  SetBytes(state, buffer.size());
}
BENCHMARK(RawDecipherEcb1Mb);

// The bytes are copied into the by-value parameter each time, as a caller that keeps its file
// would; the object's load moves its buffer in instead.
void FormatDecipherToText1Mb(benchmark::State& state) {
  const std::vector<std::uint8_t> file = Quillet::EncipherText(DocumentText(), kKey);
  for (auto _ : state) {
    std::string text = Quillet::DecipherToText(file, kKey);
    benchmark::DoNotOptimize(text.data());
  }
  SetBytes(state, file.size());
}
BENCHMARK(FormatDecipherToText1Mb);

// ---- the object's actions: encrypted against plain ----

using LoadedObject = QuilletBench::ObjectWithSaveGame;

void ObjectSaveFile1Mb(benchmark::State& state) {
  LoadedObject object;
  const std::u16string path = QuilletTest::U16(Scratch("plain.xml"));
  for (auto _ : state) object.host->SaveFile(path.c_str());
  SetBytes(state, DocumentText().size());
}
BENCHMARK(ObjectSaveFile1Mb)->Unit(benchmark::kMillisecond);

void ObjectSaveEncryptedFile1Mb(benchmark::State& state) {
  LoadedObject object;
  const std::u16string path = QuilletTest::U16(Scratch("encrypted.dat"));
  for (auto _ : state) object.host->SaveEncryptedFile(path.c_str());
  SetBytes(state, DocumentText().size());
}
BENCHMARK(ObjectSaveEncryptedFile1Mb)->Unit(benchmark::kMillisecond);

void ObjectLoadFile1Mb(benchmark::State& state) {
  LoadedObject object;
  const std::u16string path = QuilletTest::U16(Scratch("plain-load.xml"));
  object.host->SaveFile(path.c_str());
  for (auto _ : state) {
    object.host->LoadFile(path.c_str());
    if (!object.host->LoadSuccessful()) {
      state.SkipWithError("Load File failed");
      break;
    }
  }
  SetBytes(state, DocumentText().size());
}
BENCHMARK(ObjectLoadFile1Mb)->Unit(benchmark::kMillisecond);

void ObjectLoadEncryptedFile1Mb(benchmark::State& state) {
  LoadedObject object;
  const std::u16string path = QuilletTest::U16(Scratch("encrypted-load.dat"));
  object.host->SaveEncryptedFile(path.c_str());
  for (auto _ : state) {
    object.host->LoadEncryptedFile(path.c_str());
    if (!object.host->LoadSuccessful()) {
      state.SkipWithError("Load Encrypted File failed");
      break;
    }
  }
  SetBytes(state, DocumentText().size());
}
BENCHMARK(ObjectLoadEncryptedFile1Mb)->Unit(benchmark::kMillisecond);

}  // namespace
