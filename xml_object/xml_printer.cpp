// Compact and formatted printing of a TinyXML tree, and the escaping they share (see
// xml_printer.h). Both walks are loops over the tree's links: down to the first child, across to
// the next sibling, up to the parent, never past the node the walk started from.
//
// Speed: the output is estimated first so that the string grows once at most (growing a large
// string step by step costs far more than the printing), then written through a cursor into the
// string's own bytes rather than by many small appends. Escaping scans for the bytes it replaces
// sixteen at a time where SSE2 is there (eight at a time elsewhere) and copies the plain runs
// between them in one go; short names go in as two overlapping fixed-size copies.
#include "xml_object/xml_printer.h"

#include "core/short_copy.h"

#include <tinyxml.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Quillet {

namespace {

// Writes into the bytes of a std::string past its current size. When the writer goes out of
// scope the string is cut to what was written if Commit() was called, else (an allocation
// failed midway) back to what it held before.
class Writer {
 public:
  Writer(std::string& out, std::size_t expected)
      : out_(out), data_(&out[0]), start_(out.size()), used_(start_), size_(start_) {
    if (expected > 0) Grow(expected);
  }
  ~Writer() { out_.resize(committed_ ? used_ : start_); }
  void Commit() { committed_ = true; }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Room(std::size_t count) {
    if (count > size_ - used_) Grow(count);
  }
  void Put(char c) {
    Room(1);
    data_[used_++] = c;
  }
  void Put(const char* bytes, std::size_t count) {
    Room(count);
    Kestrune::CopyShort(data_ + used_, bytes, count);
    used_ += count;
  }
  void Put(const std::string& text) { Put(text.data(), text.size()); }
  template <std::size_t N>
  void PutLiteral(const char (&literal)[N]) {
    Put(literal, N - 1);
  }
  void PutRepeated(char c, std::size_t count) {
    Room(count);
    std::memset(data_ + used_, c, count);
    used_ += count;
  }
  // Where the next byte goes; Room(n) first makes n bytes there writable. Bytes written there
  // count as output once Advance takes them.
  char* Cursor() { return data_ + used_; }
  void Advance(std::size_t count) { used_ += count; }
  // The byte at `position`, already written, replaced.
  void Patch(std::size_t position, char c) { data_[position] = c; }
  std::size_t Used() const { return used_; }

 private:
  // Room for `count` more bytes and as many again as this writer has written so far: the
  // bytes made ready (and zero-filled by resize) stay in proportion to this writer's output,
  // however long the string was before.
  void Grow(std::size_t count) {
    out_.resize(used_ + count + (used_ - start_) + 64);
    data_ = &out_[0];
    size_ = out_.size();
  }

  std::string& out_;
  char* data_;
  std::size_t start_;  // the string's size before this writer
  std::size_t used_;   // bytes of the string that hold output
  std::size_t size_;   // bytes of the string ready to be written
  bool committed_ = false;
};

// 1 for the bytes that the escaping replaces (and the terminating zero), 0 for bytes copied as is.
constexpr std::array<unsigned char, 256> kNeedsEscape = [] {
  std::array<unsigned char, 256> table{};
  for (int byte = 0; byte < 0x20; ++byte) table[static_cast<std::size_t>(byte)] = 1;
  for (unsigned char byte : {'&', '<', '>', '"', '\''}) table[byte] = 1;
  return table;
}();

// The plain bytes from `p` up to the first byte that needs escaping (or `end`) copied to the
// writer; answers where the copy stopped.
//
// With SSE2, sixteen bytes at a time: each chunk is stored to the output before it is tested,
// and the output then advances past its plain bytes only, so a run is copied by the same load
// that scans it and the bytes past the first one to escape are overwritten later. No load
// reaches past `end`: the last 1 to 15 bytes are loaded as two overlapping halves. Without
// SSE2, eight bytes at a time through a word test, then one at a time.
#if defined(__SSE2__)
// Bit i set when byte i of `chunk` needs escaping: below 0x20 (the zero byte included), or one
// of & ' (0x26 0x27, which OR 0x01 turns into 0x27), < > (0x3C 0x3E, which OR 0x02 turns into
// 0x3E; no other byte becomes 0x27 or 0x3E that way), or ".
unsigned EscapeMask(__m128i chunk) {
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(chunk, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
  const __m128i ampersandOrApostrophe = _mm_cmpeq_epi8(_mm_or_si128(chunk, _mm_set1_epi8(0x01)), _mm_set1_epi8(0x27));
  const __m128i angleBracket = _mm_cmpeq_epi8(_mm_or_si128(chunk, _mm_set1_epi8(0x02)), _mm_set1_epi8(0x3E));
  const __m128i doubleQuote = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('"'));
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_or_si128(control, ampersandOrApostrophe), _mm_or_si128(angleBracket, doubleQuote))));
}

// The first byte of the `count` bytes at `p` (1 to 15) that needs escaping, or `count`, with
// the plain ones copied to the writer. The bytes are loaded as two overlapping halves of 8 (or
// 4) bytes, the first half from `p` and the second ending at the last byte, so no load reaches
// past the text; both halves are stored where they came from, their overlap twice.
std::size_t CopyPlainTail(Writer& out, const unsigned char* p, std::size_t count) {
  out.Room(16);
  char* const cursor = out.Cursor();
  std::size_t plain = 0;
  if (count >= 8) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + count - 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cursor), low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cursor + count - 8), high);
    const unsigned mask = EscapeMask(_mm_unpacklo_epi64(low, high));
    plain = (mask & 0xFF) ? __builtin_ctz(mask) : (mask ? count - 8 + __builtin_ctz(mask >> 8) : count);
  } else if (count >= 4) {
    std::uint32_t lowWord;
    std::uint32_t highWord;
    std::memcpy(&lowWord, p, 4);
    std::memcpy(&highWord, p + count - 4, 4);
    std::memcpy(cursor, &lowWord, 4);
    std::memcpy(cursor + count - 4, &highWord, 4);
    const __m128i halves = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(lowWord)),
                                              _mm_cvtsi32_si128(static_cast<int>(highWord)));
    const unsigned mask = EscapeMask(halves) & 0xFF;
    plain = (mask & 0x0F) ? __builtin_ctz(mask) : (mask ? count - 4 + __builtin_ctz(mask >> 4) : count);
  } else {
    while (plain != count && !kNeedsEscape[p[plain]]) {
      cursor[plain] = static_cast<char>(p[plain]);
      ++plain;
    }
  }
  out.Advance(plain);
  return plain;
}

const unsigned char* CopyPlainRun(Writer& out, const unsigned char* p, const unsigned char* end) {
  constexpr std::size_t kChunk = sizeof(__m128i);
  for (; static_cast<std::size_t>(end - p) >= kChunk; p += kChunk) {
    out.Room(kChunk);
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.Cursor()), chunk);
    if (const unsigned mask = EscapeMask(chunk)) {
      const auto plain = static_cast<std::size_t>(__builtin_ctz(mask));
      out.Advance(plain);
      return p + plain;
    }
    out.Advance(kChunk);
  }
  return p == end ? p : p + CopyPlainTail(out, p, static_cast<std::size_t>(end - p));
}
#else
// True when one of the eight bytes of `word` needs escaping (or is the terminating zero). Each
// test is exact as an "any byte" test: (v - 0x01..) & ~v & 0x80.. is non-zero exactly when some
// byte of v is zero, and (x - 0x20..) & ~x & 0x80.. exactly when some byte is below 0x20. OR
// 0x01 folds & and ' onto 0x27, OR 0x02 folds < and > onto 0x3E (as in the SSE2 mask).
bool HasByteToEscape(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  auto hasZeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; };
  return (((word - kOnes * 0x20) & ~word & kHighBits) | hasZeroByte((word | kOnes) ^ (kOnes * 0x27)) |
          hasZeroByte((word | (kOnes * 0x02)) ^ (kOnes * 0x3E)) | hasZeroByte(word ^ (kOnes * '"'))) != 0;
}

// Plain bytes eight at a time up to the word that holds a byte to escape, then one at a time.
const unsigned char* CopyPlainRun(Writer& out, const unsigned char* p, const unsigned char* end) {
  const unsigned char* const run = p;
  for (std::uint64_t word; end - p >= 8; p += 8) {
    std::memcpy(&word, p, sizeof word);
    if (HasByteToEscape(word)) break;
  }
  while (p != end && !kNeedsEscape[*p]) ++p;
  if (p != run) out.Put(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
  return p;
}
#endif

// What the escaping does with the line feeds and tabs of a text.
enum class Layout {
  AsReferences,  // "&#x0A;" and "&#x09;", like every other control byte
  AsWritten,     // raw: the text's own line breaks and indentation, kept white space
};

// Escapes the `length` bytes at `text` (up to a zero byte among them) into the writer; answers
// whether they held a double quote.
bool Escape(Writer& out, const char* text, std::size_t length, Layout layout = Layout::AsReferences) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  bool sawDoubleQuote = false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + length;
  for (;;) {
    p = CopyPlainRun(out, p, end);
    if (p == end) return sawDoubleQuote;
    switch (*p) {
      case 0:
        return sawDoubleQuote;
      case '&':
        if (end - p >= 3 && p[1] == '#' && p[2] == 'x') {
          // A hexadecimal character reference the game wrote itself passes through.
          const unsigned char* reference = p;
          p += 3;
          while (p != end && !kNeedsEscape[*p] && *p != ';') ++p;
          if (p != end && *p == ';') ++p;
          out.Put(reinterpret_cast<const char*>(reference), static_cast<std::size_t>(p - reference));
        } else {
          out.PutLiteral("&amp;");
          ++p;
        }
        break;
      case '<':
        out.PutLiteral("&lt;");
        ++p;
        break;
      case '>':
        out.PutLiteral("&gt;");
        ++p;
        break;
      case '"':
        out.PutLiteral("&quot;");
        sawDoubleQuote = true;
        ++p;
        break;
      case '\'':
        out.PutLiteral("&apos;");
        ++p;
        break;
      default: {  // 0x01 to 0x1F
        if (layout == Layout::AsWritten && (*p == '\n' || *p == '\t')) {
          out.Put(static_cast<char>(*p++));
          break;
        }
        const char reference[6] = {'&', '#', 'x', kHexDigits[*p >> 4], kHexDigits[*p & 0x0F], ';'};
        out.Put(reference, sizeof reference);
        ++p;
        break;
      }
    }
  }
}

// " name="value"", or with single quotes when the value holds a double quote. The value is
// escaped first behind a placeholder quote, which is then set: an escaped value never holds a
// raw quote, so the choice can wait until the value has been seen.
void PutAttribute(Writer& out, const TiXmlAttribute& attribute) {
  out.Put(' ');
  Escape(out, attribute.Name(), attribute.NameTStr().size());
  out.PutLiteral("=\"");
  const std::size_t openingQuote = out.Used() - 1;
  const char quote = Escape(out, attribute.Value(), attribute.ValueStr().size()) ? '\'' : '"';
  out.Patch(openingQuote, quote);
  out.Put(quote);
}

// "<name" and the attributes.
void PutElementStart(Writer& out, const TiXmlElement& element) {
  out.Put('<');
  out.Put(element.ValueTStr());
  for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
    PutAttribute(out, *attribute);
  }
}

void PutElementEnd(Writer& out, const TiXmlNode& element) {
  out.PutLiteral("</");
  out.Put(element.ValueTStr());
  out.Put('>');
}

// '<?xml name="value" ... ?>' for each non-empty value; escaped in the compact form only.
void PutDeclaration(Writer& out, const TiXmlDeclaration& declaration, bool escapeValues) {
  out.PutLiteral("<?xml ");
  const char* const names[] = {"version", "encoding", "standalone"};
  const char* const values[] = {declaration.Version(), declaration.Encoding(), declaration.Standalone()};
  for (int i = 0; i < 3; ++i) {
    if (!values[i] || !*values[i]) continue;
    out.Put(names[i], std::strlen(names[i]));
    out.PutLiteral("=\"");
    if (escapeValues) {
      Escape(out, values[i], std::strlen(values[i]));
    } else {
      out.Put(values[i], std::strlen(values[i]));
    }
    out.PutLiteral("\" ");
  }
  out.PutLiteral("?>");
}

const TiXmlElement& AsElement(const TiXmlNode& node) {
  return static_cast<const TiXmlElement&>(node);
}
const TiXmlDeclaration& AsDeclaration(const TiXmlNode& node) {
  return static_cast<const TiXmlDeclaration&>(node);
}

// Writes what the compact form puts before a node's children (all of it for a node that prints
// none) and answers the first child to print, or null.
const TiXmlNode* OpenCompact(Writer& out, const TiXmlNode& node, Layout textLayout) {
  switch (node.Type()) {
    case TiXmlNode::TINYXML_DOCUMENT:
      return node.FirstChild();
    case TiXmlNode::TINYXML_ELEMENT:
      PutElementStart(out, AsElement(node));
      if (!node.FirstChild()) {
        out.PutLiteral(" />");
        return nullptr;
      }
      out.Put('>');
      return node.FirstChild();
    case TiXmlNode::TINYXML_COMMENT:
      out.PutLiteral("<!--");
      out.Put(node.ValueTStr());
      out.PutLiteral("-->");
      return nullptr;
    case TiXmlNode::TINYXML_UNKNOWN:
      out.Put('<');
      out.Put(node.ValueTStr());
      out.Put('>');
      return nullptr;
    case TiXmlNode::TINYXML_TEXT:
      Escape(out, node.Value(), node.ValueTStr().size(), textLayout);
      return nullptr;
    case TiXmlNode::TINYXML_DECLARATION:
      PutDeclaration(out, AsDeclaration(node), true);
      return nullptr;
    default:
      return nullptr;
  }
}

void PutIndent(Writer& out, const FormatOptions& options, std::size_t depth) {
  out.PutRepeated(options.indentUnit, options.unitsPerLevel * depth);
}

void PutCompact(Writer& out, const TiXmlNode& root, Layout textLayout);

Layout TextLayout(const FormatOptions& options) {
  return options.keepTextLayout ? Layout::AsWritten : Layout::AsReferences;
}

// Writes the formatted form of `node` at `depth` up to its children and answers the first child
// to print on lines of its own, or null when the node is complete.
const TiXmlNode* OpenFormatted(Writer& out, const TiXmlNode& node, std::size_t depth, const FormatOptions& options) {
  switch (node.Type()) {
    case TiXmlNode::TINYXML_ELEMENT: {
      PutIndent(out, options, depth);
      if (options.keepTextLayout) {
        PutCompact(out, node, Layout::AsWritten);
        return nullptr;
      }
      PutElementStart(out, AsElement(node));
      const TiXmlNode* first = node.FirstChild();
      if (!first) {
        out.PutLiteral(" />");
        return nullptr;
      }
      out.Put('>');
      if (first == node.LastChild() && first->Type() == TiXmlNode::TINYXML_TEXT) {
        Escape(out, first->Value(), first->ValueTStr().size(), TextLayout(options));
        PutElementEnd(out, node);
        return nullptr;
      }
      return first;
    }
    case TiXmlNode::TINYXML_COMMENT:
      PutIndent(out, options, depth);
      out.PutLiteral("<!--");
      out.Put(node.ValueTStr());
      out.PutLiteral("-->");
      return nullptr;
    case TiXmlNode::TINYXML_UNKNOWN:
      PutIndent(out, options, depth);
      out.Put('<');
      out.Put(node.ValueTStr());
      out.Put('>');
      return nullptr;
    case TiXmlNode::TINYXML_TEXT:
      Escape(out, node.Value(), node.ValueTStr().size(), TextLayout(options));
      return nullptr;
    case TiXmlNode::TINYXML_DECLARATION:
      PutDeclaration(out, AsDeclaration(node), false);
      return nullptr;
    default:
      return nullptr;
  }
}

// A child printed on lines of its own starts a new line, except a text node, which follows on.
void PutChildBreak(Writer& out, const TiXmlNode& child) {
  if (child.Type() != TiXmlNode::TINYXML_TEXT) out.Put('\n');
}

void PutCompact(Writer& out, const TiXmlNode& root, Layout textLayout) {
  const TiXmlNode* node = &root;
  for (;;) {
    if (const TiXmlNode* child = OpenCompact(out, *node, textLayout)) {
      node = child;
      continue;
    }
    while (node != &root && !node->NextSibling()) {
      node = node->Parent();
      if (node->Type() == TiXmlNode::TINYXML_ELEMENT) PutElementEnd(out, *node);
    }
    if (node == &root) return;
    node = node->NextSibling();
  }
}

// The formatted form of `root` at depth 0.
void PutFormatted(Writer& out, const TiXmlNode& root, const FormatOptions& options) {
  const TiXmlNode* node = &root;
  std::size_t depth = 0;
  for (;;) {
    if (const TiXmlNode* child = OpenFormatted(out, *node, depth, options)) {
      ++depth;
      node = child;
      PutChildBreak(out, *node);
      continue;
    }
    while (node != &root && !node->NextSibling()) {
      node = node->Parent();
      --depth;
      out.Put('\n');
      PutIndent(out, options, depth);
      PutElementEnd(out, *node);
    }
    if (node == &root) return;
    node = node->NextSibling();
    PutChildBreak(out, *node);
  }
}

// A cheap estimate of the printed size of `root`: values as stored plus the markup around them,
// and for the formatted form its indentation and line feeds; a quarter more for escaping.
std::size_t EstimatedSize(const TiXmlNode& root, const FormatOptions* formatted) {
  std::size_t size = 0;
  std::size_t depth = 0;
  const TiXmlNode* node = &root;
  for (;;) {
    const std::size_t indent = formatted ? formatted->unitsPerLevel * depth + 1 : 0;
    size += node->ValueTStr().size() + indent + 7;
    const bool isElement = node->Type() == TiXmlNode::TINYXML_ELEMENT;
    if (isElement) {
      size += node->ValueTStr().size() + indent;
      for (const TiXmlAttribute* attribute = AsElement(*node).FirstAttribute(); attribute;
           attribute = attribute->Next()) {
        size += attribute->NameTStr().size() + attribute->ValueStr().size() + 4;
      }
    } else if (node->Type() == TiXmlNode::TINYXML_DECLARATION) {
      size += 48;
    }
    if ((isElement || node->Type() == TiXmlNode::TINYXML_DOCUMENT) && node->FirstChild()) {
      node = node->FirstChild();
      ++depth;
      continue;
    }
    while (node != &root && !node->NextSibling()) {
      node = node->Parent();
      --depth;
    }
    if (node == &root) break;
    node = node->NextSibling();
  }
  return size + size / 4;
}

}  // namespace

void AppendEscaped(std::string& out, const char* text) {
  if (!text) return;
  Writer writer(out, 0);
  Escape(writer, text, std::strlen(text));
  writer.Commit();
}

void AppendCompact(std::string& out, const TiXmlNode* root) {
  if (!root) return;
  Writer writer(out, EstimatedSize(*root, nullptr));
  PutCompact(writer, *root, Layout::AsReferences);
  writer.Commit();
}

std::string NodeText(const TiXmlNode* node) {
  std::string text;
  AppendCompact(text, node);
  return text;
}

std::string FormattedText(const TiXmlDocument& document, const FormatOptions& options) {
  std::string text;
  {
    Writer writer(text, EstimatedSize(document, &options));
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
      PutFormatted(writer, *node, options);
      writer.Put('\n');
    }
    writer.Commit();
  }
  return text;
}

}  // namespace Quillet
