// Fuzz target: the fuzzer's bytes choose a document and an expression from the grammar of
// tests/support/xpath_oracle.h; the evaluator must agree with libxml2's XPath. Then the bytes
// themselves, as an expression, must evaluate without a fault over that document (any answer or
// a status is fine).
#include "support/xpath_oracle.h"

#include <cstdio>
#include <cstdlib>

namespace {
void Silent(void*, const char*, ...) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialised = [] {
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, Silent);
    return true;
  }();
  (void)initialised;
  QuilletTest::Choices choices(std::vector<uint8_t>(data, data + size));
  QuilletTest::Disagreement found;
  if (!QuilletTest::CompareWithOracle(choices, found)) {
    std::fprintf(stderr, "document:   %s\nexpression: %s\nours:       %s\nlibxml2:    %s\n%s\n", found.document.c_str(),
                 found.expression.c_str(), found.ours.c_str(), found.oracle.c_str(), found.problem.c_str());
    std::abort();
  }
  TiXmlDocument document;
  document.Parse(found.document.c_str(), nullptr, TIXML_ENCODING_UTF8);
  Quillet::XPath::Limits limits;
  limits.maxVisits = 1'000'000;
  Quillet::XPath::Evaluate(std::string(reinterpret_cast<const char*>(data), size), {&document, nullptr}, limits);
  return 0;
}
