// Read-only questions about a TinyXML tree that the XML object's navigation and expressions ask:
// document order, node counts, positions, value matching and the integer reading of attribute
// values.
//
// Owns nothing. Relies on TinyXML's parent/child/sibling links only. Every walk here follows
// those links in a loop (never recursion), so a tree nested 100 000 levels deep costs no stack,
// and every count is linear in the nodes it passes.
//
// Two orders meet here. Document order numbers the top-level nodes and, below them, enters the
// children of the top-level nodes whatever their kind but, deeper down, only the children of
// elements. The subtree count of a node counts all of its children and, below them, enters only
// elements. In a tree read from XML text only elements have children and the two agree.
#pragma once

#include <cstdint>
#include <string>

class TiXmlDocument;
class TiXmlNode;

namespace Quillet {

// The node after `node` in document order, or null after the last one. `node` must belong to
// the tree of `document` and must not be the document itself.
const TiXmlNode* NextInDocumentOrder(const TiXmlDocument& document, const TiXmlNode* node);

// The node numbered `index` (from 0) in document order; null when the index is negative or at or
// beyond the node total.
TiXmlNode* NodeAtDocumentIndex(TiXmlDocument& document, int64_t index);

// Children of `node`, plus the subtree count of every child that is an element; 0 for null.
int64_t SubtreeCount(const TiXmlNode* node);

// The number of nodes of the document: per top-level node, 1 plus its subtree count.
int64_t TotalNodeCount(const TiXmlDocument& document);

// The number of `node` in document order, counted backwards through its previous siblings and
// its ancestors; -1 for null and for a node without a parent (the document itself).
int64_t DocumentIndexOf(const TiXmlNode* node);

// The number of ancestors of `node` below the document: 0 for a top-level node; -1 for null and
// for a node that has no document among its ancestors (the document itself).
int64_t DepthBelowDocument(const TiXmlNode* node);

// The number of siblings before `node`; -1 for null.
int64_t PreviousSiblingCount(const TiXmlNode* node);

// The number of children of `node`; 0 for null.
int64_t ChildCount(const TiXmlNode* node);

// The `index`-th child (from 0) of `parent`; null when there is none or the index is negative.
TiXmlNode* ChildAt(TiXmlNode* parent, int64_t index);

// The first child of `parent` whose value equals `value` byte for byte; null when none does.
TiXmlNode* FirstChildWithValue(TiXmlNode* parent, const std::string& value);

// The first sibling after `node` whose value equals `value`; null when none does.
TiXmlNode* NextSiblingWithValue(TiXmlNode* node, const std::string& value);

// An attribute value read as a decimal integer: leading white space skipped, an optional sign,
// then digits up to the first other character. No digits give 0; values beyond the 32-bit range
// give the nearest limit. A null text gives 0.
int32_t ReadAttributeInteger(const char* text);

}  // namespace Quillet
