// Benchmark of the descriptor JSON reader against RapidJSON's DOM parser (the reference), both
// parsing the same generated descriptor-like document of about 4 MB from a caller-owned buffer
// into a fresh tree, in the same run. Compare the bytes_per_second columns: the "Plain" pair
// has no comments; the "Commented" pair adds // and /* */ comments (RapidJSON with its comment
// flag); the reader skips comments where it skips white space.
#include "json_reader_loop.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <string>

namespace {

// One language block per round, each with actions, conditions and expressions shaped like the
// descriptor's entries (titles, parameter lists, flags, escapes, numbers of both kinds).
std::string MakeDocument(bool withComments, size_t targetBytes) {
  std::string text = "{\n";
  if (withComments) text += "  // generated descriptor\n";
  text += "  \"Identifier\": \"LXEV\",\n  \"Dependencies\": [],\n";
  for (int block = 0; text.size() < targetBytes; ++block) {
    const std::string number = std::to_string(block);
    if (block != 0) text += ",\n";
    text += "  \"Language " + number + "\": {\n";
    text +=
        "    \"About\": {\"Name\": \"Quillet\", \"Author\": \"Maker\", \"Comment\": "
        "\"XML parser/editor object\", \"URL\": \"https://example.org/quillet\", "
        "\"Help\": \"Help/Example.chm\"},\n";
    if (withComments) text += "    /* menus: identifiers and titles */\n";
    text += "    \"ActionMenu\": [[0, \"Load File\"], \"Separator\", [\"Edit\", [1, \"Set Value\"]]],\n";
    const char* lists[] = {"Actions", "Conditions", "Expressions"};
    for (const char* list : lists) {
      text += "    \"" + std::string(list) + "\": [\n";
      for (int i = 0; i < 40; ++i) {
        const std::string index = std::to_string(i);
        if (i != 0) text += ",\n";
        text += "      {\"Title\": \"Entry " + index + " of " + number +
                "\", \"Parameters\": [[\"Text\", \"File name\"], [\"Integer\", \"Index\"]], "
                "\"Triggered\": " +
                std::string(i % 3 == 0 ? "true" : "false") + ", \"Flags\": " + std::to_string(i * 37 + block) +
                ", \"Scale\": " + index + ".25e-1" + ", \"Description\": \"Reads \\\"" + index +
                "\\\" from C:\\\\data \\u00e9t\\u00e9\"}";
        if (withComments && i % 8 == 0) text += " // entry " + index;
        if (withComments && i % 8 == 0) text += "\n";
      }
      text += "\n    ],\n";
    }
    text +=
        "    \"Properties\": [{\"Title\": \"XML\", \"Type\": \"Editbox String Multiline\", "
        "\"DefaultState\": \" \"}]\n  }";
  }
  text += "\n}\n";
  return text;
}

constexpr size_t kDocumentBytes = size_t{4} << 20;

const std::string& Document(bool withComments) {
  static const std::string plain = MakeDocument(false, kDocumentBytes);
  static const std::string commented = MakeDocument(true, kDocumentBytes);
  return withComments ? commented : plain;
}

void ParseWithJsonReader(benchmark::State& state, bool withComments) {
  ParseEachIteration(state, Document(withComments));
}

void ParseWithRapidJson(benchmark::State& state, bool withComments) {
  const std::string& text = Document(withComments);
  for (auto _ : state) {
    rapidjson::Document document;
    if (withComments) {
      document.Parse<rapidjson::kParseCommentsFlag>(text.data(), text.size());
    } else {
      document.Parse(text.data(), text.size());
    }
    if (document.HasParseError()) {
      state.SkipWithError("RapidJSON rejected the document");
      break;
    }
    benchmark::DoNotOptimize(document.MemberCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_JsonReader_Plain(benchmark::State& state) {
  ParseWithJsonReader(state, false);
}
void BM_RapidJson_Plain(benchmark::State& state) {
  ParseWithRapidJson(state, false);
}
void BM_JsonReader_Commented(benchmark::State& state) {
  ParseWithJsonReader(state, true);
}
void BM_RapidJson_Commented(benchmark::State& state) {
  ParseWithRapidJson(state, true);
}

BENCHMARK(BM_JsonReader_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJson_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonReader_Commented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJson_Commented)->Unit(benchmark::kMillisecond);

}  // namespace
