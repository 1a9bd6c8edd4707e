// XPath queries over the document: actions "Select Nodes", "For Each Selected Node" and "Go to
// First Match", conditions "On Selected Node" and "Expression Is True?", and the expressions of
// a query's string, number and node count and of the selection's size and index.
//
// Every query is evaluated at the cursor (at the document when the cursor is on no node) by the
// evaluator of xpath/, compiled through the object's query cache. A fault is the object's error 21 with the evaluator's message and the
// column where the expression goes wrong; an action or expression that needs a node and finds
// none records error 22.
//
// The selection is a list of nodes in document order. An attribute that matches stands for its
// element (as during "On Attribute", the cursor can only be on the element), and an element is
// selected once however many of its attributes match. The selection holds while the tree's links
// do not change: any addition, deletion or parse drops it, as it drops the answers of the node
// indices (orderCache's generation tells).
//
// "For Each Selected Node" walks a copy of the selection and raises "On Selected Node" once per
// node with the cursor on it. The events may change the tree: a node freed before its turn is
// skipped (every deletion tells the walks first, while the nodes are still alive, and each walk
// forgets what is about to be freed); nodes the events add are not visited; emptying the document
// ends the walk. A for-each started from an event of another runs to its end first.
#include "xml_object/extension.h"
#include "xml_object/walk_chain.h"

#include "xpath/xpath.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <string>
#include <unordered_map>

struct SelectionWalk {
  std::vector<TiXmlNode*> nodes;  // null once freed
  // Where each node not yet freed stands in `nodes`: built at the first removal during the walk,
  // since most walks remove nothing. Without the memory for it, removals search `nodes`.
  std::unordered_map<const TiXmlNode*, size_t> where;
  bool indexed = false;
  size_t index = 0;  // of the node being visited
  SelectionWalk* outer = nullptr;
};

namespace {

using Quillet::XPath::NodeRef;
using Quillet::XPath::Outcome;
using Quillet::XPath::Status;
using Quillet::XPath::ValueType;

int ClampToInt(size_t value) {
  return value > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

// The node the cursor goes to for a match: an attribute's element, else the node itself.
TiXmlNode* CursorNodeOf(NodeRef match) {
  return const_cast<TiXmlNode*>(match.node);
}

}  // namespace

bool Extension::RunQuery(const char16_t* expression, Outcome& outcome) {
  // Query texts are mostly ASCII, narrowed in one pass; any other text is converted in full.
  size_t length = 0;
  char16_t allUnits = 0;
  for (; expression && expression[length]; ++length) allUnits |= expression[length];
  if (allUnits < 0x80) {
    queryText.resize(length);
    std::copy(expression, expression + length, queryText.begin());
  } else {
    queryText = ToUtf8(expression);
  }
  TiXmlNode* context = currentNode ? currentNode : document;
  outcome = queries.Find(queryText).Evaluate({context, nullptr});
  if (outcome.status == Status::Ok) return true;
  if (outcome.status == Status::OutOfMemory) {
    RecordOutOfMemory();
    return false;
  }
  if (!document->Error() && !saveFailed && !queryError.flag) {
    queryError.flag = true;
    queryError.number = Quillet::kErrorMalformedQuery;
    if (outcome.column > 0) {
      queryError.text = "XPath error at column " + std::to_string(outcome.column) + ": " + outcome.message;
      queryError.row = 0;
      queryError.column = static_cast<int>(outcome.column > static_cast<size_t>(INT_MAX) ? INT_MAX : outcome.column - 1);
    } else {
      queryError.text = "XPath error: " + outcome.message;
      queryError.row = -1;
      queryError.column = -1;
    }
  }
  return false;
}

namespace {

// Records a query error (21 or 22) without a place in the text, unless an error is recorded already.
void RecordQueryError(Extension& object, int number, const char* text) {
  if (object.document->Error() || object.saveFailed || object.queryError.flag) return;
  object.queryError.flag = true;
  object.queryError.number = number;
  object.queryError.text = text;
  object.queryError.row = -1;
  object.queryError.column = -1;
}

void RecordNoMatch(Extension& object) {
  RecordQueryError(object, Quillet::kErrorNoMatchingNode, "No node matches the expression.");
}

// A query whose value is not a node-set, where nodes are needed.
void RecordNotNodes(Extension& object) {
  RecordQueryError(object, Quillet::kErrorMalformedQuery, "XPath error: the expression must select nodes");
}

}  // namespace

void Extension::SelectNodes(const char16_t* expression) {
  selection.clear();
  selectionGeneration = orderCache.Generation();
  Outcome outcome;
  if (!RunQuery(expression, outcome)) return;
  if (outcome.value.type != ValueType::NodeSet) {
    RecordNotNodes(*this);
    return;
  }
  selection.reserve(outcome.value.nodes.size());
  for (NodeRef match : outcome.value.nodes) {
    TiXmlNode* node = CursorNodeOf(match);
    if (selection.empty() || selection.back() != node) selection.push_back(node);
  }
}

void Extension::ForEachSelectedNode() {
  if (selectionGeneration != orderCache.Generation() || selection.empty()) return;
  SelectionWalk walk;
  walk.nodes = selection;
  const Quillet::WalkChainLink<SelectionWalk> registration(activeSelectionWalk, walk);
  for (size_t i = 0; i < walk.nodes.size(); ++i) {
    if (!walk.nodes[i]) continue;
    walk.index = i;
    currentNode = walk.nodes[i];
    RaiseTrigger(KindSelectedNode, ConditionOnSelectedNode);
  }
}

void Extension::BeforeSelectedNodesFreed(TiXmlNode* node, bool withNode) {
  if (!node) return;
  for (SelectionWalk* walk = activeSelectionWalk; walk; walk = walk->outer) {
    if (!walk->indexed) {
      try {
        walk->where.reserve(walk->nodes.size());
        for (size_t i = 0; i < walk->nodes.size(); ++i)
          if (walk->nodes[i]) walk->where.emplace(walk->nodes[i], i);
        walk->indexed = true;
      } catch (const std::bad_alloc&) {
        walk->where.clear();  // the nodes are about to be freed whatever happens: search instead
      }
    }
    if (walk->indexed && walk->where.empty()) continue;
    auto forget = [walk](const TiXmlNode* gone) {
      if (!walk->indexed) {
        for (TiXmlNode*& selected : walk->nodes)
          if (selected == gone) selected = nullptr;
        return;
      }
      const auto found = walk->where.find(gone);
      if (found == walk->where.end()) return;
      walk->nodes[found->second] = nullptr;
      walk->where.erase(found);
    };
    if (withNode) forget(node);
    // Every node below, whatever its kind, in a loop.
    for (const TiXmlNode* next = node->FirstChild(); next && !(walk->indexed && walk->where.empty());) {
      forget(next);
      if (next->FirstChild()) {
        next = next->FirstChild();
        continue;
      }
      while (next != node && !next->NextSibling()) next = next->Parent();
      next = next == node ? nullptr : next->NextSibling();
    }
  }
}

void Extension::GoToFirstMatch(const char16_t* expression) {
  Outcome outcome;
  if (!RunQuery(expression, outcome)) return;
  if (outcome.value.type != ValueType::NodeSet) {
    RecordNotNodes(*this);
    return;
  }
  if (outcome.value.nodes.empty()) {
    RecordNoMatch(*this);
    return;
  }
  currentNode = CursorNodeOf(outcome.value.nodes.front());
}

bool Extension::OnSelectedNode() {
  return triggerKind == KindSelectedNode;
}

bool Extension::ExpressionIsTrue(const char16_t* expression) {
  Outcome outcome;
  return RunQuery(expression, outcome) && Quillet::XPath::ToBoolean(outcome.value);
}

const char16_t* Extension::XPathString(const char16_t* expression) {
  Outcome outcome;
  if (!RunQuery(expression, outcome)) return ToHostText("");
  return ToHostText(Quillet::XPath::ToString(outcome.value));
}

float Extension::XPathNumber(const char16_t* expression) {
  Outcome outcome;
  if (!RunQuery(expression, outcome)) return 0;
  return static_cast<float>(Quillet::XPath::ToNumber(outcome.value));
}

int Extension::XPathCount(const char16_t* expression) {
  Outcome outcome;
  if (!RunQuery(expression, outcome)) return 0;
  if (outcome.value.type != ValueType::NodeSet) {
    RecordNotNodes(*this);
    return 0;
  }
  return ClampToInt(outcome.value.nodes.size());
}

int Extension::XPathSelectionSize() {
  if (selectionGeneration != orderCache.Generation()) return 0;
  return ClampToInt(selection.size());
}

int Extension::XPathSelectionIndex() {
  return activeSelectionWalk ? ClampToInt(activeSelectionWalk->index) : -1;
}
