/*
 * Rewrites a text in place so that each CR LF pair and each lone CR becomes one LF.
 */
#include "xml_object/xml_line_ends.h"

namespace Quillet {

void NormaliseLineEnds(std::string& text) {
  size_t out = 0;
  for (size_t in = 0; in < text.size(); ++in) {
    if (text[in] == '\r') {
      text[out++] = '\n';
      // A CR followed by an LF consumes both bytes, so "a\r\nb" becomes "a\nb", while "a\rb" also
      // becomes "a\nb".
      if (in + 1 < text.size() && text[in + 1] == '\n') ++in;
    } else {
      text[out++] = text[in];
    }
  }
  text.resize(out);
}

}  // namespace Quillet
