// JSON trees read by the framework's own reader, for tests, benchmarks and fuzz targets.
#pragma once

#include "core/json_reader.h"

#include <memory>
#include <string>

namespace QuilletTest {

struct JsonTreeRelease {
  void operator()(const Kestrune::Json::Value* root) const { Kestrune::Json::Release(root); }
};
// A parsed tree, released as a whole when it goes.
using JsonTree = std::unique_ptr<const Kestrune::Json::Value, JsonTreeRelease>;

struct ParsedJson {
  JsonTree root;      // null on failure
  std::string error;  // the reader's message on failure; empty on success
};

// Parses `text` with `settings` (null: the defaults) from a heap copy of exactly its length, so
// that AddressSanitizer catches any read past it. The error buffer is prefilled, so a message
// that is not written out whole shows.
ParsedJson ParseJson(const std::string& text, const Kestrune::Json::Settings* settings = nullptr);

// The tree of a text known to be valid (fixtures); null after writing the reader's message and
// the text to standard error.
JsonTree ParseJsonTree(const std::string& text);

}  // namespace QuilletTest
