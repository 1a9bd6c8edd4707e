// Test helpers around the framework's JSON reader (see json_tree.h).
#include "support/json_tree.h"

#include <cstdio>
#include <cstring>

namespace QuilletTest {

ParsedJson ParseJson(const std::string& text, const Kestrune::Json::Settings* settings) {
  // An exact-size copy with no terminator, so reading past the text goes outside the allocation.
  // Empty text gets one byte but a length of 0.
  std::unique_ptr<char[]> exact(new char[text.empty() ? 1 : text.size()]);
  if (!text.empty()) std::memcpy(exact.get(), text.data(), text.size());
  char error[256];
  // The '?' fill plus a terminator leaves a readable string even if the parser writes no message.
  std::memset(error, '?', sizeof error);
  error[sizeof error - 1] = '\0';
  const Kestrune::Json::Value* root = Kestrune::Json::Parse(settings, exact.get(), text.size(), error, sizeof error);
  ParsedJson result{JsonTree(root), std::string()};
  if (!root) result.error = error;
  return result;
}

JsonTree ParseJsonTree(const std::string& text) {
  ParsedJson parsed = ParseJson(text);
  // The refused fixture is printed, and the empty tree is still returned.
  if (!parsed.root) std::fprintf(stderr, "JSON fixture refused: %s\n%s\n", parsed.error.c_str(), text.c_str());
  return std::move(parsed.root);
}

}  // namespace QuilletTest
