// Node navigation: the actions that move the cursor (`currentNode`) through the document.
//
// None of them changes the tree, the error record or `loadSucceeded`. Every one leaves the cursor
// where it is when its target does not exist, except "Root Node", which may set it to null.
// The index walks follow the tree's links in a loop (xml_tree_queries.h), so depth costs no
// stack; "Node from index" asks the object's cache of the document order (document_order_cache.h),
// so a loop over every node costs about one walk. `walkCounter` and `walkTarget` hold the walk's
// count and target as scratch.
#include "xml_object/extension.h"

#include "xml_object/xml_tree_queries.h"

#include <tinyxml.h>

#include <cstdint>

void Extension::RootNode() {
  currentNode = document->FirstChild();
}

void Extension::FirstChild() {
  if (currentNode && currentNode->FirstChild()) currentNode = currentNode->FirstChild();
}

void Extension::FindChild(const char16_t* value) {
  if (!currentNode) return;
  if (TiXmlNode* found = Quillet::FirstChildWithValue(currentNode, ToUtf8(value))) currentNode = found;
}

void Extension::LastChild() {
  if (currentNode && currentNode->LastChild()) currentNode = currentNode->LastChild();
}

void Extension::NextSibling() {
  if (currentNode && currentNode->NextSibling()) currentNode = currentNode->NextSibling();
}

void Extension::FindSibling(const char16_t* value) {
  if (!currentNode) return;
  if (TiXmlNode* found = Quillet::NextSiblingWithValue(currentNode, ToUtf8(value))) currentNode = found;
}

void Extension::PreviousSibling() {
  if (currentNode && currentNode->PreviousSibling()) currentNode = currentNode->PreviousSibling();
}

void Extension::ParentNode() {
  if (currentNode && currentNode->Parent()) currentNode = currentNode->Parent();
}

void Extension::NodeFromIndex(int index) {
  walkCounter = 0;
  walkTarget = index;
  if (TiXmlNode* found = orderCache.NodeAt(*document, index)) {
    walkCounter = index;
    currentNode = found;
  }
}

void Extension::SiblingFromIndex(int index) {
  walkTarget = index;
  walkCounter = 0;
  if (!currentNode || !currentNode->Parent()) return;
  if (TiXmlNode* found = Quillet::ChildAt(currentNode->Parent(), index)) {
    walkCounter = index;
    currentNode = found;
  }
}

void Extension::ChildFromIndex(int index) {
  walkTarget = index;
  walkCounter = 0;
  if (!currentNode) return;
  if (TiXmlNode* found = Quillet::ChildAt(currentNode, index)) {
    walkCounter = index;
    currentNode = found;
  }
}
