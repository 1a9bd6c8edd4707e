// Node and attribute expressions, and the condition "Node Has Children?": they read the document
// at the cursor and change nothing.
//
// Text results go to the host through ToHostText; every empty result is the empty host text.
// The counts and positions walk the tree's links in loops (xml_tree_queries.h), so they cost
// no stack whatever the depth and time linear in the nodes they pass. "GetTotalNodes(",
// "XmlNodeIndex(" and "XmlNodeRelIndex(" ask the object's cache of those answers
// (document_order_cache.h) instead, so that a loop over every node costs about one walk.
#include "xml_object/extension.h"

#include "xml_object/xml_tree_queries.h"

#include <tinyxml.h>

#include <climits>
#include <cstdint>

namespace {

const TiXmlElement* AsElement(const TiXmlNode* node) {
  return node ? node->ToElement() : nullptr;
}

const char* AttributeOf(const TiXmlNode* node, const std::string& name) {
  const TiXmlElement* element = AsElement(node);
  return element ? element->Attribute(name.c_str()) : nullptr;
}

const TiXmlNode* ParentOf(const TiXmlNode* node) {
  return node ? node->Parent() : nullptr;
}

// The expressions answer 32-bit integers; a count beyond that range (not reachable in memory a
// 32-bit host has) is held at the limit.
int Clamp(int64_t value) {
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

const char16_t* Extension::XmlNodeValue() {
  return ToHostText(currentNode ? currentNode->Value() : "");
}

int Extension::XmlNodeType() {
  return currentNode ? currentNode->Type() : -1;
}

const char16_t* Extension::XmlElemName() {
  return ToHostText(AsElement(currentNode) ? currentNode->Value() : "");
}

const char16_t* Extension::XmlElemAttribStr(const char16_t* name) {
  return ToHostText(AttributeOf(currentNode, ToUtf8(name)));
}

int Extension::XmlElemAttribVal(const char16_t* name) {
  return Quillet::ReadAttributeInteger(AttributeOf(currentNode, ToUtf8(name)));
}

const char16_t* Extension::XmlParentName() {
  const TiXmlNode* parent = ParentOf(currentNode);
  return ToHostText(AsElement(parent) ? parent->Value() : "");
}

const char16_t* Extension::XmlParentAttribStr(const char16_t* name) {
  return ToHostText(AttributeOf(ParentOf(currentNode), ToUtf8(name)));
}

int Extension::XmlParentAttribVal(const char16_t* name) {
  return Quillet::ReadAttributeInteger(AttributeOf(ParentOf(currentNode), ToUtf8(name)));
}

const char16_t* Extension::GetComStr() {
  return ToHostText(currentNode && currentNode->ToComment() ? currentNode->Value() : "");
}

const char16_t* Extension::GetTextVal() {
  return ToHostText(currentNode && currentNode->ToText() ? currentNode->Value() : "");
}

const char16_t* Extension::GetUnknownText() {
  return ToHostText(currentNode && currentNode->ToUnknown() ? currentNode->Value() : "");
}

const char16_t* Extension::GetChildText() {
  if (currentNode) {
    for (const TiXmlNode* child = currentNode->FirstChild(); child; child = child->NextSibling())
      if (child->ToText()) return ToHostText(child->Value());
  }
  return ToHostText("");
}

int Extension::GetChildNum() {
  return Clamp(Quillet::ChildCount(currentNode));
}

int Extension::GetParChildNum() {
  return Clamp(Quillet::ChildCount(ParentOf(currentNode)));
}

int Extension::GetTotalNodes() {
  return Clamp(orderCache.Total(*document));
}

int Extension::XmlNodeIndex() {
  walkCounter = 0;
  walkTarget = 0;
  return Clamp(orderCache.IndexOf(*document, currentNode));
}

int Extension::XmlNodeRelIndex() {
  return Clamp(orderCache.SiblingsBefore(*document, currentNode));
}

int Extension::XmlNodeDepth() {
  return Clamp(Quillet::DepthBelowDocument(currentNode));
}

const char16_t* Extension::XmlAttribName(int index) {
  const TiXmlElement* element = AsElement(currentNode);
  if (element && index >= 0) {
    int position = 0;
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute;
         attribute = attribute->Next(), ++position)
      if (position == index) return ToHostText(attribute->Name());
  }
  return ToHostText("");
}

int Extension::XmlAttribTotal() {
  const TiXmlElement* element = AsElement(currentNode);
  if (!element) return -1;
  int total = 0;
  for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) ++total;
  return total;
}

bool Extension::NodeHasChildren() {
  return currentNode && currentNode->FirstChild();
}
