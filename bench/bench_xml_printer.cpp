// Printing speed of the object's two forms against TinyXML's own printers on the same document in
// the same run: NodeText (compact) next to the library's stream printing (operator<< into an
// ostringstream, and TiXmlPrinter in stream mode), FormattedText next to TiXmlPrinter with its
// default four-space indent. The document (about 1 MB compact) is generated: elements nested a few
// levels deep, attributes, text that needs escaping, comments. Every benchmark reports the same
// byte count (the compact size), so the bytes-per-second figures read directly as ratios.
#include "xml_object/xml_printer.h"
#include "xml_object/xml_tree_release.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::unique_ptr<TiXmlDocument> GeneratedDocument() {
  auto document = std::make_unique<TiXmlDocument>();
  document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlElement* root = new TiXmlElement("inventory");
  document->LinkEndChild(root);
  for (int group = 0; group < 170; ++group) {
    TiXmlElement* section = new TiXmlElement("section");
    section->SetAttribute("name", ("Section " + std::to_string(group) + " & \"friends\"").c_str());
    root->LinkEndChild(section);
    section->LinkEndChild(new TiXmlComment(" generated section "));
    for (int item = 0; item < 20; ++item) {
      TiXmlElement* record = new TiXmlElement("item");
      record->SetAttribute("id", group * 100 + item);
      record->SetAttribute("label", "Sword <of> 'light' \xC3\xA9p\xC3\xA9\x65");
      record->SetAttribute("weight", "12.5");
      section->LinkEndChild(record);
      TiXmlElement* description = new TiXmlElement("description");
      description->LinkEndChild(
          new TiXmlText("A blade forged in the fires of the north; deals 2 < x < 5 damage & more.\n"
                        "Second line of plain text that needs no escaping at all, as most text does."));
      record->LinkEndChild(description);
      TiXmlElement* stats = new TiXmlElement("stats");
      stats->SetAttribute("str", item);
      stats->SetAttribute("dex", group);
      record->LinkEndChild(stats);
    }
  }
  return document;
}

struct Fixture {
  Fixture() {
    // Every printer runs once before measuring: the first megabyte-sized allocations of a
    // process are served fresh from the system, and whichever benchmark ran first would pay
    // for that alone.
    std::ostringstream stream;
    stream << *document;
    TiXmlPrinter printer;
    document->Accept(&printer);
    benchmark::DoNotOptimize(Quillet::FormattedText(*document).size() + stream.str().size() + printer.Size());
  }
  ~Fixture() { Quillet::ReleaseTreeIteratively(document.get()); }

  std::unique_ptr<TiXmlDocument> document = GeneratedDocument();
  std::int64_t compactBytes = static_cast<std::int64_t>(Quillet::NodeText(document.get()).size());
};

const Fixture& TheFixture() {
  static const Fixture fixture;
  return fixture;
}

void NodeTextQuillet(benchmark::State& state) {
  const Fixture& fixture = TheFixture();
  for (auto _ : state) {
    std::string text = Quillet::NodeText(fixture.document.get());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * fixture.compactBytes);
  state.counters["compact_bytes"] = static_cast<double>(fixture.compactBytes);
}
BENCHMARK(NodeTextQuillet);

void StreamOperatorTinyXml(benchmark::State& state) {
  const Fixture& fixture = TheFixture();
  for (auto _ : state) {
    std::ostringstream stream;
    stream << *fixture.document;
    std::string text = stream.str();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * fixture.compactBytes);
}
BENCHMARK(StreamOperatorTinyXml);

void StreamPrinterTinyXml(benchmark::State& state) {
  const Fixture& fixture = TheFixture();
  for (auto _ : state) {
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    fixture.document->Accept(&printer);
    benchmark::DoNotOptimize(printer.CStr());
  }
  state.SetBytesProcessed(state.iterations() * fixture.compactBytes);
}
BENCHMARK(StreamPrinterTinyXml);

void FormattedTextQuillet(benchmark::State& state) {
  const Fixture& fixture = TheFixture();
  for (auto _ : state) {
    std::string text = Quillet::FormattedText(*fixture.document);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * fixture.compactBytes);
}
BENCHMARK(FormattedTextQuillet);

void IndentedPrinterTinyXml(benchmark::State& state) {
  const Fixture& fixture = TheFixture();
  for (auto _ : state) {
    TiXmlPrinter printer;  // four-space indent and "\n", as the library's Print
    fixture.document->Accept(&printer);
    benchmark::DoNotOptimize(printer.CStr());
  }
  state.SetBytesProcessed(state.iterations() * fixture.compactBytes);
}
BENCHMARK(IndentedPrinterTinyXml);

}  // namespace
