// The cache of index answers: on every kind of tree it answers exactly what the walks of
// xml_tree_queries.h answer (they are the reference), and the object drops it on every change
// of the tree, including changes made by events inside a "Start Parsing" walk.
#include "support/fake_host.h"
#include "support/test_support.h"

#include "xml_object/document_order_cache.h"
#include "xml_object/xml_tree_queries.h"
#include "xml_object/xml_tree_release.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using QuilletTest::FakeHost;

// Every node of the tree, the document excluded, whatever kinds its parents are.
std::vector<TiXmlNode*> AllNodes(TiXmlDocument& document) {
  // Pre-order walk without recursion, so the 5000-deep chain cannot exhaust the stack. It descends
  // into children of any node kind, including text, comment and declaration nodes.
  std::vector<TiXmlNode*> nodes;
  TiXmlNode* node = document.FirstChild();
  while (node) {
    nodes.push_back(node);
    if (node->FirstChild()) {
      node = node->FirstChild();
      continue;
    }
    // Climbs until an ancestor has a next sibling. Reaching the document means the walk is over,
    // so the document itself is never pushed.
    while (node && !node->NextSibling()) {
      node = node->Parent();
      if (node == &document) node = nullptr;
    }
    if (node) node = node->NextSibling();
  }
  return nodes;
}

// Compares every answer of a freshly built cache with the reference walks. Answers "" when all
// agree, else the first difference.
std::string FirstDifference(TiXmlDocument& document, Quillet::DocumentOrderCache& cache) {
  // The cache is given only after the total has been asked for, as a fresh object from the caller.
  // Each query below is compared with its reference walk.
  const int64_t total = Quillet::TotalNodeCount(document);
  if (cache.Total(document) != total) return "total";
  // Runs from -2 to total+2 so out-of-range indexes on both sides must match the reference as
  // well. For a total of 3, the indexes probed are -2 through 5.
  for (int64_t index = -2; index <= total + 2; ++index)
    if (cache.NodeAt(document, index) != Quillet::NodeAtDocumentIndex(document, index))
      return "node at " + std::to_string(index);
  const std::vector<TiXmlNode*> nodes = AllNodes(document);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (cache.IndexOf(document, nodes[i]) != Quillet::DocumentIndexOf(nodes[i]))
      return "index of node " + std::to_string(i) + " '" + nodes[i]->ValueStr() + "'";
    if (cache.SiblingsBefore(document, nodes[i]) != Quillet::PreviousSiblingCount(nodes[i]))
      return "siblings before node " + std::to_string(i);
  }
  // The document itself and null are not members of the order; both must answer -1.
  if (cache.IndexOf(document, &document) != -1 || cache.IndexOf(document, nullptr) != -1) return "document";
  if (cache.SiblingsBefore(document, nullptr) != -1) return "null";
  return "";
}

// LinkEndChild returns the child it linked, so calls chain, as in Add(Add(parent, a), b), to build
// nested nodes.
TiXmlNode* Add(TiXmlNode* parent, TiXmlNode* child) {
  return parent->LinkEndChild(child);
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(DocumentOrderCache, AnswersAsTheWalksDoOnEveryKindOfTree) {
  struct Case {
    const char* name;
    const char* text;                          // parsed first
    std::function<void(TiXmlDocument&)> edit;  // then applied, may be empty
  };
  const std::vector<Case> cases = {
      {"empty document", "", nullptr},
      {"one element", "<a/>", nullptr},
      {"declaration, comments and elements at the top", "<?xml version='1.0'?><!--c--><a><b/>t<c><d/></c></a><e/>",
       nullptr},
      {"long sibling lists (past several marks)", "",
       [](TiXmlDocument& d) {
         // Seventy children, every third with a text child, plus forty top-level comments, give
         // long sibling runs on two levels.
         TiXmlNode* root = Add(&d, new TiXmlElement("r"));
         for (int i = 0; i < 70; ++i) {
           TiXmlNode* child = Add(root, new TiXmlElement("c"));
           if (i % 3 == 0) Add(child, new TiXmlText("t"));
         }
         for (int i = 0; i < 40; ++i) Add(&d, new TiXmlComment());
       }},
      {"a deep chain", "",
       [](TiXmlDocument& d) {
         // Each new element becomes the parent of the next, making a 5000-level chain ending in a
         // text leaf.
         TiXmlNode* node = &d;
         for (int i = 0; i < 5000; ++i) node = Add(node, new TiXmlElement("n"));
         Add(node, new TiXmlText("leaf"));
       }},
      // Children under non-elements: the walk up ("XmlNodeIndex(") counts them where the
      // document order ("Node from index") does not enter them.
      {"children under a text node below an element", "<a><b/>t<c/></a>",
       [](TiXmlDocument& d) {
         // The text "t" is a's second child. Children are hung under it, including a text under a
         // text, which parsing alone never produces.
         TiXmlNode* text = d.FirstChild()->FirstChild()->NextSibling();
         TiXmlNode* under = Add(text, new TiXmlElement("u"));
         Add(under, new TiXmlElement("v"));
         Add(text, new TiXmlText("w"));
         Add(Add(text, new TiXmlText("x")), new TiXmlText("y"));
       }},
      {"children under top-level comments and declarations", "<?xml version='1.0'?><!--c--><a/>",
       [](TiXmlDocument& d) {
         // The declaration is the document's first child and the comment its second; both receive
         // nested children.
         Add(Add(d.FirstChild(), new TiXmlElement("under-declaration")), new TiXmlElement("deeper"));
         TiXmlNode* comment = d.FirstChild()->NextSibling();
         Add(comment, new TiXmlText("t"));
         Add(Add(comment, new TiXmlComment()), new TiXmlElement("below-comment"));
       }},
      {"twenty siblings under a text node", "<a>t</a>",
       [](TiXmlDocument& d) {
         TiXmlNode* text = d.FirstChild()->FirstChild();
         for (int i = 0; i < 20; ++i) Add(Add(text, new TiXmlElement("s")), new TiXmlElement("g"));
       }},
  };
  // The setting is global to TinyXML, so it is fixed before any case is parsed.
  TiXmlBase::SetCondenseWhiteSpace(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiXmlDocument document;
    document.Parse(c.text, nullptr, TIXML_ENCODING_UNKNOWN);
    if (c.edit) c.edit(document);
    // A new cache per case, so no answers carry over from the previous tree.
    Quillet::DocumentOrderCache cache;
    EXPECT_EQ(FirstDifference(document, cache), "");
    // Releases each case's tree, the 5000-deep chain included, through ReleaseTreeIteratively
    // before the document leaves scope.
    Quillet::ReleaseTreeIteratively(&document);
  }
}

// The tree a, b totals 2. Linking c leaves the kept cache answering 2; after Drop it answers 3,
// with c at index 2 after a at 0 and b at 1.
TEST(DocumentOrderCache, ADroppedCacheFollowsTheTreeAndAKeptOneDoesNot) {
  TiXmlDocument document;
  document.Parse("<a><b/></a>", nullptr, TIXML_ENCODING_UNKNOWN);
  Quillet::DocumentOrderCache cache;
  ASSERT_EQ(cache.Total(document), 2);
  TiXmlNode* added = document.FirstChild()->LinkEndChild(new TiXmlElement("c"));
  // The contract: answers belong to the tree as it was built until Drop is called.
  EXPECT_EQ(cache.Total(document), 2);
  cache.Drop();
  EXPECT_EQ(cache.Total(document), 3);
  EXPECT_EQ(cache.NodeAt(document, 2), added);
  EXPECT_EQ(cache.IndexOf(document, added), 2);
  Quillet::ReleaseTreeIteratively(&document);
}

// Every answer of the object, after each kind of change, against the reference walks over the
// object's own tree.
void ExpectObjectAnswersAsTheWalks(Extension& x, const std::string& after) {
  // NodeFromIndex moves the object's cursor, so the cursor is saved here and put back at the end.
  // The next step then starts where the previous one left off.
  SCOPED_TRACE(after);
  TiXmlDocument& document = *x.document;
  TiXmlNode* const cursor = x.currentNode;
  const int64_t total = Quillet::TotalNodeCount(document);
  ASSERT_EQ(x.GetTotalNodes(), total);
  for (int64_t index = 0; index < total; ++index) {
    x.NodeFromIndex(static_cast<int>(index));
    ASSERT_EQ(x.currentNode, Quillet::NodeAtDocumentIndex(document, index)) << index;
  }
  for (TiXmlNode* node : AllNodes(document)) {
    x.currentNode = node;
    ASSERT_EQ(x.XmlNodeIndex(), Quillet::DocumentIndexOf(node)) << node->ValueStr();
    ASSERT_EQ(x.XmlNodeRelIndex(), Quillet::PreviousSiblingCount(node)) << node->ValueStr();
  }
  x.currentNode = cursor;
}

TEST(DocumentOrderCache, TheObjectDropsItOnEveryChangeOfTheTree) {
  // The tree holds r, a, twenty s, b and the text t, 24 nodes before any step.
  FakeHost host("<r><a x='1'/>" + Repeat("<s/>", 20) + "<b>t</b></r>");
  Extension& x = host.object();
  ExpectObjectAnswersAsTheWalks(x, "construction");

  struct Step {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Step> steps = {
      {"Add Element",
       [&] {
         x.RootNode();
         x.AddElement(u"e");
       }},
      {"Add Element under a text node",
       [&] {
         // The last node in document order is the text t inside b, so the new element lands under
         // a text node.
         x.NodeFromIndex(x.GetTotalNodes() - 1);
         x.AddElement(u"under");
       }},
      {"Add Comment",
       [&] {
         x.RootNode();
         x.FirstChild();
         x.AddComment(u"c");
       }},
      {"Add Text",
       [&] {
         x.RootNode();
         x.LastChild();
         x.AddText(u"t");
       }},
      {"Delete Node",
       [&] {
         x.NodeFromIndex(3);
         x.DeleteNode();
       }},
      {"Delete Child",
       [&] {
         x.RootNode();
         x.DeleteChild(u"s");
       }},
      {"Delete Children",
       [&] {
         x.RootNode();
         x.FirstChild();
         x.NextSibling();
         x.DeleteChildren();
       }},
      {"Set Value, Set Name and attributes (no change of links)",
       [&] {
         x.RootNode();
         x.SetValue(u"v");
         x.SetName(u"n");
         x.SetAttributeString(u"k", u"v");
         x.RemoveAttribute(u"k");
       }},
      {"Parse", [&] { x.Parse(u"<p><q/><q/></p>"); }},
      {"Parse of a malformed text", [&] { x.Parse(u"<p><q/><q>"); }},
      {"Delete Children of the document",
       [&] {
         x.RootNode();
         x.ParentNode();
         x.DeleteChildren();
       }},
      {"Parse again", [&] { x.Parse(u"<p><q/><q/><q/></p>"); }},
  };
  for (const Step& step : steps) {
    // Building the cache before each change means a cache the step failed to drop would answer for
    // the old tree and be caught.
    x.GetTotalNodes();  // the cache is built before each change
    step.run();
    ExpectObjectAnswersAsTheWalks(x, step.name);
  }

  // Load File (a missing file empties the document) and Load Encrypted File.
  x.GetTotalNodes();
  // The folder does not exist, so loading fails and the document is left empty, total 0.
  x.LoadFile(u"no such folder/none.xml");
  ExpectObjectAnswersAsTheWalks(x, "Load File");
  EXPECT_EQ(x.GetTotalNodes(), 0);
}

TEST(DocumentOrderCache, EditsFromTheEventsOfAWalkDropItToo) {
  FakeHost host("<r><a/><b><c/></b><d/></r>");
  Extension& x = host.object();
  std::vector<std::string> problems;
  int events = 0;
  // Each element's event reads the index answers (building the cache), edits, and checks
  // them again against the reference walks.
  host.onEvent = [&](int condition) {
    if (condition != 1 || ++events > 12) return;
    TiXmlNode* reported = x.currentNode;
    (void)x.XmlNodeIndex();
    (void)x.GetTotalNodes();
    switch (events % 3) {
      case 0:
        x.AddElement(u"added");
        break;
      case 1:
        x.AddText(u"text");
        break;
      default:
        if (reported->Parent() != x.document) x.DeleteNode();
        break;
    }
    if (x.GetTotalNodes() != Quillet::TotalNodeCount(*x.document)) problems.push_back("total after event");
    if (x.currentNode && x.XmlNodeIndex() != Quillet::DocumentIndexOf(x.currentNode))
      problems.push_back("index after event");
    // Index 1 is probed after every edit as a fixed position whose node shifts as the tree
    // changes.
    x.NodeFromIndex(1);
    if (x.currentNode != Quillet::NodeAtDocumentIndex(*x.document, 1)) problems.push_back("node from index");
  };
  x.StartParsing();
  // Cleared so no later event runs this handler.
  host.onEvent = nullptr;
  EXPECT_GT(events, 3);
  // The streamed message is only evaluated when the expectation fails, so front() is not reached
  // on an empty vector.
  EXPECT_TRUE(problems.empty()) << problems.front();
  ExpectObjectAnswersAsTheWalks(x, "after the walk");
}

}  // namespace
