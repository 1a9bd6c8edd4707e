// The auto-parse walk: actions "Start Parsing" and "Stop Parsing", the triggered conditions it
// raises ("On Element", "On Comment", "On Unknown", "On Text", "On Attribute") and the
// expressions "XmlAutoNodeIndex(" and "XmlAttribIndex(".
//
// The walk reports the document in document order, entering the children of elements only:
// "On Element" for an element, then "On Attribute" once per attribute (the list is read after
// "On Element" has run), then the element's children; one trigger for each comment, unknown and
// text node; nothing (but a number) for a declaration. It tests `autoParseRunning` only after a
// node has been reported completely, with its attributes and its subtree; a stopped walk thus
// still finishes the first child of each level below the node that stopped it, as a recursive
// walk would.
//
// The walk is iterative: an explicit stack of levels, one per depth, each holding the node being
// reported there. Trees can be 100 000 levels deep.
//
// Surviving the events. Every trigger runs the game's events synchronously, and they may free
// nodes and attributes the walk stands on or is about to visit. Every operation that frees
// anything tells the walks in progress first, while everything is still alive (BeforeNodeDeleted,
// BeforeChildrenDeleted, BeforeAttributeRemoved), and each walk repairs its own position then:
//   - a node being reported at some level is deleted ("Delete Node", "Delete Child" on its
//     parent): the walk notes the sibling that followed it at that moment as where that level
//     goes on, drops the deeper levels, and reports nothing more of the deleted subtree (no
//     further attributes, no children); if that noted sibling is deleted too before the walk
//     gets there, the one after it is noted instead;
//   - the children of a node on the walk's path are deleted ("Delete Children"): the level that
//     walked them ends, and the walk goes on after their parent's report;
//   - the document is emptied or replaced ("Delete Children" on the document, "Parse",
//     "Load File", "Load Encrypted File"): the walk ends; the new document is not walked;
//   - the attribute being reported is removed ("Remove Attribute"): the walk goes on with the
//     attribute that followed it at that moment (or, if that one goes too, the next after it);
//     after any removal "XmlAttribIndex(" becomes the position of the next attribute reported,
//     so that "XmlAttribName(" finds it; attributes added by the events are appended and
//     reported in turn.
// Nodes added by the events are simply met by the walk when it reaches them. The walk never
// reads a pointer it has not confirmed alive: a deleted node's own pointer is never compared
// again, only the noted successor, which the notifications keep alive.
//
// A walk started from an event of another walk runs to its end first; each walk keeps its own
// stack, and the walks in progress form a chain from the innermost (`activeWalk`) outwards, all of
// which hear every notification.
#include "xml_object/extension.h"
#include "xml_object/walk_chain.h"

#include "xml_object/xml_tree_queries.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct AutoParseWalk {
  // One per depth. The walk reports a level's node as soon as the level holds it, so a level
  // below the deepest is always one whose node is being reported (its subtree is being walked).
  struct Level {
    explicit Level(TiXmlNode* reported) : node(reported) {}
    // The node reported at this depth; once `gone`, where this level goes on (null: the level
    // ends), kept alive by the notifications.
    TiXmlNode* node;
    bool gone = false;
  };
  std::vector<Level> levels;
  AutoParseWalk* outer = nullptr;

  // The attribute list being reported, of the element reported at `attributeLevel`.
  TiXmlElement* attributeOwner = nullptr;
  size_t attributeLevel = 0;
  TiXmlAttribute* attribute = nullptr;           // meaningless once `attributeGone`
  TiXmlAttribute* attributeSuccessor = nullptr;  // once `attributeGone`: the next to report
  bool attributeGone = false;
  bool attributesRemoved = false;  // an attribute of the owner went during the trigger

  bool Alive(size_t index) const { return index < levels.size() && !levels[index].gone; }

  // Level `index` loses its node (or, with `successor` null, ends): deeper levels go with it.
  void MarkGone(size_t index, TiXmlNode* successor) {
    levels.resize(index + 1, Level(nullptr));
    levels[index].gone = true;
    levels[index].node = successor;
    if (attributeOwner && attributeLevel >= index) attributeOwner = nullptr;
  }
};

namespace {

int32_t AttributePosition(const TiXmlElement* element, const TiXmlAttribute* attribute) {
  int32_t position = 0;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a && a != attribute; a = a->Next()) ++position;
  return position;
}

}  // namespace

void Extension::BeforeNodeDeleted(TiXmlNode* node) {
  orderCache.Drop();
  BeforeSelectedNodesFreed(node, true);
  if (!activeWalk || !node) return;
  const int64_t depth = Quillet::DepthBelowDocument(node);
  if (depth < 0) return;
  const size_t index = static_cast<size_t>(depth);
  for (AutoParseWalk* walk = activeWalk; walk; walk = walk->outer) {
    if (index >= walk->levels.size()) continue;
    AutoParseWalk::Level& level = walk->levels[index];
    if (level.node != node) continue;
    if (level.gone)
      level.node = node->NextSibling();  // the noted successor goes too: note the one after it
    else
      walk->MarkGone(index, node->NextSibling());
  }
}

void Extension::BeforeChildrenDeleted(TiXmlNode* node) {
  orderCache.Drop();
  BeforeSelectedNodesFreed(node, false);
  if (!activeWalk || !node || !node->FirstChild()) return;
  if (node == document) {
    for (AutoParseWalk* walk = activeWalk; walk; walk = walk->outer)
      if (!walk->levels.empty()) walk->MarkGone(0, nullptr);
    return;
  }
  const int64_t depth = Quillet::DepthBelowDocument(node);
  if (depth < 0) return;
  const size_t parentIndex = static_cast<size_t>(depth);
  for (AutoParseWalk* walk = activeWalk; walk; walk = walk->outer) {
    // A level below `node` exists only while `node` itself is being reported above it.
    if (parentIndex + 1 < walk->levels.size() && walk->Alive(parentIndex) && walk->levels[parentIndex].node == node)
      walk->MarkGone(parentIndex + 1, nullptr);
  }
}

void Extension::BeforeAttributeRemoved(TiXmlElement* element, TiXmlAttribute* attribute) {
  for (AutoParseWalk* walk = activeWalk; walk; walk = walk->outer) {
    if (walk->attributeOwner != element) continue;
    walk->attributesRemoved = true;
    if (!walk->attributeGone && walk->attribute == attribute) {
      walk->attributeGone = true;
      walk->attributeSuccessor = attribute->Next();
    } else if (walk->attributeGone && walk->attributeSuccessor == attribute) {
      walk->attributeSuccessor = attribute->Next();
    }
  }
}

// Reports the attributes of `element`, reported at level `index`, each with "On Attribute".
// Ends early once the element is gone.
void Extension::ReportAttributes(AutoParseWalk& walk, size_t index, TiXmlElement* element) {
  autoAttributeIndex = 0;
  walk.attributeOwner = element;
  walk.attributeLevel = index;
  walk.attribute = element->FirstAttribute();
  walk.attributeGone = false;
  walk.attributesRemoved = false;
  while (walk.attribute) {
    RaiseTrigger(KindAttribute, ConditionOnAttribute);
    if (!walk.Alive(index)) break;
    TiXmlAttribute* next = walk.attributeGone ? walk.attributeSuccessor : walk.attribute->Next();
    if (!next) break;
    // The index goes up by one per attribute; after a removal it is the next attribute's
    // position, so that "XmlAttribName(" still finds it there.
    if (walk.attributesRemoved)
      autoAttributeIndex = AttributePosition(element, next);
    else
      ++autoAttributeIndex;
    walk.attribute = next;
    walk.attributeGone = false;
    walk.attributeSuccessor = nullptr;
    walk.attributesRemoved = false;
  }
  walk.attributeOwner = nullptr;
  walk.attribute = nullptr;
}

void Extension::StartParsing() {
  autoParseRunning = true;
  autoNodeCount = 0;

  TiXmlNode* first = document->FirstChild();
  if (!first) return;
  AutoParseWalk walk;
  const Quillet::WalkChainLink<AutoParseWalk> registration(activeWalk, walk);
  walk.levels.reserve(16);
  walk.levels.emplace_back(first);

  for (;;) {
    // Report the node of the deepest level. The triggers run the game's events, which may
    // delete it: `walk.Alive` says whether it is still there (the tree itself is re-read only
    // through pointers the notifications keep valid).
    const size_t index = walk.levels.size() - 1;
    TiXmlNode* node = walk.levels[index].node;
    ++autoNodeCount;
    currentNode = node;
    switch (node->Type()) {
      case TiXmlNode::TINYXML_ELEMENT: {
        RaiseTrigger(KindElement, ConditionOnElement);
        if (!walk.Alive(index)) break;
        // The type says what the node is; no virtual cast needed.
        ReportAttributes(walk, index, static_cast<TiXmlElement*>(node));
        if (!walk.Alive(index)) break;
        if (TiXmlNode* child = node->FirstChild()) {
          walk.levels.emplace_back(child);
          continue;
        }
        break;
      }
      case TiXmlNode::TINYXML_COMMENT:
        RaiseTrigger(KindComment, ConditionOnComment);
        break;
      case TiXmlNode::TINYXML_UNKNOWN:
        RaiseTrigger(KindUnknown, ConditionOnUnknown);
        break;
      case TiXmlNode::TINYXML_TEXT:
        RaiseTrigger(KindText, ConditionOnText);
        break;
      default:
        break;  // a declaration is counted but raises nothing
    }

    // The deepest level's node has been reported completely (a leaf, a finished subtree, or a
    // node the events deleted): stop here if asked to, else go on with its next sibling; a
    // level without one ends, and its parent's node is complete in turn.
    for (;;) {
      if (walk.levels.empty() || !autoParseRunning) return;
      AutoParseWalk::Level& level = walk.levels.back();
      TiXmlNode* next = level.gone ? level.node : level.node->NextSibling();
      if (next) {
        level.node = next;
        level.gone = false;
        break;
      }
      walk.levels.pop_back();
    }
  }
}

void Extension::StopParsing() {
  autoParseRunning = false;
}

bool Extension::OnElement() {
  return triggerKind == KindElement;
}
bool Extension::OnComment() {
  return triggerKind == KindComment;
}
bool Extension::OnUnknown() {
  return triggerKind == KindUnknown;
}
bool Extension::OnText() {
  return triggerKind == KindText;
}
bool Extension::OnAttribute() {
  return triggerKind == KindAttribute;
}

int Extension::XmlAutoNodeIndex() {
  return autoNodeCount - 1;
}

int Extension::XmlAttribIndex() {
  return autoAttributeIndex;
}
