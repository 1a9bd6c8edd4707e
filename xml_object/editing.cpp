// Editing the tree at the cursor: adding elements, comments and text, setting values, names and
// attributes, and deleting nodes and attributes.
//
// The add actions move the cursor to the node they added and "Delete Node" moves it to the
// parent; the others leave it where it is. None of them touches the error record or
// `loadSucceeded`. Names and values are stored unchanged; escaping happens only in printing.
//
// Every addition drops the index answers kept for the tree (orderCache). Every deletion first
// tells the auto-parse walks in progress what is about to be freed (they may be standing on it,
// see auto_parse.cpp; the same hooks drop the index answers), then frees subtrees bottom-up with
// ReleaseTreeIteratively, because TinyXML's own deletion recurses once per level of nesting.
// The cursor is never inside what is freed: only the cursor's children, or the cursor itself
// (which then moves to its parent), are deleted.
#include "xml_object/extension.h"

#include "xml_object/xml_tree_queries.h"
#include "xml_object/xml_tree_release.h"

#include <tinyxml.h>

#include <string>

namespace {

TiXmlElement* AsElement(TiXmlNode* node) {
  return node ? node->ToElement() : nullptr;
}

TiXmlAttribute* FindAttribute(TiXmlElement* element, const std::string& name) {
  for (TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
    if (attribute->NameTStr() == name) return attribute;
  return nullptr;
}

}  // namespace

void Extension::SetValue(const char16_t* value) {
  if (currentNode) currentNode->SetValue(ToUtf8(value));
}

void Extension::AddElement(const char16_t* name) {
  TiXmlNode* parent = currentNode ? currentNode : document;
  parent->LinkEndChild(new TiXmlElement(ToUtf8(name)));
  orderCache.Drop();
  currentNode = parent->LastChild();
}

void Extension::SetName(const char16_t* name) {
  if (TiXmlElement* element = AsElement(currentNode)) element->SetValue(ToUtf8(name));
}

void Extension::SetAttributeString(const char16_t* name, const char16_t* value) {
  if (TiXmlElement* element = AsElement(currentNode)) element->SetAttribute(ToUtf8(name), ToUtf8(value));
}

void Extension::SetAttributeValue(const char16_t* name, int value) {
  if (TiXmlElement* element = AsElement(currentNode)) element->SetAttribute(ToUtf8(name), std::to_string(value));
}

void Extension::RemoveAttribute(const char16_t* name) {
  TiXmlElement* element = AsElement(currentNode);
  if (!element) return;
  const std::string attributeName = ToUtf8(name);
  TiXmlAttribute* attribute = FindAttribute(element, attributeName);
  if (!attribute) return;
  BeforeAttributeRemoved(element, attribute);
  element->RemoveAttribute(attributeName);
}

void Extension::AddComment(const char16_t* text) {
  TiXmlNode* parent = currentNode ? currentNode : document;
  auto* comment = new TiXmlComment();
  comment->SetValue(ToUtf8(text));
  parent->LinkEndChild(comment);
  orderCache.Drop();
  currentNode = parent->LastChild();
}

void Extension::SetCommentText(const char16_t* text) {
  if (currentNode && currentNode->ToComment()) currentNode->SetValue(ToUtf8(text));
}

void Extension::AddText(const char16_t* text) {
  if (!currentNode) return;
  currentNode->LinkEndChild(new TiXmlText(ToUtf8(text)));
  orderCache.Drop();
  currentNode = currentNode->LastChild();
}

void Extension::SetText(const char16_t* text) {
  if (currentNode && currentNode->ToText()) currentNode->SetValue(ToUtf8(text));
}

void Extension::DeleteChildren() {
  if (!currentNode) return;
  BeforeChildrenDeleted(currentNode);
  Quillet::ReleaseTreeIteratively(currentNode);
}

void Extension::DeleteChild(const char16_t* value) {
  if (!currentNode) return;
  TiXmlNode* child = Quillet::FirstChildWithValue(currentNode, ToUtf8(value));
  if (!child) return;
  BeforeNodeDeleted(child);
  Quillet::ReleaseTreeIteratively(child);
  currentNode->RemoveChild(child);
}

void Extension::DeleteNode() {
  if (!currentNode) return;
  TiXmlNode* parent = currentNode->Parent();
  if (!parent) return;
  BeforeNodeDeleted(currentNode);
  Quillet::ReleaseTreeIteratively(currentNode);
  parent->RemoveChild(currentNode);
  currentNode = parent;
}
