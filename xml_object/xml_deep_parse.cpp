// Parsing at any nesting depth (see xml_deep_parse.h).
//
// ParseNestingBound follows the control flow of TinyXML 2.6.2's parser (tinyxmlparser.cpp:
// TiXmlDocument::Parse, Identify, TiXmlElement::Parse and ReadValue, the attribute, text,
// comment, unknown and declaration parsers, ReadText, GetChar and GetEntity) without building
// anything: it tracks the element frames the parser would have open, with the same encoding
// switch (a byte-order mark or the first top-level declaration), the same character tests
// (isspace/isalpha/isalnum of the C library, as the library calls them) and the same stops.
// Where the library would stop at a fault the scan may stop too; where it is not sure (a
// duplicated attribute name) it goes on, because scanning further can only raise the bound.
// Given a sink, the same scan reports each node it reads (xml_parse_events.h); a parse that
// keeps white space uses that to put back the texts TinyXML drops (xml_blank_text.h).
//
// The text is always parsed from a copy followed by eight zero bytes: in UTF-8 mode the
// library's GetChar skips as many bytes as a lead byte announces, even past the terminating zero,
// and the padding keeps every such read inside the buffer.
#include "xml_object/xml_deep_parse.h"

#include "platform/platform.h"
#include "xml_object/xml_blank_text.h"
#include "xml_object/xml_errors.h"
#include "xml_object/xml_parse_events.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// The scan below is a copy of one version's control flow; the build pins that version once
// (cmake/Dependencies.cmake) and hands it down as QUILLET_TINYXML_*.
static_assert(TIXML_MAJOR_VERSION == QUILLET_TINYXML_MAJOR && TIXML_MINOR_VERSION == QUILLET_TINYXML_MINOR &&
                  TIXML_PATCH_VERSION == QUILLET_TINYXML_PATCH,
              "the nesting scan follows another TinyXML version than the one this build uses");

namespace Quillet {

namespace {

// ---------------------------------------------------------------------------------------------
// The structural scan
// ---------------------------------------------------------------------------------------------

enum class Encoding { Unknown, Utf8, Legacy };

class NestingScan {
 public:
  // A scan that stops at the first element nested deeper than `limit`.
  explicit NestingScan(size_t limit) : limit_(limit) {}
  // A scan that also reports each node the parser reads to `sink`.
  NestingScan(size_t limit, detail::ParseEventSink& sink) : limit_(limit), sink_(&sink) {}
  size_t Run(const char* p);
  // The '<' of the element that would have crossed the limit, and the end of its name (where
  // the parse is cut); both null when no element crossed it.
  const char* CrossingElement() const { return crossing_; }
  const char* CrossingNameEnd() const { return crossingNameEnd_; }

 private:
  struct OpenElement {
    const char* name;
    size_t nameLength;
  };

  bool IsWhiteSpace(char c) const { return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r'; }
  static bool IsAlpha(unsigned char c) { return c < 127 ? std::isalpha(c) != 0 : true; }
  static bool IsAlphaNum(unsigned char c) { return c < 127 ? std::isalnum(c) != 0 : true; }
  int ToLower(int c) const {
    if (encoding_ == Encoding::Utf8) return c < 128 ? std::tolower(c) : c;
    return std::tolower(c);
  }

  const char* SkipWhiteSpace(const char* p) const;
  bool StringEqual(const char* p, const char* tag, bool ignoreCase) const;
  const char* ReadName(const char* p) const;
  const char* GetEntity(const char* p, std::string* decoded) const;
  const char* GetChar(const char* p, std::string* decoded) const;
  const char* ReadText(const char* p, bool trimWhiteSpace, const char* endTag, std::string* decoded) const;
  const char* ParseAttribute(const char* p, std::string* value) const;
  const char* ParseText(const char* p) const;
  const char* ParseComment(const char* p) const;
  const char* ParseUnknown(const char* p) const;
  const char* ParseDeclaration(const char* p, std::string* encodingValue, bool* sawEncoding) const;
  const char* ParseCdata(const char* p) const;
  const char* ParseElementContent(const char* p);
  const char* ParseStartTag(const char* p, bool* opened);
  void OpenFrame(const char* name, size_t length);
  void Report(detail::ScannedKind kind, const char* begin, const char* end) {
    if (sink_) sink_->Take({kind, begin, end});
  }
  // After the markup or text that began at `begin` was read up to `end` (null at a fault).
  void ReportRead(detail::ScannedKind kind, const char* begin, const char* end) {
    if (end) Report(kind, begin, end);
  }
  // The white space the parser skipped between `begin` and the '<' at `end` without making a
  // node: only a parse that keeps white space would have made one of it.
  void ReportSkipped(const char* begin, const char* end) {
    if (end > begin && !TiXmlBase::IsWhiteSpaceCondensed()) Report(detail::ScannedKind::BlankRun, begin, end);
  }

  enum class NodeKind { None, Declaration, Comment, Cdata, Unknown, Element };
  NodeKind Identify(const char* p) const;
  static detail::ScannedKind ScannedKindOf(NodeKind kind);

  Encoding encoding_ = Encoding::Unknown;
  std::vector<OpenElement> open_;
  size_t deepest_ = 0;
  size_t limit_;
  const char* crossing_ = nullptr;
  const char* crossingNameEnd_ = nullptr;
  detail::ParseEventSink* sink_ = nullptr;
};

detail::ScannedKind NestingScan::ScannedKindOf(NodeKind kind) {
  switch (kind) {
    case NodeKind::Declaration:
      return detail::ScannedKind::Declaration;
    case NodeKind::Comment:
      return detail::ScannedKind::Comment;
    case NodeKind::Cdata:
      return detail::ScannedKind::Cdata;
    default:
      return detail::ScannedKind::Unknown;
  }
}

const unsigned char kUtf8Lead0 = 0xef, kUtf8Lead1 = 0xbb, kUtf8Lead2 = 0xbf;

int Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 1;
}

const char* NestingScan::SkipWhiteSpace(const char* p) const {
  if (!p || !*p) return nullptr;
  if (encoding_ == Encoding::Utf8) {
    while (*p) {
      const auto* u = reinterpret_cast<const unsigned char*>(p);
      if (u[0] == kUtf8Lead0 &&
          ((u[1] == kUtf8Lead1 && u[2] == kUtf8Lead2) || (u[1] == 0xbf && (u[2] == 0xbe || u[2] == 0xbf)))) {
        p += 3;
        continue;
      }
      if (!IsWhiteSpace(*p)) break;
      ++p;
    }
  } else {
    while (*p && IsWhiteSpace(*p)) ++p;
  }
  return p;
}

bool NestingScan::StringEqual(const char* p, const char* tag, bool ignoreCase) const {
  if (!p || !*p) return false;
  const char* q = p;
  if (ignoreCase) {
    while (*q && *tag && ToLower(*q) == ToLower(*tag)) ++q, ++tag;
  } else {
    while (*q && *tag && *q == *tag) ++q, ++tag;
  }
  return *tag == 0;
}

const char* NestingScan::ReadName(const char* p) const {
  if (p && *p && (IsAlpha(static_cast<unsigned char>(*p)) || *p == '_')) {
    while (*p && (IsAlphaNum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' || *p == '.' || *p == ':')) ++p;
    return p;
  }
  return nullptr;
}

const char* NestingScan::GetEntity(const char* p, std::string* decoded) const {
  if (p[1] && p[1] == '#' && p[2]) {
    unsigned long code = 0;
    unsigned long multiplier = 1;
    const char* semicolon;
    if (p[2] == 'x') {
      if (!p[3]) return nullptr;
      semicolon = std::strchr(p + 3, ';');
      if (!semicolon) return nullptr;
      for (const char* q = semicolon - 1; *q != 'x'; --q, multiplier *= 16) {
        if (*q >= '0' && *q <= '9')
          code += multiplier * static_cast<unsigned long>(*q - '0');
        else if (*q >= 'a' && *q <= 'f')
          code += multiplier * static_cast<unsigned long>(*q - 'a' + 10);
        else if (*q >= 'A' && *q <= 'F')
          code += multiplier * static_cast<unsigned long>(*q - 'A' + 10);
        else
          return nullptr;
      }
    } else {
      semicolon = std::strchr(p + 2, ';');
      if (!semicolon) return nullptr;
      for (const char* q = semicolon - 1; *q != '#'; --q, multiplier *= 10) {
        if (*q >= '0' && *q <= '9')
          code += multiplier * static_cast<unsigned long>(*q - '0');
        else
          return nullptr;
      }
    }
    // Only the declaration's encoding value is decoded, and only before the encoding is
    // known, when the library stores the code as one byte.
    if (decoded) decoded->push_back(static_cast<char>(code));
    return semicolon + 1;
  }
  static const struct {
    const char* text;
    size_t length;
    char value;
  } kEntities[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};
  for (const auto& entity : kEntities) {
    if (std::strncmp(entity.text, p, entity.length) == 0) {
      if (decoded) decoded->push_back(entity.value);
      return p + entity.length;
    }
  }
  if (decoded) decoded->push_back(*p);
  return p + 1;
}

const char* NestingScan::GetChar(const char* p, std::string* decoded) const {
  int length = encoding_ == Encoding::Utf8 ? Utf8SequenceLength(static_cast<unsigned char>(*p)) : 1;
  if (length == 1) {
    if (*p == '&') return GetEntity(p, decoded);
    if (decoded) decoded->push_back(*p);
    return p + 1;
  }
  if (decoded) {
    for (int i = 0; p[i] && i < length; ++i) decoded->push_back(p[i]);
  }
  return p + length;  // may pass the terminating zero: the padding holds the reads
}

const char* NestingScan::ReadText(const char* p, bool trimWhiteSpace, const char* endTag, std::string* decoded) const {
  if (!trimWhiteSpace || !TiXmlBase::IsWhiteSpaceCondensed()) {
    while (p && *p && !StringEqual(p, endTag, false)) p = GetChar(p, decoded);
  } else {
    p = SkipWhiteSpace(p);
    while (p && *p && !StringEqual(p, endTag, false)) {
      if (IsWhiteSpace(*p))
        ++p;
      else
        p = GetChar(p, decoded);
    }
  }
  if (p && *p) p += std::strlen(endTag);
  return (p && *p) ? p : nullptr;
}

const char* NestingScan::ParseAttribute(const char* p, std::string* value) const {
  p = SkipWhiteSpace(p);
  if (!p || !*p) return nullptr;
  p = ReadName(p);
  if (!p || !*p) return nullptr;
  p = SkipWhiteSpace(p);
  if (!p || !*p || *p != '=') return nullptr;
  p = SkipWhiteSpace(p + 1);
  if (!p || !*p) return nullptr;
  if (value) value->clear();
  if (*p == '\'') return ReadText(p + 1, false, "'", value);
  if (*p == '"') return ReadText(p + 1, false, "\"", value);
  while (p && *p && !IsWhiteSpace(*p) && *p != '/' && *p != '>') {
    if (*p == '\'' || *p == '"') return nullptr;
    if (value) value->push_back(*p);
    ++p;
  }
  return p;
}

const char* NestingScan::ParseText(const char* p) const {
  p = ReadText(p, true, "<", nullptr);
  return (p && *p) ? p - 1 : nullptr;
}

const char* NestingScan::ParseCdata(const char* p) const {
  if (!StringEqual(p, "<![CDATA[", false)) return nullptr;
  p += 9;
  while (p && *p && !StringEqual(p, "]]>", false)) ++p;
  return ReadText(p, false, "]]>", nullptr);
}

const char* NestingScan::ParseComment(const char* p) const {
  p = SkipWhiteSpace(p);
  if (!StringEqual(p, "<!--", false)) return nullptr;
  p += 4;
  while (p && *p && !StringEqual(p, "-->", false)) ++p;
  if (p && *p) p += 3;
  return p;
}

const char* NestingScan::ParseUnknown(const char* p) const {
  p = SkipWhiteSpace(p);
  if (!p || !*p || *p != '<') return nullptr;
  ++p;
  while (*p && *p != '>') ++p;
  return *p == '>' ? p + 1 : p;
}

const char* NestingScan::ParseDeclaration(const char* p, std::string* encodingValue, bool* sawEncoding) const {
  p = SkipWhiteSpace(p);
  if (!p || !*p || !StringEqual(p, "<?xml", true)) return nullptr;
  p += 5;
  while (p && *p) {
    if (*p == '>') return p + 1;
    p = SkipWhiteSpace(p);
    if (!p || !*p) break;
    if (StringEqual(p, "version", true) || StringEqual(p, "standalone", true)) {
      p = ParseAttribute(p, nullptr);
    } else if (StringEqual(p, "encoding", true)) {
      std::string value;
      p = ParseAttribute(p, &value);
      *encodingValue = value;
      *sawEncoding = true;
    } else {
      while (p && *p && *p != '>' && !IsWhiteSpace(*p)) ++p;
    }
  }
  return nullptr;
}

NestingScan::NodeKind NestingScan::Identify(const char* p) const {
  p = SkipWhiteSpace(p);
  if (!p || !*p || *p != '<') return NodeKind::None;
  if (StringEqual(p, "<?xml", true)) return NodeKind::Declaration;
  if (StringEqual(p, "<!--", false)) return NodeKind::Comment;
  if (StringEqual(p, "<![CDATA[", false)) return NodeKind::Cdata;
  if (StringEqual(p, "<!", false)) return NodeKind::Unknown;
  if (IsAlpha(static_cast<unsigned char>(p[1])) || p[1] == '_') return NodeKind::Element;
  return NodeKind::Unknown;
}

void NestingScan::OpenFrame(const char* name, size_t length) {
  open_.push_back({name, length});
  if (open_.size() > deepest_) deepest_ = open_.size();
}

// The start tag of an element (TiXmlElement::Parse up to its '>' or "/>"). On '>' the element is
// left open in open_ and `opened` is set; the result is null at a fault.
const char* NestingScan::ParseStartTag(const char* p, bool* opened) {
  *opened = false;
  // The element's frame exists from here on, whether its tag is well-formed or not.
  if (open_.size() + 1 > deepest_) deepest_ = open_.size() + 1;
  p = SkipWhiteSpace(p);
  if (!p || !*p || *p != '<') return nullptr;
  const char* start = p;
  p = SkipWhiteSpace(p + 1);
  const char* name = p;
  p = ReadName(p);
  if (open_.size() + 1 > limit_) {
    // The library would open this element one level too deep: the scan ends here, as a fault.
    crossing_ = start;
    crossingNameEnd_ = p ? p : (name ? name : start + 1);
    return nullptr;
  }
  if (!p || !*p) return nullptr;
  const size_t nameLength = static_cast<size_t>(p - name);
  while (p && *p) {
    p = SkipWhiteSpace(p);
    if (!p || !*p) return nullptr;
    if (*p == '/') {
      ++p;
      if (*p != '>') return nullptr;
      Report(detail::ScannedKind::EmptyElement, name, name + nameLength);
      return p + 1;
    }
    if (*p == '>') {
      OpenFrame(name, nameLength);
      *opened = true;
      Report(detail::ScannedKind::OpenElement, name, name + nameLength);
      return p + 1;
    }
    // A duplicated attribute name is a fault for the library; the scan goes on regardless.
    p = ParseAttribute(p, nullptr);
    if (!p || !*p) return nullptr;
  }
  return p;
}

// The content of the innermost open element and of everything nested in it, until that element
// closes (the result points after its end tag) or a fault (null).
const char* NestingScan::ParseElementContent(const char* p) {
  const size_t level = open_.size();
  for (;;) {
    // TiXmlElement::ReadValue of the innermost open element.
    const char* withWhiteSpace = p;
    p = SkipWhiteSpace(p);
    bool reachedEndTag = false;
    while (p && *p) {
      if (*p != '<') {
        const char* text = TiXmlBase::IsWhiteSpaceCondensed() ? p : withWhiteSpace;
        p = ParseText(text);
        ReportRead(detail::ScannedKind::Text, text, p);
      } else if (StringEqual(p, "</", false)) {
        ReportSkipped(withWhiteSpace, p);
        reachedEndTag = true;
        break;
      } else {
        ReportSkipped(withWhiteSpace, p);
        const char* markup = p;
        const NodeKind kind = Identify(p);
        bool opened = false;
        switch (kind) {
          case NodeKind::Declaration: {
            std::string ignored;
            bool sawEncoding = false;
            p = ParseDeclaration(p, &ignored, &sawEncoding);
            break;
          }
          case NodeKind::Comment:
            p = ParseComment(p);
            break;
          case NodeKind::Cdata:
            p = ParseCdata(p);
            break;
          case NodeKind::Unknown:
            p = ParseUnknown(p);
            break;
          case NodeKind::Element:
            p = ParseStartTag(p, &opened);
            break;
          case NodeKind::None:
            return nullptr;
        }
        if (kind != NodeKind::Element) ReportRead(ScannedKindOf(kind), markup, p);
        if (opened) {
          // Descend: the new element's ReadValue starts here.
          withWhiteSpace = p;
          p = SkipWhiteSpace(p);
          continue;
        }
      }
      withWhiteSpace = p;
      p = SkipWhiteSpace(p);
    }
    if (!reachedEndTag) return nullptr;  // the end of the text inside an element is a fault
    // Back in TiXmlElement::Parse of the innermost open element: its end tag must follow.
    const OpenElement element = open_.back();
    if (std::strncmp(p, "</", 2) != 0 || std::strncmp(p + 2, element.name, element.nameLength) != 0) return nullptr;
    p = SkipWhiteSpace(p + 2 + element.nameLength);
    if (!p || *p != '>') return nullptr;
    ++p;
    open_.pop_back();
    Report(detail::ScannedKind::EndTag, element.name, element.name + element.nameLength);
    if (open_.size() < level) return p;
  }
}

size_t NestingScan::Run(const char* p) {
  if (!p || !*p) return 0;
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  if (u[0] == kUtf8Lead0 && u[1] == kUtf8Lead1 && u[2] == kUtf8Lead2) encoding_ = Encoding::Utf8;
  p = SkipWhiteSpace(p);
  while (p && *p) {
    const char* markup = p;
    const NodeKind kind = Identify(p);
    bool opened = false;
    bool declaration = false;
    std::string declaredEncoding;
    bool sawEncoding = false;
    switch (kind) {
      case NodeKind::None:
        return deepest_;
      case NodeKind::Declaration:
        declaration = true;
        p = ParseDeclaration(p, &declaredEncoding, &sawEncoding);
        break;
      case NodeKind::Comment:
        p = ParseComment(p);
        break;
      case NodeKind::Cdata:
        p = ParseCdata(p);
        break;
      case NodeKind::Unknown:
        p = ParseUnknown(p);
        break;
      case NodeKind::Element:
        p = ParseStartTag(p, &opened);
        if (opened) p = ParseElementContent(p);
        break;
    }
    if (kind != NodeKind::Element) ReportRead(ScannedKindOf(kind), markup, p);
    if (declaration && encoding_ == Encoding::Unknown) {
      const char* value = declaredEncoding.c_str();
      if (!sawEncoding || *value == 0)
        encoding_ = Encoding::Utf8;
      else if (StringEqual(value, "UTF-8", true) || StringEqual(value, "UTF8", true))
        encoding_ = Encoding::Utf8;
      else
        encoding_ = Encoding::Legacy;
    }
    p = SkipWhiteSpace(p);
  }
  return deepest_;
}

// ---------------------------------------------------------------------------------------------
// Running the parse
// ---------------------------------------------------------------------------------------------

// Up to this many levels the parse runs on the calling thread. TinyXML's optimised parser takes
// about 250 bytes of stack per level, some 128 KB for this many, far below the 1 MB a host's
// thread has. A helper thread costs more than its start: on Linux the C library gives it a heap
// arena of its own, and a 1 MB document parsed there took twice as long. With the nesting limit
// below this, every parse runs here; the helper thread remains for texts measured deeper.
constexpr size_t kLevelsOnCallingThread = 512;
static_assert(kMaxElementNesting <= kLevelsOnCallingThread, "every accepted text parses on the calling thread");
// Stack per level of nesting on a helper thread, with room to spare for unoptimised builds of
// the library, and the stack for everything else of the parse.
constexpr size_t kStackBytesPerLevel = 4096;
constexpr size_t kStackBytesBase = size_t{1} << 20;
// Every open level needs at least "<a>": a text of at most 3 * n bytes nests at most n levels,
// so texts this short need no scan, neither for the stack nor for the limit.
constexpr size_t kShallowTextBytes =
    3 * (kLevelsOnCallingThread < kMaxElementNesting ? kLevelsOnCallingThread : kMaxElementNesting);

// Sets TinyXML's process-wide white-space switch for one parse and puts back what it found.
class WhiteSpaceSwitch {
 public:
  explicit WhiteSpaceSwitch(WhiteSpace choice) : previous_(TiXmlBase::IsWhiteSpaceCondensed()) {
    TiXmlBase::SetCondenseWhiteSpace(choice == WhiteSpace::Condense);
  }
  ~WhiteSpaceSwitch() { TiXmlBase::SetCondenseWhiteSpace(previous_); }
  WhiteSpaceSwitch(const WhiteSpaceSwitch&) = delete;
  WhiteSpaceSwitch& operator=(const WhiteSpaceSwitch&) = delete;

 private:
  bool previous_;
};

struct ParseJob {
  TiXmlDocument* document;
  const char* text;
  bool outOfMemory;
};

void RunParse(void* raw) {
  auto& job = *static_cast<ParseJob*>(raw);
  try {
    job.document->Parse(job.text, nullptr, TIXML_ENCODING_UNKNOWN);
  } catch (const std::bad_alloc&) {
    job.outOfMemory = true;
  }
}

void RecordOutOfMemory(TiXmlDocument& document) {
  document.ClearError();
  document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

size_t TextLength(const char* text, size_t length) {
  return text ? static_cast<size_t>(std::find(text, text + length, '\0') - text) : 0;
}

// After a parse of a text cut behind the name of the element that crosses the limit: that
// element, when the parser reached it. The parser then stopped there with "failed to read
// element name" and had linked the element, without attributes or children, as the last node
// of the tree at the end of a chain of `limit` open elements. Null when the parser stopped at
// an earlier fault of its own (one the scan does not follow, such as a repeated attribute).
TiXmlNode* ReachedCrossingElement(TiXmlDocument& document, size_t limit) {
  if (!document.Error() || document.ErrorId() != TiXmlBase::TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME) return nullptr;
  TiXmlNode* node = document.LastChild();
  size_t depth = 1;
  while (node && node->ToElement() && node->LastChild() && depth <= limit) {
    node = node->LastChild();
    ++depth;
  }
  const bool reached = node && node->ToElement() && !node->FirstChild() && depth == limit + 1;
  return reached ? node : nullptr;
}

}  // namespace

namespace detail {

void ScanParseEvents(const char* paddedText, ParseEventSink& sink) {
  NestingScan scan(SIZE_MAX, sink);
  scan.Run(paddedText);
}

}  // namespace detail

size_t ParseNestingBound(const char* text, size_t length, WhiteSpace whiteSpace) {
  if (!text) return 0;
  const WhiteSpaceSwitch choice(whiteSpace);
  const size_t used = TextLength(text, length);
  std::vector<char> padded(used + 8, '\0');
  std::memcpy(padded.data(), text, used);
  NestingScan scan(SIZE_MAX);
  return scan.Run(padded.data());
}

void ParseWithoutStackLimit(TiXmlDocument& document, const char* text, size_t length, WhiteSpace whiteSpace) {
  // The scan reads the switch as the parser does, and a parse on a helper thread runs while
  // this thread waits inside the switch's lifetime.
  const WhiteSpaceSwitch choice(whiteSpace);
  ForgetErrorMark(document);
  const size_t used = TextLength(text, length);
  std::vector<char> padded;
  try {
    padded.reserve(used + 8);
    padded.assign(text, text + used);
    padded.resize(used + 8, '\0');
  } catch (const std::bad_alloc&) {
    RecordOutOfMemory(document);
    return;
  }
  ParseJob job{&document, padded.data(), false};

  size_t levels = 0;
  bool crossesLimit = false;
  // With white space kept, the one scan also records the nodes, from which the white space the
  // parser drops is put back after the parse (even a short text needs that scan).
  const bool keep = whiteSpace == WhiteSpace::Keep;
  detail::ParseEventRecord scanned;
  if (used > kShallowTextBytes || keep) {
    NestingScan plain(kMaxElementNesting);
    NestingScan recording(kMaxElementNesting, scanned);
    NestingScan& scan = keep ? recording : plain;
    try {
      levels = scan.Run(padded.data());
    } catch (const std::bad_alloc&) {
      RecordOutOfMemory(document);
      return;
    }
    if (const char* cut = scan.CrossingNameEnd()) {
      // The parser reads up to the crossing element's name and stops there at the end of the
      // text: everything before the element is read as from the whole text, and the error
      // position the library stamps is that of the name, one column after the '<'.
      padded[static_cast<size_t>(cut - padded.data())] = '\0';
      crossesLimit = true;
    }
  }
  if (levels <= kLevelsOnCallingThread) {
    RunParse(&job);
  } else if (!Kestrune::Platform::RunOnThreadWithStack(kStackBytesBase + levels * kStackBytesPerLevel, RunParse,
                                                       &job)) {
    RecordOutOfMemory(document);
    return;
  }
  if (job.outOfMemory) {
    RecordOutOfMemory(document);
    return;
  }
  if (keep && !document.Error()) {
    try {
      RestoreBlankText(document, scanned);
    } catch (const std::bad_alloc&) {
      RecordOutOfMemory(document);
      return;
    }
  }
  if (crossesLimit) {
    if (TiXmlNode* crossing = ReachedCrossingElement(document, kMaxElementNesting)) {
      // The element was never read: it leaves the tree, which keeps what came before it.
      crossing->Parent()->RemoveChild(crossing);
      MarkNestingError(document);
    }
  }
}

}  // namespace Quillet
