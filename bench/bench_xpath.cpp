// The XPath evaluator against libxml2's XPath on the same 100 000-node save document in the same
// run, each expression compiled once and evaluated per iteration by both; and a selection
// followed by a walk over its nodes against a hand-written TinyXML loop that finds the same nodes.
// Read the results as ratios: Ours/X time over Libxml2/X time (goal 1.0 or better), and
// OursSelectAndWalk and ObjectSelectAndForEach (the same through the object's "Select Nodes
// matching" and "For Each Selected Node", an event per match) over HandWrittenLoop (goal 1.5 or
// better). On a shared machine, run with --benchmark_enable_random_interleaving=true and
// repetitions, so that both sides of a ratio meet the same load.
//
// And the object's query cache on a small game-state document, as a game's conditions use it
// every frame: "Expression Is True?" with texts it has seen (a few dozen in turn) against the
// same texts compiled beforehand and evaluated at the same node (goal at most 1.1), and with
// more texts in turn than the cache holds (each compiled again) against compiling each text at
// each use without a cache.
//
// The document: <save><items> 25 000 <item id=".." price="..">name</item> </items><quests>
// 50 000 <quest state=".."/> </quests></save>: 100 003 nodes (elements and text).
#include "tests/support/fake_host.h"
#include "tests/support/test_support.h"

#include "xml_object/xml_tree_release.h"
#include "xpath/query_cache.h"
#include "xpath/xpath.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string SaveDocumentText() {
  std::string text = "<save><items>";
  for (int i = 0; i < 25000; ++i) {
    const std::string id = i == 17000 ? "sword" : "item" + std::to_string(i);
    text += "<item id=\"" + id + "\" price=\"" + std::to_string(i % 97) + "\">name" + std::to_string(i) + "</item>";
  }
  text += "</items><quests>";
  for (int i = 0; i < 50000; ++i) text += std::string("<quest state=\"") + (i % 3 == 0 ? "done" : "open") + "\"/>";
  return text + "</quests></save>";
}

struct Documents {
  TiXmlDocument ours;
  xmlDocPtr oracle = nullptr;
  Documents() {
    const std::string text = SaveDocumentText();
    ours.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    xmlInitParser();
    oracle = xmlReadMemory(text.data(), static_cast<int>(text.size()), "save.xml", "UTF-8", XML_PARSE_NONET);
  }
  ~Documents() {
    Quillet::ReleaseTreeIteratively(&ours);
    xmlFreeDoc(oracle);
  }
};

Documents& Shared() {
  static Documents documents;
  return documents;
}

const char* const kExpressions[] = {
    "//item[@id='sword']",
    "count(//quest[@state='done'])",
    "sum(//item/@price)",
    "/save/items/item[500]",
};

void Ours(benchmark::State& state) {
  Documents& documents = Shared();
  const Quillet::XPath::Query query(kExpressions[state.range(0)]);
  for (auto _ : state) {
    Quillet::XPath::Outcome outcome = query.Evaluate({&documents.ours, nullptr});
    benchmark::DoNotOptimize(outcome);
    if (outcome.status != Quillet::XPath::Status::Ok) state.SkipWithError("evaluation failed");
  }
  state.SetLabel(kExpressions[state.range(0)]);
}

void Libxml2(benchmark::State& state) {
  Documents& documents = Shared();
  xmlXPathCompExprPtr compiled = xmlXPathCompile(reinterpret_cast<const xmlChar*>(kExpressions[state.range(0)]));
  xmlXPathContextPtr context = xmlXPathNewContext(documents.oracle);
  for (auto _ : state) {
    context->node = reinterpret_cast<xmlNodePtr>(documents.oracle);
    xmlXPathObjectPtr result = xmlXPathCompiledEval(compiled, context);
    benchmark::DoNotOptimize(result);
    xmlXPathFreeObject(result);
  }
  xmlXPathFreeContext(context);
  xmlXPathFreeCompExpr(compiled);
  state.SetLabel(kExpressions[state.range(0)]);
}

BENCHMARK(Ours)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(Libxml2)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// What the walk does with each node found: reads its first attribute's value.
size_t Touch(const TiXmlNode* node) {
  const TiXmlAttribute* attribute = node->ToElement()->FirstAttribute();
  return attribute ? attribute->ValueStr().size() : 0;
}

void OursSelectAndWalk(benchmark::State& state) {
  Documents& documents = Shared();
  const Quillet::XPath::Query query("//quest[@state='done']");
  for (auto _ : state) {
    const Quillet::XPath::Outcome outcome = query.Evaluate({&documents.ours, nullptr});
    size_t sum = 0;
    for (const Quillet::XPath::NodeRef& node : outcome.value.nodes) sum += Touch(node.node);
    benchmark::DoNotOptimize(sum);
  }
}

// The same nodes by hand: every node of the document in document order, the quests whose state
// is "done".
void HandWrittenLoop(benchmark::State& state) {
  Documents& documents = Shared();
  for (auto _ : state) {
    size_t sum = 0;
    const TiXmlNode* node = documents.ours.FirstChild();
    while (node) {
      if (const TiXmlElement* element = node->ToElement()) {
        if (element->ValueStr() == "quest") {
          const char* value = element->Attribute("state");
          if (value && std::strcmp(value, "done") == 0) sum += Touch(element);
        }
      }
      if (node->FirstChild()) {
        node = node->FirstChild();
        continue;
      }
      while (node && !node->NextSibling()) node = node->Parent();
      if (node) node = node->NextSibling();
    }
    benchmark::DoNotOptimize(sum);
  }
}

// The same through the object as a game's events run it: "Select Nodes matching", then "For Each
// Selected Node", whose event for each match reads the node at the cursor.
void ObjectSelectAndForEach(benchmark::State& state) {
  static QuilletTest::FakeHost* host = new QuilletTest::FakeHost(SaveDocumentText());
  Extension& x = host->object();
  size_t sum = 0;
  host->onEvent = [&](int) { sum += Touch(x.currentNode); };
  for (auto _ : state) {
    x.SelectNodes(u"//quest[@state='done']");
    x.ForEachSelectedNode();
  }
  host->onEvent = nullptr;
  benchmark::DoNotOptimize(sum);
  if (x.GetErrorID() != 0 || sum == 0) state.SkipWithError("the walk failed");
}

BENCHMARK(OursSelectAndWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(ObjectSelectAndForEach)->Unit(benchmark::kMicrosecond);
BENCHMARK(HandWrittenLoop)->Unit(benchmark::kMicrosecond);

// A game's state: 24 items, a hero and a few flags; about 80 nodes.
std::string GameStateText() {
  std::string text = "<game><hero hp=\"30\" level=\"4\"/><items>";
  for (int i = 0; i < 24; ++i)
    text += "<item id=\"item" + std::to_string(i) + "\" price=\"" + std::to_string(i % 7) + "\">n</item>";
  return text + "</items><flags door=\"open\" boss=\"alive\"/></game>";
}

// Distinct condition texts of one shape, as a game builds them from ids.
std::vector<std::u16string> ConditionTexts(size_t count) {
  std::vector<std::u16string> texts;
  for (size_t i = 0; i < count; ++i)
    texts.push_back(QuilletTest::U16("/game/items/item[@id='item" + std::to_string(i % 24) + "']/@price > " +
                                     std::to_string(i / 24)));
  return texts;
}

QuilletTest::FakeHost& GameHost() {
  static QuilletTest::FakeHost* host = new QuilletTest::FakeHost(GameStateText());
  return *host;
}

const size_t kTextsInTurn = 32;
const size_t kMoreTextsThanKept = 2 * Quillet::XPath::QueryCache::kMostQueries;

void ConditionThroughObject(benchmark::State& state, size_t count) {
  Extension& x = GameHost().object();
  const std::vector<std::u16string> texts = ConditionTexts(count);
  size_t next = 0, trueCount = 0;
  for (auto _ : state) {
    trueCount += x.ExpressionIsTrue(texts[next].c_str());
    if (++next == count) next = 0;
  }
  benchmark::DoNotOptimize(trueCount);
  if (x.GetErrorID() != 0) state.SkipWithError("a condition failed");
}

void BM_SameTextsAgain_Object(benchmark::State& state) {
  ConditionThroughObject(state, kTextsInTurn);
}
BENCHMARK(BM_SameTextsAgain_Object);

// The reference: the same texts compiled beforehand, evaluated at the object's cursor.
void BM_SameTextsAgain_CompiledQueries(benchmark::State& state) {
  Extension& x = GameHost().object();
  std::vector<Quillet::XPath::Query> queries;
  for (const std::u16string& text : ConditionTexts(kTextsInTurn)) queries.emplace_back(QuilletTest::U8(text));
  TiXmlNode* context = x.currentNode ? x.currentNode : x.document;
  size_t next = 0, trueCount = 0;
  for (auto _ : state) {
    trueCount += Quillet::XPath::ToBoolean(queries[next].Evaluate({context, nullptr}).value);
    if (++next == queries.size()) next = 0;
  }
  benchmark::DoNotOptimize(trueCount);
}
BENCHMARK(BM_SameTextsAgain_CompiledQueries);

void BM_MoreTextsThanKept_Object(benchmark::State& state) {
  ConditionThroughObject(state, kMoreTextsThanKept);
}
BENCHMARK(BM_MoreTextsThanKept_Object);

// The reference: each text compiled at each use, without a cache.
void BM_MoreTextsThanKept_CompiledAtEachUse(benchmark::State& state) {
  Extension& x = GameHost().object();
  std::vector<std::string> texts;
  for (const std::u16string& text : ConditionTexts(kMoreTextsThanKept)) texts.push_back(QuilletTest::U8(text));
  TiXmlNode* context = x.currentNode ? x.currentNode : x.document;
  size_t next = 0, trueCount = 0;
  for (auto _ : state) {
    trueCount += Quillet::XPath::ToBoolean(Quillet::XPath::Evaluate(texts[next], {context, nullptr}).value);
    if (++next == texts.size()) next = 0;
  }
  benchmark::DoNotOptimize(trueCount);
}
BENCHMARK(BM_MoreTextsThanKept_CompiledAtEachUse);

}  // namespace
