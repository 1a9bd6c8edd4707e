// A grid value change that resizes a block of nearly 64 KB (a 65,000-byte text before the
// changed property, so the whole block moves) next to one copy of a block of the same size:
// the ratio is what the change costs in block copies (the host's resize, which copies the
// block once as a reallocation does, and what the change writes itself) plus the record walk
// and the value conversion.
#include "exports/exports.h"
#include "host/host_numbers.h"
#include "host/prop_value.h"
#include "properties/grid/prop_value_classes.h"
#include "support/grid_host.h"
#include "support/test_support.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Kestrune;
using namespace Kestrune::Properties;

constexpr size_t kLargeText = 65000;

void PublishBenchDescriptor() {
  QuilletTest::Recorder::Instance().Install();
  QuilletTest::ForgetFrameworkState();
  const std::string json = R"({"L":{"About":{"Name":"Bench"},"Properties":[
      {"Title":"Large","Type":"Editbox String Multiline","DefaultState":""},
      {"Title":"Tag","Type":"Editbox String","DefaultState":"ab"}]}})";
  QuilletTest::UseDescriptor(json);
}

// A new object whose "Large" text the user made 65,000 bytes long (defaults stay short).
void NewLargeObject(QuilletTest::GridHost& host) {
  host.NewObject();
  const std::u16string large(kLargeText, u'x');
  Host::PropValue* value = Prop_WStr::New(large.data(), large.size());
  SetPropValue(host.mV(), host.edPtr(), Host::kFirstPropertyId, value);
  value->routines->release(value);
}

void BM_ResizingValueChange64K(benchmark::State& state) {
  PublishBenchDescriptor();
  QuilletTest::GridHost host;
  NewLargeObject(host);
  Host::PropValue* texts[2] = {Prop_WStr::New(u"abc", 3), Prop_WStr::New(u"ab", 2)};
  size_t next = 0;
  for (auto _ : state) {
    SetPropValue(host.mV(), host.edPtr(), 0x80001, texts[next]);
    next ^= 1;
    host.requests.clear();
    benchmark::DoNotOptimize(host.block());
  }
  state.counters["blockBytes"] = static_cast<double>(host.size());
  if (!QuilletTest::Recorder::Instance().boxes.empty()) state.SkipWithError("a value change showed a box");
  for (Host::PropValue* text : texts) text->routines->release(text);
}

void BM_CopyBlock64K(benchmark::State& state) {
  PublishBenchDescriptor();
  QuilletTest::GridHost host;
  NewLargeObject(host);
  std::vector<uint8_t> target(host.size());
  for (auto _ : state) {
    std::memcpy(target.data(), host.block(), host.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.counters["blockBytes"] = static_cast<double>(host.size());
}

BENCHMARK(BM_ResizingValueChange64K);
BENCHMARK(BM_CopyBlock64K);

}  // namespace
