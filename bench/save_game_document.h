// The save-game-like document the file benchmarks write and read: items with attributes, text
// and an escaped ampersand, repeated until the compact text reaches at least 1 MB.
#pragma once

#include <cstddef>
#include <string>

namespace QuilletBench {

inline const std::string& SaveGameDocument() {
  static const std::string text = [] {
    constexpr std::size_t kDocumentBytes = 1 << 20;
    std::string xml = "<save version=\"3\">";
    for (int i = 0; xml.size() < kDocumentBytes; ++i) {
      const std::string n = std::to_string(i);
      xml += "<item id=\"" + n + "\" name=\"Item number " + n + "\" qty=\"" + std::to_string(i % 97) +
             "\">Some descriptive text for item " + n + " &amp; more</item>";
    }
    return xml + "</save>";
  }();
  return text;
}

}  // namespace QuilletBench
