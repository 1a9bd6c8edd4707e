// The index answers of a tree, built once per state of its links (see document_order_cache.h).
//
// The number "XmlNodeIndex(" gives a node N is defined by a walk up from N (DocumentIndexOf):
//   index(N) = (N's parent is the document ? 0 : index(parent) + 1)
//            + the sum, over the siblings P before N, of 1 + subtree count(P),
// where the subtree count of X counts X's children, and below them the children of elements
// only. Building computes every subtree count bottom-up (kept in the nodes' user data for a
// moment), then turns them into numbers top-down, a parent numbering all of its children
// before any child numbers its own. Every node of the tree is numbered this way, whatever
// its kind, so the answer for a node the document order never enters is still the walk's.
#include "xml_object/document_order_cache.h"

#include "xml_object/xml_tree_queries.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace Quillet {

namespace {

int64_t Stored(const TiXmlNode* node) {
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(node->GetUserData()));
}

void Store(TiXmlNode* node, int64_t value) {
  node->SetUserData(reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}

using SiblingMark = std::pair<const TiXmlNode*, int64_t>;

// Marks are ordered by node address (std::less gives unrelated pointers a total order).
bool ByNode(const SiblingMark& a, const SiblingMark& b) {
  return std::less<const TiXmlNode*>()(a.first, b.first);
}

bool IsElement(const TiXmlNode* node) {
  return node->Type() == TiXmlNode::TINYXML_ELEMENT;
}

// The subtree count of `node` from the counts already stored in its children.
int64_t CountFromChildren(const TiXmlNode* node) {
  int64_t count = 0;
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
    count += 1 + (IsElement(child) ? Stored(child) : 0);
  return count;
}

// Stores the subtree count in every node of the tree, children before their parent.
void StoreSubtreeCounts(TiXmlDocument& document) {
  TiXmlNode* node = document.FirstChild();
  while (node) {
    while (node->FirstChild()) node = node->FirstChild();
    for (;;) {
      Store(node, CountFromChildren(node));
      if (TiXmlNode* next = node->NextSibling()) {
        node = next;
        break;
      }
      node = node->Parent();
      if (node == &document) {
        node = nullptr;
        break;
      }
    }
  }
}

}  // namespace

void DocumentOrderCache::Drop() {
  ++generation_;
  Reset();
}

void DocumentOrderCache::Reset() {
  built_ = false;
  total_ = 0;
  // The memory goes too: a dropped cache may never be asked again.
  std::vector<TiXmlNode*>().swap(orderSample_);
  std::vector<SiblingMark>().swap(siblingMarks_);
}

void DocumentOrderCache::BuildIfDropped(TiXmlDocument& document) {
  if (built_) return;
  Reset();
  StoreSubtreeCounts(document);

  // Numbers the children of `parent`, whose own number is `parentNumber` (-1 for the document),
  // replacing the subtree counts they hold; marks every kSampleStep-th sibling.
  auto numberChildren = [this](TiXmlNode* parent, int64_t parentNumber) {
    int64_t number = parentNumber + 1;
    int64_t position = 0;
    for (TiXmlNode* child = parent->FirstChild(); child; child = child->NextSibling(), ++position) {
      const int64_t count = Stored(child);
      Store(child, number);
      if (position > 0 && position % kSampleStep == 0) siblingMarks_.emplace_back(child, position);
      number += 1 + count;
    }
    return number;
  };
  total_ = numberChildren(&document, -1);
  // Pre-order over every node: each numbers its children as it is reached.
  TiXmlNode* node = document.FirstChild();
  while (node) {
    numberChildren(node, Stored(node));
    if (node->FirstChild()) {
      node = node->FirstChild();
      continue;
    }
    while (node && !node->NextSibling()) {
      node = node->Parent();
      if (node == &document) node = nullptr;
    }
    if (node) node = node->NextSibling();
  }
  std::sort(siblingMarks_.begin(), siblingMarks_.end(), ByNode);

  orderSample_.reserve(static_cast<size_t>(total_ / kSampleStep + 1));
  int64_t number = 0;
  for (const TiXmlNode* n = document.FirstChild(); n; n = NextInDocumentOrder(document, n), ++number)
    if (number % kSampleStep == 0) orderSample_.push_back(const_cast<TiXmlNode*>(n));
  built_ = true;
}

TiXmlNode* DocumentOrderCache::NodeAt(TiXmlDocument& document, int64_t index) {
  if (index < 0) return nullptr;
  BuildIfDropped(document);
  if (index >= total_) return nullptr;
  const size_t sample = static_cast<size_t>(index / kSampleStep);
  if (sample >= orderSample_.size()) return nullptr;
  const TiXmlNode* node = orderSample_[sample];
  for (int64_t step = index % kSampleStep; node && step > 0; --step) node = NextInDocumentOrder(document, node);
  return const_cast<TiXmlNode*>(node);
}

int64_t DocumentOrderCache::IndexOf(TiXmlDocument& document, const TiXmlNode* node) {
  if (!node || !node->Parent()) return -1;
  BuildIfDropped(document);
  return Stored(node);
}

int64_t DocumentOrderCache::Total(TiXmlDocument& document) {
  BuildIfDropped(document);
  return total_;
}

int64_t DocumentOrderCache::SiblingsBefore(TiXmlDocument& document, const TiXmlNode* node) {
  if (!node) return -1;
  // Fewer than kSampleStep siblings before it: counted directly, without building anything.
  const TiXmlNode* before = node;
  for (int64_t steps = 0; steps < kSampleStep; ++steps) {
    before = before->PreviousSibling();
    if (!before) return steps;
  }
  // Otherwise one of it and the kSampleStep - 1 siblings before it is marked.
  BuildIfDropped(document);
  const TiXmlNode* sibling = node;
  for (int64_t steps = 0; sibling && steps < kSampleStep; ++steps, sibling = sibling->PreviousSibling()) {
    const auto mark = std::lower_bound(siblingMarks_.begin(), siblingMarks_.end(), SiblingMark(sibling, 0), ByNode);
    if (mark != siblingMarks_.end() && mark->first == sibling) return mark->second + steps;
  }
  return PreviousSiblingCount(node);  // not reached while the cache matches the tree
}

}  // namespace Quillet
