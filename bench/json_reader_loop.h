// The framework's JSON reader parsing one text per benchmark iteration into a fresh tree (and
// releasing it), shared by the reader's own benchmark and the start-up benchmark.
#ifndef QUILLET_BENCH_JSON_READER_LOOP_H
#define QUILLET_BENCH_JSON_READER_LOOP_H

#include "core/json_reader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

inline void ParseEachIteration(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    char error[256];
    const Kestrune::Json::Value* root = Kestrune::Json::Parse(nullptr, text.data(), text.size(), error, sizeof error);
    if (root == nullptr) {
      state.SkipWithError(error);
      break;
    }
    benchmark::DoNotOptimize(root->length());
    Kestrune::Json::Release(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

#endif
