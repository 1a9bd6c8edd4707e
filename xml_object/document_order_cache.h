// The answers of the index questions about one TinyXML tree, kept between questions so that a
// loop over every node of a document costs about one walk instead of one walk per question.
//
// Owns: a copy of what the walks of xml_tree_queries.h would answer for the tree as it stood
// when the cache was built. The answers are exactly theirs, in every tree, including trees whose
// non-element nodes were given children by the object's add operations (where the number
// "XmlNodeIndex(" gives and the one "Node from index" counts can differ):
//   - NodeAt          as NodeAtDocumentIndex
//   - IndexOf         as DocumentIndexOf
//   - Total           as TotalNodeCount
//   - SiblingsBefore  as PreviousSiblingCount
//
// Relies on: being dropped (Drop) by every change of the tree's links (a node added, deleted,
// or the document emptied or parsed) before the next question. Values and attributes do not
// take part in any answer, so changing them needs no drop. The cache keeps each node's number
// in the node's user data (TiXmlBase::SetUserData), which nothing else of the object uses for
// nodes; that costs no memory of its own. Beside it the cache holds one node pointer per
// kSampleStep nodes in document order and one mark per kSampleStep siblings in long sibling
// lists, so a built cache holds about 2 / kSampleStep pointers per node. Building walks the
// tree three times in loops (no recursion, so any depth is fine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class TiXmlDocument;
class TiXmlNode;

namespace Quillet {

class DocumentOrderCache {
 public:
  // Forgets every answer; the next question rebuilds them from the tree.
  void Drop();
  // Goes up by one at every Drop: answers taken from the tree (such as the object's selection of
  // nodes) that were made at one generation hold while it lasts.
  uint64_t Generation() const { return generation_; }

  // The node numbered `index` (from 0) in document order; null when the index is negative or
  // at or beyond the node total.
  TiXmlNode* NodeAt(TiXmlDocument& document, int64_t index);
  // The number that "XmlNodeIndex(" gives `node`, a node of `document`'s tree or the document
  // itself; -1 for null and for the document.
  int64_t IndexOf(TiXmlDocument& document, const TiXmlNode* node);
  // The number of nodes of the document.
  int64_t Total(TiXmlDocument& document);
  // The number of siblings before `node` (a node of `document`'s tree); -1 for null.
  int64_t SiblingsBefore(TiXmlDocument& document, const TiXmlNode* node);

  // One kept pointer per this many nodes: a question walks at most this many steps further.
  static constexpr int64_t kSampleStep = 16;

 private:
  void BuildIfDropped(TiXmlDocument& document);
  // Forgets the answers and frees their memory, without a new generation.
  void Reset();

  bool built_ = false;
  uint64_t generation_ = 0;
  int64_t total_ = 0;
  // Every kSampleStep-th node in document order, from node 0.
  std::vector<TiXmlNode*> orderSample_;
  // (node, position among its siblings) for every sibling at a position that is a positive
  // multiple of kSampleStep, sorted by node address.
  std::vector<std::pair<const TiXmlNode*, int64_t>> siblingMarks_;
};

}  // namespace Quillet
