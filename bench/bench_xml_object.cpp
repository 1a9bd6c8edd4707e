// Benchmarks of the XML object, each beside a reference measured in the same run:
//   - "Parse" (host text in, document emptied, nesting measured, parsed) against a bare
//     TiXmlDocument::Parse of the same text into an emptied document; and both with white
//     space kept, where the object also puts back the line breaks and indentation between the
//     elements (text nodes TinyXML drops);
//   - "GetDocText(" (compact form, then UTF-16 for the host), and its printing part alone,
//     against TinyXML's own stream printing of the same document (operator<< into a string
//     stream);
//   - "Start Parsing" over a document of 100 000 nodes with one event per node and attribute
//     (the event reads the value of the node under the cursor), against TinyXML's own traversal
//     of the same tree (Accept with a visitor that reads each node's value or attribute's name);
//   - "GetTotalNodes(" and "XmlNodeIndex(" on deep and wide trees of growing size, whose fitted
//     complexity shows linear scaling.
// The object is created through the library's entry points by the header-only test host.
#include "tests/support/fake_host.h"
#include "tests/support/test_support.h"

#include "xml_object/xml_tree_release.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <sstream>
#include <string>

namespace {

using QuilletTest::FakeHost;

// A save-game-like document of about 1 MB: nested records with attributes, text, comments.
std::string MakeDocument(size_t targetBytes) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<world version=\"3\">\n";
  for (int i = 0; text.size() < targetBytes; ++i) {
    const std::string n = std::to_string(i);
    text += "  <entity id=\"" + n + "\" kind=\"npc\" x=\"" + std::to_string(i * 7 % 1000) + "\" y=\"-" + n + "\">\n";
    text += "    <!-- entity " + n + " -->\n";
    text += "    <name>Villager &amp; friend " + n + "</name>\n";
    text += "    <stats hp=\"100\" mp=\"25\" speed=\"1.5\"/>\n";
    text += "    <inventory><item ref=\"sword\" qty=\"1\"/><item ref=\"potion\" qty=\"" + n + "\"/></inventory>\n";
    text += "  </entity>\n";
  }
  text += "</world>\n";
  return text;
}

const std::string& DocumentText() {
  static const std::string text = MakeDocument(size_t{1} << 20);
  return text;
}

FakeHost& Host() {
  static FakeHost* host = new FakeHost(" ");
  return *host;
}

// The object's Parse of the document, white space condensed or kept. The kept parse reports its
// node count (the texts it put back included) and leaves the object condensed and small.
void ParseWithObject(benchmark::State& state, bool keep) {
  Extension& x = Host().object();
  const std::u16string text = QuilletTest::U16(DocumentText());
  x.SetKeepWhitespace(keep ? 1 : 0);
  for (auto _ : state) {
    x.Parse(text.c_str());
    benchmark::DoNotOptimize(x.currentNode);
  }
  if (keep) {
    state.counters["nodes"] = x.GetTotalNodes();
    x.SetKeepWhitespace(0);
    x.Parse(u"<r/>");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DocumentText().size()));
}

// TinyXML's own parse of the same bytes with its process-wide switch set the same way.
void ParseWithTinyXml(benchmark::State& state, bool keep) {
  TiXmlBase::SetCondenseWhiteSpace(!keep);
  TiXmlDocument document;
  const std::string& text = DocumentText();
  for (auto _ : state) {
    Quillet::ReleaseTreeIteratively(&document);
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    benchmark::DoNotOptimize(document.FirstChild());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  Quillet::ReleaseTreeIteratively(&document);
  TiXmlBase::SetCondenseWhiteSpace(true);
}

void BM_Parse_Object(benchmark::State& state) {
  ParseWithObject(state, false);
}
BENCHMARK(BM_Parse_Object)->Unit(benchmark::kMillisecond);

void BM_Parse_BareTinyXml(benchmark::State& state) {
  ParseWithTinyXml(state, false);
}
BENCHMARK(BM_Parse_BareTinyXml)->Unit(benchmark::kMillisecond);

void BM_Parse_ObjectKeepingWhiteSpace(benchmark::State& state) {
  ParseWithObject(state, true);
}
BENCHMARK(BM_Parse_ObjectKeepingWhiteSpace)->Unit(benchmark::kMillisecond);

void BM_Parse_BareTinyXmlKeepingWhiteSpace(benchmark::State& state) {
  ParseWithTinyXml(state, true);
}
BENCHMARK(BM_Parse_BareTinyXmlKeepingWhiteSpace)->Unit(benchmark::kMillisecond);

void BM_GetDocText_Object(benchmark::State& state) {
  Extension& x = Host().object();
  x.Parse(QuilletTest::U16(DocumentText()).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(x.GetDocText());
}
BENCHMARK(BM_GetDocText_Object)->Unit(benchmark::kMillisecond);

// The printing part of "GetDocText(" alone: the compact form into the object's 8-bit buffer,
// without the conversion to UTF-16 and the copy into host memory that follow it.
void BM_GetDocText_PrintingOnly(benchmark::State& state) {
  Extension& x = Host().object();
  x.Parse(QuilletTest::U16(DocumentText()).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(x.DocumentText().size());
}
BENCHMARK(BM_GetDocText_PrintingOnly)->Unit(benchmark::kMillisecond);

void BM_GetDocText_TinyXmlStream(benchmark::State& state) {
  TiXmlDocument document;
  document.Parse(DocumentText().c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  for (auto _ : state) {
    std::ostringstream out;
    out << document;
    benchmark::DoNotOptimize(out.str());
  }
  Quillet::ReleaseTreeIteratively(&document);
}
BENCHMARK(BM_GetDocText_TinyXmlStream)->Unit(benchmark::kMillisecond);

// 100 000 nodes: the root and 33 333 records of an element with an attribute, a child element
// and a text.
std::u16string WalkDocument() {
  std::string text = "<r>";
  for (int i = 0; i < 33333; ++i) text += "<e a=\"1\"><c/>t</e>";
  text += "</r>";
  return QuilletTest::U16(text);
}

// The walk and its reference go over one and the same tree: the document of an object of its
// own, parsed once per process by the object. A walk of 100 000 nodes is bound by where they lie
// in memory, and two trees parsed apart lie differently from process to process (separate runs
// of the same pair varied by a factor of three, on both sides); over one tree the layout is the
// same for both sides, whatever it is.
FakeHost& WalkHost() {
  static FakeHost* host = [] {
    auto* created = new FakeHost(" ");
    created->object().Parse(WalkDocument().c_str());
    return created;
  }();
  return *host;
}

// Each side does the same per event: it reads the value of one node (ours: of the node the
// cursor stands on, as an event that reads "XmlNodeValue(" starts; TinyXML's visitor: of the
// node it is given, or the name of the attribute). Converting that value for the host is the
// text expression's cost, measured against a direct call in the dispatch benchmark.
void BM_StartParsing_Object(benchmark::State& state) {
  FakeHost& host = WalkHost();
  Extension& x = host.object();
  int64_t events = 0;
  host.onEvent = [&](int) {
    benchmark::DoNotOptimize(x.currentNode->Value());
    ++events;
  };
  for (auto _ : state) x.StartParsing();
  host.onEvent = nullptr;
  state.counters["nodes"] = x.GetTotalNodes();
  state.counters["events_per_walk"] = static_cast<double>(events) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartParsing_Object)->Unit(benchmark::kMillisecond);

class CountingVisitor : public TiXmlVisitor {
 public:
  int64_t events = 0;
  bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* first) override {
    ++events;
    benchmark::DoNotOptimize(element.Value());
    for (const TiXmlAttribute* a = first; a; a = a->Next()) {
      ++events;
      benchmark::DoNotOptimize(a->Name());
    }
    return true;
  }
  bool Visit(const TiXmlText& text) override {
    ++events;
    benchmark::DoNotOptimize(text.Value());
    return true;
  }
};

void BM_StartParsing_TinyXmlAccept(benchmark::State& state) {
  Extension& x = WalkHost().object();
  CountingVisitor visitor;
  for (auto _ : state) x.document->Accept(&visitor);
  state.counters["events_per_walk"] = static_cast<double>(visitor.events) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartParsing_TinyXmlAccept)->Unit(benchmark::kMillisecond);

// Deep: a chain built with "Add Element"; wide: that many children of one element. The cursor
// ends on the last node, whose index walks every node before it.
void BuildTree(Extension& x, int64_t nodes, bool deep) {
  x.Parse(u"<r/>");
  for (int64_t i = 0; i < nodes; ++i) {
    x.AddElement(u"n");
    if (!deep) x.ParentNode();
  }
  if (!deep) x.LastChild();
}

void BM_GetTotalNodes(benchmark::State& state, bool deep) {
  Extension& x = Host().object();
  BuildTree(x, state.range(0), deep);
  for (auto _ : state) benchmark::DoNotOptimize(x.GetTotalNodes());
  state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_GetTotalNodes, deep, true)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_GetTotalNodes, wide, false)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 18)
    ->Complexity(benchmark::oN);

void BM_XmlNodeIndex(benchmark::State& state, bool deep) {
  Extension& x = Host().object();
  BuildTree(x, state.range(0), deep);
  int index = 0;
  for (auto _ : state) benchmark::DoNotOptimize(index = x.XmlNodeIndex());
  if (index != state.range(0)) state.SkipWithError("wrong index");
  state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_XmlNodeIndex, deep, true)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_XmlNodeIndex, wide, false)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

// The reference for both: a bare loop over the same tree's links, counting nodes.
void BM_BareLinkWalk(benchmark::State& state, bool deep) {
  Extension& x = Host().object();
  BuildTree(x, state.range(0), deep);
  for (auto _ : state) {
    int64_t count = 0;
    const TiXmlNode* node = x.document->FirstChild();
    while (node) {
      ++count;
      if (node->FirstChild()) {
        node = node->FirstChild();
        continue;
      }
      while (node && !node->NextSibling()) node = node->Parent() == x.document ? nullptr : node->Parent();
      if (node) node = node->NextSibling();
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_BareLinkWalk, deep, true)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_BareLinkWalk, wide, false)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

}  // namespace
