// Initialize with the shipped descriptor (reading it from the resource, parsing it, building
// the tables, properties and menus), next to RapidJSON parsing the same descriptor text (the
// reference) and the framework's own reader parsing it (how much of start-up is the parse).
#include "core/framework_state.h"
#include "exports/exports.h"
#include "platform/platform.h"
#include "support/fake_host.h"
#include "support/process_state.h"
#include "support/test_support.h"

#include "json_reader_loop.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <string>

namespace {

void BM_InitializeShippedDescriptor(benchmark::State& state) {
  QuilletTest::Recorder::Instance().Install();
  for (auto _ : state) {
    QuilletTest::ResetProcessState();  // each run starts as the first in a process
    benchmark::DoNotOptimize(Initialize(QuilletTest::FakeHostDescriptor(), 0));
  }
}

void BM_RapidJsonParseShippedDescriptor(benchmark::State& state) {
  const void* data = nullptr;
  size_t size = 0;
  Kestrune::Platform::FindLibraryResource(u"TAVI", 102, data, size);
  std::string text(static_cast<const char*>(data), size);
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    benchmark::DoNotOptimize(document.IsObject());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The framework's own reader on the same bytes: the part of start-up that is the parse.
void BM_JsonReaderParseShippedDescriptor(benchmark::State& state) {
  const void* data = nullptr;
  size_t size = 0;
  Kestrune::Platform::FindLibraryResource(u"TAVI", 102, data, size);
  ParseEachIteration(state, std::string(static_cast<const char*>(data), size));
}

BENCHMARK(BM_InitializeShippedDescriptor);
BENCHMARK(BM_RapidJsonParseShippedDescriptor);
BENCHMARK(BM_JsonReaderParseShippedDescriptor);

}  // namespace
