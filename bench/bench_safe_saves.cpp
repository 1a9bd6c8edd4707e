// "Save File" of a 1 MB document through the temporary file (write, flush to the disk, replace,
// flush of the folder) against the direct write it replaced (the same formatted text written
// into the truncated target through the C library, no flush), in the same run and on the same
// disk: the scratch folder is made in the current directory, so run the program from a folder
// on the disk the games save to (for example the build folder), not from a memory file system.
// Both report bytes per second; their ratio is the price of a save that never loses the old file.
#include "bench/object_with_save_game.h"
#include "bench/save_game_document.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_support.h"
#include "xml_object/xml_printer.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>  // fsync: the benchmarks run on Linux

namespace {

using QuilletTest::FakeHost;

std::string Scratch(const char* name) {
  static const std::filesystem::path folder = [] {
    std::filesystem::path path = std::filesystem::current_path() / "quillet-bench-safe-saves";
    std::filesystem::create_directories(path);
    return path;
  }();
  return (folder / name).string();
}

using LoadedObject = QuilletBench::ObjectWithSaveGame;

// What Save File did before: the formatted form printed, then written straight into the target,
// which is truncated first and holds a partial file until the last byte is written.
void DirectWriteSaveFile1Mb(benchmark::State& state) {
  LoadedObject object;
  const std::string path = Scratch("direct.xml");
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = Quillet::FormattedText(*object.host->document);
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size()) state.SkipWithError("write failed");
    if (file) std::fclose(file);
    bytes = text.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(DirectWriteSaveFile1Mb)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same direct write with its flush to the disk, so that the comparison with the replacing
// write counts the same durability: the difference left is the temporary file and the replace.
void DirectWriteWithFlushSaveFile1Mb(benchmark::State& state) {
  LoadedObject object;
  const std::string path = Scratch("direct_flushed.xml");
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = Quillet::FormattedText(*object.host->document);
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0 ||
        fsync(fileno(file)) != 0)
      state.SkipWithError("write failed");
    if (file) std::fclose(file);
    bytes = text.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(DirectWriteWithFlushSaveFile1Mb)->Unit(benchmark::kMillisecond)->UseRealTime();

// Save File as it is: the same text through the temporary file and the replace.
void ReplacingSaveFile1Mb(benchmark::State& state) {
  LoadedObject object;
  const std::string path = Scratch("replaced.xml");
  const std::u16string widePath = QuilletTest::U16(path);
  for (auto _ : state) {
    object.host->SaveFile(widePath.c_str());
    if (object.host->GetErrorID() != 0) state.SkipWithError("save failed");
  }
  const std::size_t bytes = Quillet::FormattedText(*object.host->document).size();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(ReplacingSaveFile1Mb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
