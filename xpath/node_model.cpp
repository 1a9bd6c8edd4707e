// The XPath data model over TinyXML's tree (see node_model.h).
#include "xpath/node_model.h"

#include <tinyxml.h>

namespace Quillet::XPath::detail {

namespace {

bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

bool IsProcessingInstruction(const TiXmlNode* node) {
  const std::string& value = node->ValueStr();
  // Only an unknown node whose stored value starts and ends with '?' is a processing instruction.
  // The size of at least two lets ProcessingInstructionTarget and Data strip both '?' safely.
  return value.size() >= 2 && value.front() == '?' && value.back() == '?';
}

NodeKind KindOf(const TiXmlNode* node) {
  switch (node->Type()) {
    case TiXmlNode::TINYXML_DOCUMENT: return NodeKind::Root;
    case TiXmlNode::TINYXML_ELEMENT: return NodeKind::Element;
    case TiXmlNode::TINYXML_TEXT: return NodeKind::Text;
    case TiXmlNode::TINYXML_COMMENT: return NodeKind::Comment;
    // Other unknown nodes and, through the default, declarations become Other, which OnAxes leaves
    // off every axis.
    case TiXmlNode::TINYXML_UNKNOWN: return IsProcessingInstruction(node) ? NodeKind::ProcessingInstruction : NodeKind::Other;
    default: return NodeKind::Other;
  }
}

NodeKind KindOf(NodeRef node) {
  return node.attribute ? NodeKind::Attribute : KindOf(node.node);
}

bool IsAttribute(const TiXmlAttribute* attribute) {
  const std::string& name = attribute->NameTStr();
  if (name.compare(0, 5, "xmlns") != 0) return true;
  // 'xmlns' and 'xmlns:p' are declarations, while 'xmlns2' stays an attribute because its sixth
  // character is not ':'. Names that do not start with 'xmlns' return true above.
  return !(name.size() == 5 || name[5] == ':');
}

const TiXmlNode* LastChildOnAxes(const TiXmlNode* node) {
  if (!HasAxisChildren(node)) return nullptr;
  const TiXmlNode* child = node->LastChild();
  while (child && !OnAxes(child)) child = child->PreviousSibling();
  return child;
}

const TiXmlNode* PreviousSiblingOnAxes(const TiXmlNode* node) {
  const TiXmlNode* sibling = node->PreviousSibling();
  while (sibling && !OnAxes(sibling)) sibling = sibling->PreviousSibling();
  return sibling;
}

NodeRef ParentOf(NodeRef node) {
  // An attribute's NodeRef already carries its element in `node`, which becomes the parent.
  if (node.attribute) return {node.node, nullptr};
  return {node.node->Parent(), nullptr};
}

const TiXmlNode* TopOf(const TiXmlNode* node) {
  while (node->Parent()) node = node->Parent();
  return node;
}

std::string_view NameOf(NodeRef node) {
  if (node.attribute) return node.attribute->NameTStr();
  switch (KindOf(node.node)) {
    case NodeKind::Element: return node.node->ValueStr();
    case NodeKind::ProcessingInstruction: return ProcessingInstructionTarget(node.node);
    default: return {};
  }
}

std::string_view LocalNameOf(NodeRef node) {
  std::string_view name = NameOf(node);
  // A processing instruction's target is returned whole, colon and all.
  if (KindOf(node) == NodeKind::ProcessingInstruction) return name;
  const size_t colon = name.find(':');
  // Only the first colon splits: 'a:b:c' gives 'b:c'.
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void AppendStringValue(NodeRef node, std::string& out) {
  if (node.attribute) {
    out += node.attribute->ValueStr();
    return;
  }
  switch (KindOf(node.node)) {
    case NodeKind::Root:
    case NodeKind::Element:
      // Every text node below, in document order.
      for (const TiXmlNode* next = FirstChildOnAxes(node.node); next; next = NextInSubtree(next, node.node))
        if (next->Type() == TiXmlNode::TINYXML_TEXT) out += next->ValueStr();
      return;
    case NodeKind::ProcessingInstruction:
      out += ProcessingInstructionData(node.node);
      return;
    case NodeKind::Text:
    case NodeKind::Comment:
      out += node.node->ValueStr();
      return;
    // Other nodes add nothing.
    default:
      return;
  }
}

std::string_view ProcessingInstructionTarget(const TiXmlNode* node) {
  std::string_view value = node->ValueStr();
  value = value.substr(1, value.size() - 2);  // without the two '?'
  size_t end = 0;
  while (end < value.size() && !IsXmlSpace(value[end])) ++end;
  return value.substr(0, end);
}

std::string_view ProcessingInstructionData(const TiXmlNode* node) {
  std::string_view value = node->ValueStr();
  value = value.substr(1, value.size() - 2);
  size_t start = 0;
  while (start < value.size() && !IsXmlSpace(value[start])) ++start;
  while (start < value.size() && IsXmlSpace(value[start])) ++start;
  return value.substr(start);
}

}  // namespace Quillet::XPath::detail
