// Benchmarks of large and deep documents, each beside its reference measured in the same run:
//   - "Load File" of the deepest document the nesting limit allows (chains of elements as deep as
//     the limit, about 1 MB) against "Load File" of a flat document of the same bytes and
//     element count; and at each depth from 50 to 500 against TinyXML's own LoadFile of the same
//     file (goal: at most 1.25 times it);
//   - "Node from index" over every node of a document of about 345 000 nodes (the index cache
//     dropped by a fresh load before each pass, so each pass builds it once), against loading
//     that document plus one "Start Parsing" walk; and the same loop over 20 000 nodes through
//     the uncached walk (what every call cost before the cache), to show the square growth;
//   - the memory a loaded document holds in the object, its index cache built, against TinyXML's
//     own document parsed from the same text (counted by this program's operator new).
#include "tests/support/fake_host.h"
#include "tests/support/test_support.h"

#include "xml_object/xml_deep_parse.h"
#include "xml_object/xml_tree_queries.h"
#include "xml_object/xml_tree_release.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tinyxml.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <new>
#include <string>

// Every allocation of the program is counted by the bytes the C library really holds for it.
namespace {
std::atomic<long long> heldBytes{0};
}  // namespace

void* operator new(size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  heldBytes += static_cast<long long>(malloc_usable_size(block));
  return block;
}
void operator delete(void* block) noexcept {
  if (!block) return;
  heldBytes -= static_cast<long long>(malloc_usable_size(block));
  std::free(block);
}
void operator delete(void* block, size_t) noexcept {
  operator delete(block);
}

namespace {

using QuilletTest::FakeHost;

FakeHost& Host() {
  static FakeHost* host = new FakeHost(" ");
  return *host;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::string WriteTemporary(const std::string& name, const std::string& bytes) {
  const std::string path = "/tmp/quillet_bench_" + std::to_string(getpid()) + "_" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return {};
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return path;
}

// About 1 MB under one root: chains as deep as the limit allows (the root is level 1), or the
// same elements side by side. Both texts have the same bytes and elements ("<d></d>", 7 bytes
// each).
const size_t kChainLength = Quillet::kMaxElementNesting - 1;
const size_t kChains = (size_t{1} << 20) / (7 * kChainLength);

const std::string& DeepestAllowedPath() {
  static const std::string path = WriteTemporary(
      "deep.xml", "<r>" + Repeat(Repeat("<d>", kChainLength) + Repeat("</d>", kChainLength), kChains) + "</r>");
  return path;
}

const std::string& FlatPath() {
  static const std::string path =
      WriteTemporary("flat.xml", "<r>" + Repeat("<d></d>", kChainLength * kChains) + "</r>");
  return path;
}

void LoadFileBenchmark(benchmark::State& state, const std::string& path) {
  Extension& x = Host().object();
  const std::u16string name = QuilletTest::U16(path);
  for (auto _ : state) {
    x.LoadFile(name.c_str());
    benchmark::DoNotOptimize(x.currentNode);
  }
  if (!x.LoadSuccessful()) state.SkipWithError("the document did not load");
  state.counters["elements"] = x.GetTotalNodes();
  state.counters["depth_limit"] = static_cast<double>(Quillet::kMaxElementNesting);
}

void BM_LoadFile_DeepestAllowed(benchmark::State& state) {
  LoadFileBenchmark(state, DeepestAllowedPath());
}
BENCHMARK(BM_LoadFile_DeepestAllowed)->Unit(benchmark::kMillisecond);

void BM_LoadFile_FlatSameSize(benchmark::State& state) {
  LoadFileBenchmark(state, FlatPath());
}
BENCHMARK(BM_LoadFile_FlatSameSize)->Unit(benchmark::kMillisecond);

// The measurement behind the limit: chains of the given nesting depth (the root included) in
// about 1 MB, against the flat reference above and against TinyXML's own load of the same file
// below (its parser's time grows with the depth too). Chains deeper than the limit are refused,
// so the rows stop at the limit.
std::string ChainsOfDepthPath(size_t depth) {
  const size_t length = depth - 1;
  const size_t chains = kChainLength * kChains / length;
  return WriteTemporary("chains" + std::to_string(depth) + ".xml",
                        "<r>" + Repeat(Repeat("<d>", length) + Repeat("</d>", length), chains) + "</r>");
}

void BM_LoadFile_ChainsOfDepth(benchmark::State& state) {
  const std::string path = ChainsOfDepthPath(static_cast<size_t>(state.range(0)));
  LoadFileBenchmark(state, path);
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadFile_ChainsOfDepth)->DenseRange(50, 500, 50)->Unit(benchmark::kMillisecond);

// The reference: TinyXML's own TiXmlDocument::LoadFile of the same file, into a document emptied
// before each load as the object empties its own.
void BM_TinyXmlLoadFile_ChainsOfDepth(benchmark::State& state) {
  const std::string path = ChainsOfDepthPath(static_cast<size_t>(state.range(0)));
  TiXmlDocument document;
  for (auto _ : state) {
    Quillet::ReleaseTreeIteratively(&document);
    document.LoadFile(path.c_str(), TIXML_ENCODING_UNKNOWN);
    benchmark::DoNotOptimize(document.FirstChild());
  }
  if (document.Error()) state.SkipWithError("TinyXML did not load the document");
  Quillet::ReleaseTreeIteratively(&document);
  std::remove(path.c_str());
}
BENCHMARK(BM_TinyXmlLoadFile_ChainsOfDepth)->DenseRange(50, 500, 50)->Unit(benchmark::kMillisecond);

// A save-game-like document: records of an element with attributes, a comment, a named text, a
// stats element and an inventory of two items: 8 nodes each, about `nodes` in all.
std::string SaveGameText(size_t nodes) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<world version=\"3\">\n";
  for (size_t i = 0; 2 + 8 * (i + 1) <= nodes; ++i) {
    const std::string n = std::to_string(i);
    text += "  <entity id=\"" + n + "\" kind=\"npc\" x=\"" + std::to_string(i * 7 % 1000) + "\" y=\"-" + n + "\">\n";
    text += "    <!-- entity " + n + " -->\n";
    text += "    <name>Villager &amp; friend " + n + "</name>\n";
    text += "    <stats hp=\"100\" mp=\"25\" speed=\"1.5\"/>\n";
    text += "    <inventory><item ref=\"sword\" qty=\"1\"/><item ref=\"potion\" qty=\"" + n + "\"/></inventory>\n";
    text += "  </entity>\n";
  }
  return text + "</world>\n";
}

const std::string& LargeText() {
  static const std::string text = SaveGameText(345000);
  return text;
}

const std::string& LargePath() {
  static const std::string path = WriteTemporary("large.xml", LargeText());
  return path;
}

void BM_NodeFromIndex_EveryNode(benchmark::State& state) {
  Extension& x = Host().object();
  const std::u16string name = QuilletTest::U16(LargePath());
  int total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    x.LoadFile(name.c_str());  // a new tree: the cache is built again in the loop
    total = static_cast<int>(Quillet::TotalNodeCount(*x.document));
    state.ResumeTiming();
    for (int index = 0; index < total; ++index) x.NodeFromIndex(index);
    benchmark::DoNotOptimize(x.currentNode);
  }
  state.counters["nodes"] = total;
}
BENCHMARK(BM_NodeFromIndex_EveryNode)->Unit(benchmark::kMillisecond);

// Every node's number and sibling position at it, as an index loop reads them.
void BM_NodeFromIndex_EveryNodeWithIndexExpressions(benchmark::State& state) {
  Extension& x = Host().object();
  const std::u16string name = QuilletTest::U16(LargePath());
  int total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    x.LoadFile(name.c_str());
    state.ResumeTiming();
    total = x.GetTotalNodes();
    for (int index = 0; index < total; ++index) {
      x.NodeFromIndex(index);
      benchmark::DoNotOptimize(x.XmlNodeIndex() + x.XmlNodeRelIndex());
    }
  }
  state.counters["nodes"] = total;
}
BENCHMARK(BM_NodeFromIndex_EveryNodeWithIndexExpressions)->Unit(benchmark::kMillisecond);

void BM_LoadFileAndOneWalk_Reference(benchmark::State& state) {
  Extension& x = Host().object();
  const std::u16string name = QuilletTest::U16(LargePath());
  for (auto _ : state) {
    x.LoadFile(name.c_str());
    x.StartParsing();
    benchmark::DoNotOptimize(x.currentNode);
  }
  state.counters["nodes"] = x.GetTotalNodes();
}
BENCHMARK(BM_LoadFileAndOneWalk_Reference)->Unit(benchmark::kMillisecond);

// Before the cache every call walked the document order up to its node.
void BM_NodeFromIndex_UncachedWalk20000(benchmark::State& state) {
  TiXmlBase::SetCondenseWhiteSpace(true);
  TiXmlDocument document;
  const std::string text = SaveGameText(20000);
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  const int64_t total = Quillet::TotalNodeCount(document);
  for (auto _ : state)
    for (int64_t index = 0; index < total; ++index)
      benchmark::DoNotOptimize(Quillet::NodeAtDocumentIndex(document, index));
  state.counters["nodes"] = static_cast<double>(total);
  Quillet::ReleaseTreeIteratively(&document);
}
BENCHMARK(BM_NodeFromIndex_UncachedWalk20000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_NodeFromIndex_Cached20000(benchmark::State& state) {
  Extension& x = Host().object();
  const std::u16string text = QuilletTest::U16(SaveGameText(20000));
  int total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    x.Parse(text.c_str());
    total = static_cast<int>(Quillet::TotalNodeCount(*x.document));
    state.ResumeTiming();
    for (int index = 0; index < total; ++index) x.NodeFromIndex(index);
  }
  state.counters["nodes"] = total;
}
BENCHMARK(BM_NodeFromIndex_Cached20000)->Unit(benchmark::kMillisecond);

// Bytes held by a loaded document: the object's (loaded with "Load File", its index cache built
// by the index expressions) against a bare TiXmlDocument parsed from the same text.
void BM_Memory_LoadedDocumentAgainstTinyXml(benchmark::State& state) {
  Extension& x = Host().object();
  const std::u16string name = QuilletTest::U16(LargePath());
  const std::string& text = LargeText();
  long long objectBytes = 0, tinyXmlBytes = 0;
  for (auto _ : state) {
    x.Parse(u"");
    const long long beforeObject = heldBytes;
    x.LoadFile(name.c_str());
    x.RootNode();
    x.LastChild();
    x.LastChild();  // the last record: many siblings before it
    benchmark::DoNotOptimize(x.XmlNodeIndex() + x.XmlNodeRelIndex() + x.GetTotalNodes());
    x.NodeFromIndex(x.GetTotalNodes() - 1);
    objectBytes = heldBytes - beforeObject;

    const long long beforeTinyXml = heldBytes;
    auto* document = new TiXmlDocument();
    document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    tinyXmlBytes = heldBytes - beforeTinyXml;
    Quillet::ReleaseTreeIteratively(document);
    delete document;
  }
  state.counters["object_bytes"] = static_cast<double>(objectBytes);
  state.counters["tinyxml_bytes"] = static_cast<double>(tinyXmlBytes);
  state.counters["ratio"] = static_cast<double>(objectBytes) / static_cast<double>(tinyXmlBytes);
  state.counters["nodes"] = x.GetTotalNodes();
}
BENCHMARK(BM_Memory_LoadedDocumentAgainstTinyXml)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
