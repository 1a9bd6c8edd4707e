// The XPath data model over TinyXML's tree (see xpath.h for the mapping): the kind, names and
// string-value of a node, and the tree links as XPath sees them, skipping what has no kind.
#pragma once

#include "xpath/xpath.h"

#include <string>
#include <string_view>

#include <tinyxml.h>

namespace Quillet::XPath::detail {

enum class NodeKind { Root, Element, Attribute, Text, Comment, ProcessingInstruction, Other };

NodeKind KindOf(NodeRef node);
// The kind of a TinyXML node on its own (never Attribute).
NodeKind KindOf(const TiXmlNode* node);

// Whether the node stands on the axes: every kind but Other.
bool IsProcessingInstruction(const TiXmlNode* node);
inline bool OnAxes(const TiXmlNode* node) {
  const int type = node->Type();
  return type != TiXmlNode::TINYXML_DECLARATION && (type != TiXmlNode::TINYXML_UNKNOWN || IsProcessingInstruction(node));
}
// Whether an attribute of an element is an attribute to XPath (not a namespace declaration).
bool IsAttribute(const TiXmlAttribute* attribute);
// Whether the node's children stand on the axes: those of the document and of elements.
inline bool HasAxisChildren(const TiXmlNode* node) {
  const int type = node->Type();
  return type == TiXmlNode::TINYXML_DOCUMENT || type == TiXmlNode::TINYXML_ELEMENT;
}

// The first and last child on the axes, the next and previous sibling on the axes, the parent
// (for an attribute its element; null for the document). Null when there is none. The walks of
// every axis go through these, so the common ones are inline.
inline const TiXmlNode* FirstChildOnAxes(const TiXmlNode* node) {
  if (!HasAxisChildren(node)) return nullptr;
  const TiXmlNode* child = node->FirstChild();
  while (child && !OnAxes(child)) child = child->NextSibling();
  return child;
}
const TiXmlNode* LastChildOnAxes(const TiXmlNode* node);
inline const TiXmlNode* NextSiblingOnAxes(const TiXmlNode* node) {
  const TiXmlNode* sibling = node->NextSibling();
  while (sibling && !OnAxes(sibling)) sibling = sibling->NextSibling();
  return sibling;
}
const TiXmlNode* PreviousSiblingOnAxes(const TiXmlNode* node);
NodeRef ParentOf(NodeRef node);
// The topmost ancestor of the node (the document for a node of a document's tree).
const TiXmlNode* TopOf(const TiXmlNode* node);

// A hint that `node` is about to be read: the load starts without waiting for it. Never faults,
// also on null.
inline void PrefetchForReading(const TiXmlNode* node) {
#if defined(__GNUC__)
  __builtin_prefetch(node);
#else
  (void)node;
#endif
}

// The node after `node` in document order within the subtree of `top` (attributes aside), or
// null when the subtree ends. With `enter` false, the children of `node` are skipped.
inline const TiXmlNode* NextInSubtree(const TiXmlNode* node, const TiXmlNode* top, bool enter = true) {
  if (enter) {
    if (const TiXmlNode* child = FirstChildOnAxes(node)) return child;
  }
  while (node && node != top) {
    if (const TiXmlNode* sibling = NextSiblingOnAxes(node)) return sibling;
    node = node->Parent();
  }
  return nullptr;
}

// The name as written (prefix included): elements, attributes and processing instructions
// (its target); empty for the others.
std::string_view NameOf(NodeRef node);
// The name after its prefix, if it has one.
std::string_view LocalNameOf(NodeRef node);

// The string-value; appended to `out`.
void AppendStringValue(NodeRef node, std::string& out);

// A processing instruction `<?target data?>` is kept as the unknown node "?target data?".
std::string_view ProcessingInstructionTarget(const TiXmlNode* node);
std::string_view ProcessingInstructionData(const TiXmlNode* node);

}  // namespace Quillet::XPath::detail
