// The cost of the host's call path: an action, a condition and a text expression called through
// the exported routine tables as the host calls them, each next to a direct call of the same
// member operation in the same run; and creating and destroying an object.
#include "core/framework_state.h"
#include "support/fake_host.h"
#include "xml_object/extension.h"

#include <benchmark/benchmark.h>

using QuilletTest::FakeHost;

namespace {

FakeHost& Host() {
  static FakeHost host;
  if (!host.HasObject()) host.Create("<inventory><item id=\"sword\"/></inventory>");
  return host;
}

// Action `id` through its routine, as the host calls it, with 0 as the call's two values.
void ActionThroughRoutine(benchmark::State& state, int id) {
  FakeHost& host = Host();
  auto* rd = host.rundata();
  rd->rHo.eventNumber = static_cast<int16_t>(id);
  auto routine = Kestrune::SDK->actions.routines[static_cast<size_t>(id)];
  for (auto _ : state) benchmark::DoNotOptimize(routine(rd, 0, 0));
}

// Action 7 "Stop Parsing": no parameters, sets a flag.
void BM_ActionThroughRoutine(benchmark::State& state) {
  ActionThroughRoutine(state, 7);
}
void BM_ActionDirect(benchmark::State& state) {
  Extension* ext = Host().extension();
  for (auto _ : state) {
    ext->StopParsing();
    benchmark::ClobberMemory();
  }
}

// Action 33 "Set Keep Whitespace": one integer parameter, which comes in the call's first value,
// so the call goes through the parameter decoding.
void BM_ActionWithIntegerThroughRoutine(benchmark::State& state) {
  ActionThroughRoutine(state, 33);
}
void BM_ActionWithIntegerDirect(benchmark::State& state) {
  Extension* ext = Host().extension();
  for (auto _ : state) {
    ext->SetKeepWhitespace(0);
    benchmark::ClobberMemory();
  }
}

// Condition 0 "Load Successful?".
void BM_ConditionThroughRoutine(benchmark::State& state) {
  FakeHost& host = Host();
  auto* rd = host.rundata();
  rd->rHo.eventNumber = 0;
  auto routine = Kestrune::SDK->conditions.routines[0];
  for (auto _ : state) benchmark::DoNotOptimize(routine(rd, 0, 0));
}
void BM_ConditionDirect(benchmark::State& state) {
  Extension* ext = Host().extension();
  for (auto _ : state) benchmark::DoNotOptimize(ext->LoadSuccessful());
}

// Expression 4 "XmlElemName(": a text result copied into host memory.
void BM_TextExpressionThroughRoutine(benchmark::State& state) {
  FakeHost& host = Host();
  auto* rd = host.rundata();
  auto routine = Kestrune::SDK->expressions.routines[4];
  for (auto _ : state) {
    rd->rHo.eventNumber = 4;
    rd->rHo.resultFlags = 0;
    benchmark::DoNotOptimize(routine(rd, 0));
  }
}
void BM_TextExpressionDirect(benchmark::State& state) {
  Extension* ext = Host().extension();
  for (auto _ : state) benchmark::DoNotOptimize(ext->XmlElemName());
}

void BM_CreateAndDestroyObject(benchmark::State& state) {
  FakeHost& host = Host();
  host.Destroy();
  for (auto _ : state) {
    host.Create(" ");
    host.Destroy();
  }
  host.Create("<inventory><item id=\"sword\"/></inventory>");
}

BENCHMARK(BM_ActionThroughRoutine);
BENCHMARK(BM_ActionDirect);
BENCHMARK(BM_ActionWithIntegerThroughRoutine);
BENCHMARK(BM_ActionWithIntegerDirect);
BENCHMARK(BM_ConditionThroughRoutine);
BENCHMARK(BM_ConditionDirect);
BENCHMARK(BM_TextExpressionThroughRoutine);
BENCHMARK(BM_TextExpressionDirect);
BENCHMARK(BM_CreateAndDestroyObject);

}  // namespace
