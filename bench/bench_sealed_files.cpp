// Sealed saves of a 1 MB document, each next to its reference in the same run, all as bytes per
// second so that pairs read as ratios:
//   - the object's "Save Sealed File" and "Load Sealed File" against its plain "Save File" and
//     "Load File" of the same document (what sealing adds to a save or a load; the goal is at
//     most 1.3 times the plain time), and "Load File" of the compact form a sealed file holds;
//   - the format's SealText / OpenSealed against a copy of the same bytes (what the key
//     derivation and the system's AES-256-GCM cost on their own).
// Relies on the in-process host of the unit tests (tests/support/fake_host.h).
#include "bench/object_with_save_game.h"
#include "bench/save_game_document.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_support.h"
#include "xml_object/sealed_file_format.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

using QuilletTest::FakeHost;

const std::string& DocumentText() {
  return QuilletBench::SaveGameDocument();
}

std::string Scratch(const char* name) {
  static const std::filesystem::path folder = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "quillet-bench-sealed-files";
    std::filesystem::create_directories(path);
    return path;
  }();
  return (folder / name).string();
}

void SetBytes(benchmark::State& state, std::size_t bytesPerIteration) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytesPerIteration));
}

using LoadedObject = QuilletBench::ObjectWithSaveGame;

// ---- the object's actions: sealed against plain ----

void ObjectSaveFile1Mb(benchmark::State& state) {
  LoadedObject object;
  const std::u16string path = QuilletTest::U16(Scratch("plain.xml"));
  for (auto _ : state) object.host->SaveFile(path.c_str());
  SetBytes(state, DocumentText().size());
}
BENCHMARK(ObjectSaveFile1Mb)->Unit(benchmark::kMillisecond);

void ObjectSaveSealedFile1Mb(benchmark::State& state) {
  LoadedObject object;
  const std::u16string path = QuilletTest::U16(Scratch("sealed.dat"));
  for (auto _ : state) object.host->SaveSealedFile(path.c_str());
  if (object.host->GetErrorID() != 0) state.SkipWithError("Save Sealed File failed");
  SetBytes(state, DocumentText().size());
}
BENCHMARK(ObjectSaveSealedFile1Mb)->Unit(benchmark::kMillisecond);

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

// "Load File" of the compact form that a sealed file holds: separates the cost of opening the seal
// from the cost of parsing the compact form instead of the formatted one.
void ObjectLoadCompactFile1Mb(benchmark::State& state) {
  LoadedObject object;
  const std::u16string path = QuilletTest::U16(Scratch("compact-load.xml"));
  const std::string compact = object.host->DocumentText();
  QuilletTest::WriteFile(Scratch("compact-load.xml"), compact);
  for (auto _ : state) {
    object.host->LoadFile(path.c_str());
    if (!object.host->LoadSuccessful()) {
      state.SkipWithError("Load File failed");
      break;
    }
  }
  SetBytes(state, DocumentText().size());
}
BENCHMARK(ObjectLoadCompactFile1Mb)->Unit(benchmark::kMillisecond);

void ObjectLoadSealedFile1Mb(benchmark::State& state) {
  LoadedObject object;
  const std::u16string path = QuilletTest::U16(Scratch("sealed-load.dat"));
  object.host->SaveSealedFile(path.c_str());
  for (auto _ : state) {
    object.host->LoadSealedFile(path.c_str());
    if (!object.host->LoadSuccessful()) {
      state.SkipWithError("Load Sealed File failed");
      break;
    }
  }
  SetBytes(state, DocumentText().size());
}
BENCHMARK(ObjectLoadSealedFile1Mb)->Unit(benchmark::kMillisecond);

// ---- the format on its own against a copy ----

void CopyText1Mb(benchmark::State& state) {
  const std::string& text = DocumentText();
  for (auto _ : state) {
    std::string copy = text;
    benchmark::DoNotOptimize(copy.data());
  }
  SetBytes(state, text.size());
}
BENCHMARK(CopyText1Mb);

void FormatSealText1Mb(benchmark::State& state) {
  const std::string& text = DocumentText();
  std::string sealed;
  for (auto _ : state) {
    Quillet::SealText(text, "9605", sealed);
    benchmark::DoNotOptimize(sealed.data());
  }
  SetBytes(state, text.size());
}
BENCHMARK(FormatSealText1Mb);

void FormatOpenSealed1Mb(benchmark::State& state) {
  std::string sealed, text;
  Quillet::SealText(DocumentText(), "9605", sealed);
  for (auto _ : state) {
    if (Quillet::OpenSealed(sealed, "9605", text) != Quillet::SealStatus::Ok) {
      state.SkipWithError("OpenSealed refused its own file");
      break;
    }
    benchmark::DoNotOptimize(text.data());
  }
  SetBytes(state, sealed.size());
}
BENCHMARK(FormatOpenSealed1Mb);

}  // namespace
