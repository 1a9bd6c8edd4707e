// Read-only walks over a TinyXML tree (see xml_tree_queries.h).
#include "xml_object/xml_tree_queries.h"

#include <tinyxml.h>

namespace Quillet {

namespace {

bool IsElement(const TiXmlNode* node) {
  return node->Type() == TiXmlNode::TINYXML_ELEMENT;
}

// Document order enters the children of top-level nodes of any kind, deeper only of elements.
bool EntersChildrenInDocumentOrder(const TiXmlNode* node) {
  // A node with no parent enters its children only when it is an element, while any node whose
  // parent is the document enters them whatever its kind.
  const TiXmlNode* parent = node->Parent();
  return IsElement(node) || (parent && parent->Type() == TiXmlNode::TINYXML_DOCUMENT);
}

bool IsWhiteSpaceByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

const TiXmlNode* NextInDocumentOrder(const TiXmlDocument& document, const TiXmlNode* node) {
  if (!node) return nullptr;
  // With top-level A holding x and y, then B, the order runs A, x, y, B: x is A's first child, y
  // is x's next sibling, and B is found by climbing from y to A.
  if (EntersChildrenInDocumentOrder(node) && node->FirstChild()) return node->FirstChild();
  // Climb until a node with a next sibling; the document ends the climb.
  while (node && node != &document) {
    if (node->NextSibling()) return node->NextSibling();
    node = node->Parent();
  }
  // Reached after the last node in document order, or when the climb runs out of parents without
  // meeting the document.
  return nullptr;
}

TiXmlNode* NodeAtDocumentIndex(TiXmlDocument& document, int64_t index) {
  if (index < 0) return nullptr;
  // The document itself takes no number, so its first child is number 0.
  const TiXmlNode* node = document.FirstChild();
  for (int64_t number = 0; node; ++number) {
    if (number == index) return const_cast<TiXmlNode*>(node);
    node = NextInDocumentOrder(document, node);
  }
  return nullptr;
}

int64_t SubtreeCount(const TiXmlNode* root) {
  if (!root) return 0;
  int64_t count = 0;
  // The root is neither counted nor checked for its kind, so TotalNodeCount counts the children of
  // a top-level comment as document order enters them.
  const TiXmlNode* node = root->FirstChild();
  while (node) {
    ++count;
    // Below the root's own children only elements are entered.
    if (IsElement(node) && node->FirstChild()) {
      node = node->FirstChild();
      continue;
    }
    while (node != root && !node->NextSibling()) node = node->Parent();
    if (node == root) break;
    node = node->NextSibling();
  }
  return count;
}

int64_t TotalNodeCount(const TiXmlDocument& document) {
  int64_t total = 0;
  for (const TiXmlNode* top = document.FirstChild(); top; top = top->NextSibling()) total += 1 + SubtreeCount(top);
  return total;
}

int64_t DocumentIndexOf(const TiXmlNode* node) {
  if (!node) return -1;
  int64_t count = 0;
  for (;;) {
    // Every earlier sibling adds itself and its subtree, then the parent adds itself. For
    // top-level A holding x and y, then B, node y gets 1 for x and 1 for A, giving 2, and B gets 1
    // + 2 for A, giving 3.
    for (const TiXmlNode* before = node->PreviousSibling(); before; before = before->PreviousSibling())
      count += 1 + SubtreeCount(before);
    const TiXmlNode* parent = node->Parent();
    // A chain of parents that never meets a document means the document itself or a node detached
    // from any document.
    if (!parent) return -1;
    if (parent->Type() == TiXmlNode::TINYXML_DOCUMENT) return count;
    count += 1;
    node = parent;
  }
}

int64_t DepthBelowDocument(const TiXmlNode* node) {
  if (!node) return -1;
  int64_t depth = 0;
  for (const TiXmlNode* ancestor = node->Parent(); ancestor; ancestor = ancestor->Parent()) {
    if (ancestor->Type() == TiXmlNode::TINYXML_DOCUMENT) return depth;
    ++depth;
  }
  return -1;
}

int64_t PreviousSiblingCount(const TiXmlNode* node) {
  if (!node) return -1;
  int64_t count = 0;
  for (const TiXmlNode* before = node->PreviousSibling(); before; before = before->PreviousSibling()) ++count;
  return count;
}

int64_t ChildCount(const TiXmlNode* node) {
  if (!node) return 0;
  int64_t count = 0;
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) ++count;
  return count;
}

TiXmlNode* ChildAt(TiXmlNode* parent, int64_t index) {
  if (!parent || index < 0) return nullptr;
  TiXmlNode* child = parent->FirstChild();
  // An index at or beyond the child count runs off the end and leaves child null.
  for (int64_t position = 0; child && position < index; ++position) child = child->NextSibling();
  return child;
}

TiXmlNode* FirstChildWithValue(TiXmlNode* parent, const std::string& value) {
  if (!parent) return nullptr;
  for (TiXmlNode* child = parent->FirstChild(); child; child = child->NextSibling())
    if (child->ValueStr() == value) return child;
  return nullptr;
}

TiXmlNode* NextSiblingWithValue(TiXmlNode* node, const std::string& value) {
  if (!node) return nullptr;
  for (TiXmlNode* sibling = node->NextSibling(); sibling; sibling = sibling->NextSibling())
    if (sibling->ValueStr() == value) return sibling;
  return nullptr;
}

int32_t ReadAttributeInteger(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (IsWhiteSpaceByte(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // Accumulate as a negative number, whose range reaches the lower limit.
  const int64_t lowest = INT32_MIN;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Subtracting keeps the total negative, so "2147483648" reaches exactly INT32_MIN without
    // passing the limit.
    value = value * 10 - (*p - '0');
    if (value < lowest) value = lowest - 1;  // saturated; stays below the range
  }
  // "-2147483649" saturates and gives INT32_MIN, while "-2147483648" equals the limit and converts
  // exactly.
  if (negative) return value < lowest ? INT32_MIN : static_cast<int32_t>(value);
  // "2147483648" negates to one past INT32_MAX and is clamped, and a saturated value is clamped
  // the same way.
  return -value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(-value);
}

}  // namespace Quillet
