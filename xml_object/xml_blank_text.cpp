// Putting back the white-space-only text TinyXML drops (see xml_blank_text.h).
//
// The scan's nodes are matched against the tree in one walk over its links: `parent_` is the
// node whose children are being read and `next_` the child the next node read must be. Every
// node the parser linked must come in its place (same kind, an element with the same name), and
// the walk must end back at the document with nothing left over; a dropped text is remembered
// with the child it came before. Only when the whole walk agreed are the texts inserted, so a
// disagreement leaves the tree exactly as the parser built it.
#include "xml_object/xml_blank_text.h"

#include "xml_object/xml_parse_events.h"

#include <tinyxml.h>

#include <cstring>
#include <string>
#include <vector>

namespace Quillet {

namespace {

bool IsXmlWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A decimal or hexadecimal character reference at `p` ("&#10;", "&#x0A;"): its value, and `p`
// moved past it. False for anything else, and for values beyond Unicode's range.
bool ReadCharacterReference(const char*& p, const char* end, unsigned long& value) {
  if (end - p < 4 || p[0] != '&' || p[1] != '#') return false;
  const char* q = p + 2;
  const bool hex = *q == 'x';
  if (hex) ++q;
  const char* digits = q;
  value = 0;
  for (; q != end && *q != ';'; ++q) {
    unsigned digit;
    if (*q >= '0' && *q <= '9')
      digit = static_cast<unsigned>(*q - '0');
    else if (hex && *q >= 'a' && *q <= 'f')
      digit = static_cast<unsigned>(*q - 'a' + 10);
    else if (hex && *q >= 'A' && *q <= 'F')
      digit = static_cast<unsigned>(*q - 'A' + 10);
    else
      return false;
    value = value * (hex ? 16 : 10) + digit;
    if (value > 0x10FFFF) return false;
  }
  if (q == end || q == digits) return false;
  p = q + 1;
  return true;
}

// The white space that the bytes [begin, end) of a text stand for, into `out`: false when they
// hold anything but XML's white space, raw or as character references.
bool DecodeWhiteSpace(const char* begin, const char* end, std::string& out) {
  out.clear();
  for (const char* p = begin; p != end;) {
    if (IsXmlWhiteSpace(*p)) {
      out.push_back(*p++);
      continue;
    }
    unsigned long value = 0;
    if (!ReadCharacterReference(p, end, value) || value > 0x7f || !IsXmlWhiteSpace(static_cast<char>(value)))
      return false;
    out.push_back(static_cast<char>(value));
  }
  return !out.empty();
}

bool HasName(const TiXmlNode* node, const detail::ScannedNode& scanned) {
  if (!node || node->Type() != TiXmlNode::TINYXML_ELEMENT) return false;
  const std::string& name = node->ValueStr();
  const size_t length = static_cast<size_t>(scanned.end - scanned.begin);
  return name.size() == length && std::memcmp(name.data(), scanned.begin, length) == 0;
}

bool IsCdata(const TiXmlNode* node) {
  const TiXmlText* text = node ? node->ToText() : nullptr;
  return text && text->CDATA();
}

bool IsPlainText(const TiXmlNode* node) {
  const TiXmlText* text = node ? node->ToText() : nullptr;
  return text && !text->CDATA();
}

// A dropped text: its bytes in the scanned text, and where it goes.
struct DroppedText {
  TiXmlNode* parent;
  TiXmlNode* before;  // null: after the parent's last child
  const char* begin;
  const char* end;
};

class DroppedTextFinder final : public detail::ParseEventSink {
 public:
  explicit DroppedTextFinder(TiXmlDocument& document)
      : document_(document), parent_(&document), next_(document.FirstChild()) {}

  void Take(const detail::ScannedNode& node) override {
    if (!agreed_) return;
    using detail::ScannedKind;
    switch (node.kind) {
      case ScannedKind::Declaration:
        Consume(next_ && next_->Type() == TiXmlNode::TINYXML_DECLARATION);
        break;
      case ScannedKind::Comment:
        Consume(next_ && next_->Type() == TiXmlNode::TINYXML_COMMENT);
        break;
      case ScannedKind::Unknown:
        Consume(next_ && next_->Type() == TiXmlNode::TINYXML_UNKNOWN);
        break;
      case ScannedKind::Cdata:
        Consume(IsCdata(next_));
        break;
      case ScannedKind::EmptyElement:
        Consume(HasName(next_, node) && !next_->FirstChild());
        break;
      case ScannedKind::Text:
        // Nothing but markup can follow a text, so a plain text here is this one; without
        // one, the parser found it blank and deleted it.
        if (IsPlainText(next_))
          next_ = next_->NextSibling();
        else
          Drop(node);
        break;
      case ScannedKind::BlankRun:
        Drop(node);
        break;
      case ScannedKind::OpenElement:
        if (!HasName(next_, node)) {
          agreed_ = false;
          break;
        }
        parent_ = next_;
        next_ = parent_->FirstChild();
        break;
      case ScannedKind::EndTag:
        if (next_ || !HasName(parent_, node)) {
          agreed_ = false;
          break;
        }
        next_ = parent_->NextSibling();
        parent_ = parent_->Parent();
        break;
    }
  }

  // True when every node of the tree was matched, in order.
  bool Agreed() const { return agreed_ && parent_ == &document_ && !next_; }
  const std::vector<DroppedText>& Dropped() const { return dropped_; }

 private:
  void Consume(bool matches) {
    if (matches)
      next_ = next_->NextSibling();
    else
      agreed_ = false;
  }
  void Drop(const detail::ScannedNode& node) {
    // The parser makes text only inside elements.
    if (parent_->Type() != TiXmlNode::TINYXML_ELEMENT) {
      agreed_ = false;
      return;
    }
    dropped_.push_back({parent_, next_, node.begin, node.end});
  }

  TiXmlDocument& document_;
  TiXmlNode* parent_;
  TiXmlNode* next_;
  bool agreed_ = true;
  std::vector<DroppedText> dropped_;
};

// Inserts the texts the finder found, once it has seen every node of the text.
size_t InsertDropped(const DroppedTextFinder& finder) {
  if (!finder.Agreed()) return 0;
  size_t inserted = 0;
  std::string value;
  TiXmlText model("");  // InsertBeforeChild links a copy
  for (const DroppedText& dropped : finder.Dropped()) {
    if (!DecodeWhiteSpace(dropped.begin, dropped.end, value)) continue;
    if (dropped.before) {
      model.SetValue(value);
      dropped.parent->InsertBeforeChild(dropped.before, model);
    } else {
      dropped.parent->LinkEndChild(new TiXmlText(value));
    }
    ++inserted;
  }
  return inserted;
}

}  // namespace

size_t RestoreBlankText(TiXmlDocument& document, const char* paddedText) {
  DroppedTextFinder finder(document);
  detail::ScanParseEvents(paddedText, finder);
  return InsertDropped(finder);
}

size_t RestoreBlankText(TiXmlDocument& document, const detail::ParseEventRecord& scanned) {
  DroppedTextFinder finder(document);
  for (const detail::ScannedNode& node : scanned.nodes) finder.Take(node);
  return InsertDropped(finder);
}

}  // namespace Quillet
