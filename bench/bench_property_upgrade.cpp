// The property upgrade engine on a descriptor of 1000 properties: upgrading an old block of
// another layout (every value found by title in the old block) next to building a new object's
// block (every value from the descriptor), so the ratio is the engine's overhead of reading old
// data. And the start-up with that descriptor (set and list checks, titles looked up by hash)
// next to parsing the same descriptor text, whose ratio shows what the checks cost.
#include "core/json_reader.h"
#include "exports/framework_builder.h"
#include "properties/block/stored_block.h"
#include "properties/upgrade/upgrade_engine.h"
#include "support/test_support.h"
#include "xml_object/legacy_prop_reader.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace Kestrune;
using namespace Kestrune::Properties;

constexpr int kProperties = 1000;

// Numbers, texts and checkboxes in turn, each titled by its index.
std::string DescriptorText() {
  std::string entries;
  for (int i = 0; i < kProperties; ++i) {
    const std::string title = "Property " + std::to_string(i);
    if (i) entries += ",";
    switch (i % 3) {
      case 0:
        entries += R"({"Title":")" + title + R"(","Type":"Editbox Number","DefaultState":)" + std::to_string(i) + "}";
        break;
      case 1:
        entries +=
            R"({"Title":")" + title + R"(","Type":"Editbox String","DefaultState":"text )" + std::to_string(i) + "\"}";
        break;
      default:
        entries += R"({"Title":")" + title + R"(","Type":"Checkbox","DefaultState":true})";
        break;
    }
  }
  return R"({"L":{"About":{"Name":"Bench"},"Properties":[)" + entries + "]}}";
}

FrameworkState* PublishBenchDescriptor() {
  QuilletTest::Recorder::Instance().Install();
  QuilletTest::ForgetFrameworkState();
  return QuilletTest::UseDescriptor(DescriptorText());
}

UpgradeInputs Inputs(std::vector<uint8_t>* old) {
  UpgradeInputs inputs = UpgradeInputsFor(QuilletTest::Published(), nullptr, old ? old->data() : nullptr);
  inputs.userConverter = GetUserConverter();
  inputs.upgradeExtraEditData = UpgradeExtraEditData;
  return inputs;
}

void BM_BuildNewBlock1000(benchmark::State& state) {
  PublishBenchDescriptor();
  for (auto _ : state) benchmark::DoNotOptimize(UpgradeEditData(Inputs(nullptr)).block.size());
}

void BM_UpgradeOldBlock1000(benchmark::State& state) {
  PublishBenchDescriptor();
  std::vector<uint8_t> old = UpgradeEditData(Inputs(nullptr)).block;
  WriteU32(&old[8], 0x101);  // written by an older version of the extension
  WriteU32(&old[24], 0);     // for another layout: every value is looked up by title
  for (auto _ : state) {
    std::vector<uint8_t> copy = old;
    benchmark::DoNotOptimize(UpgradeEditData(Inputs(&copy)).block.size());
  }
}

void BM_ParseDescriptor1000(benchmark::State& state) {
  const std::string text = DescriptorText();
  for (auto _ : state) {
    const Json::Value* root = Json::Parse(nullptr, text.data(), text.size(), nullptr, 0);
    benchmark::DoNotOptimize(root);
    Json::Release(root);
  }
}

void BM_StartUpDescriptor1000(benchmark::State& state) {
  QuilletTest::Recorder::Instance().Install();
  const std::string text = DescriptorText();
  for (auto _ : state) {
    BuildOutcome outcome = BuildFrameworkState(text.data(), text.size(), nullptr, OperationTable());
    benchmark::DoNotOptimize(outcome.state.get());
  }
}

BENCHMARK(BM_BuildNewBlock1000);
BENCHMARK(BM_UpgradeOldBlock1000);
BENCHMARK(BM_ParseDescriptor1000);
BENCHMARK(BM_StartUpDescriptor1000);

}  // namespace
