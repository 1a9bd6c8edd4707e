// The show/hide pass over a descriptor of 1000 properties that all carry a "ShowIf" naming
// earlier properties (checkboxes, texts, combo boxes), next to evaluating the same conditions
// once each against one index of the block's records, so the ratio is what the pass adds to the
// evaluations it cannot avoid.
#include "core/framework_state.h"
#include "core/json_reader.h"
#include "properties/block/edit_data.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
#include "properties/grid/visibility.h"
#include "properties/grid/visibility_flags.h"
#include "support/fake_grid.h"
#include "support/test_support.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace Kestrune;
using namespace Kestrune::Properties;

constexpr int kProperties = 1000;

std::string Title(int i) {
  return "P" + std::to_string(i);
}

// Checkboxes, texts, combo boxes and numbers in turn; each after the first four shows when the
// properties before it hold their defaults, so the pass keeps every property shown.
std::string DescriptorText() {
  std::string entries;
  for (int i = 0; i < kProperties; ++i) {
    std::string showIf;
    if (i >= 4) {
      const int box = i - i % 4, text = box - 3, combo = box - 2;
      showIf = R"(,"ShowIf":"[)" + Title(box) + R"(] && [)" + Title(text) + R"(] == \"text\" && [)" + Title(combo) +
               R"(] != \"b\"")";
    }
    if (i) entries += ",";
    entries += R"({"Title":")" + Title(i) + "\"";
    switch (i % 4) {
      case 0:
        entries += R"(,"Type":"Checkbox","DefaultState":true)";
        break;
      case 1:
        entries += R"(,"Type":"Editbox String","DefaultState":"TEXT")";
        break;
      case 2:
        entries += R"(,"Type":"Combo Box","Items":["a","b"],"DefaultState":"a")";
        break;
      default:
        entries += R"(,"Type":"Editbox Number","DefaultState":3)";
        break;
    }
    entries += showIf + "}";
  }
  return R"({"L":{"About":{"Name":"Bench"},"Properties":[)" + entries + "]}}";
}

struct Fixture {
  QuilletTest::FakeGrid grid;
  HostBlock block;
  Fixture() {
    QuilletTest::Recorder::Instance().Install();
    QuilletTest::ForgetFrameworkState();
    QuilletTest::UseDescriptor(DescriptorText());
    grid.Adopt(BuildDefaultBlock(QuilletTest::Published(), 0).bytes);
    block = grid.hostBlock();
    VisibilityFlags(block, true, QuilletTest::Published().Count());
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_EvaluateConditionsOnce1000(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    const RecordIndex records(f.block.View());
    int shown = 0;
    for (size_t d = 0; d < kProperties; ++d) shown += EvaluateCondition(QuilletTest::Published(), records, d, "ShowIf");
    if (shown != kProperties) state.SkipWithError("a condition did not hold");
    benchmark::DoNotOptimize(shown);
  }
}
BENCHMARK(BM_EvaluateConditionsOnce1000)->Unit(benchmark::kMillisecond);

void BM_RefreshVisibility1000(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    RefreshVisibility(QuilletTest::Published(), f.grid.mV(), f.block, -1);
    if (!f.grid.requests.empty() || !QuilletTest::Recorder::Instance().boxes.empty())
      state.SkipWithError("the pass changed the grid or showed a box");
  }
}
BENCHMARK(BM_RefreshVisibility1000)->Unit(benchmark::kMillisecond);

}  // namespace
