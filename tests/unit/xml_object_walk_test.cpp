// The auto-parse walk ("Start Parsing"): its order and numbering, "Stop Parsing", nested walks,
// and its survival of events that free what it stands on or is about to visit. The suite runs
// under AddressSanitizer, which turns any read of a freed node or attribute into a failure.
#include "support/fake_host.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using QuilletTest::FakeHost;

enum Condition { OnElement = 1, OnComment = 2, OnUnknown = 3, OnText = 4, OnAttribute = 7 };

using QuilletTest::U16;
using QuilletTest::U8;

// Records one line per trigger: the kind, the reported node's value, its walk number; for
// attributes the index and the name found at that index.
struct WalkLog {
  std::vector<std::string> lines;
  void Record(Extension& x, int condition) {
    std::string line;
    switch (condition) {
      case OnElement:
        line = "E " + U8(x.XmlNodeValue());
        break;
      case OnComment:
        line = "C " + U8(x.GetComStr());
        break;
      case OnUnknown:
        line = "U " + U8(x.GetUnknownText());
        break;
      case OnText:
        line = "T " + U8(x.GetTextVal());
        break;
      case OnAttribute: {
        const int index = x.XmlAttribIndex();
        lines.push_back("A " + std::to_string(index) + " " + U8(x.XmlAttribName(index)));
        return;
      }
      default:
        line = "? " + std::to_string(condition);
    }
    lines.push_back(line + " " + std::to_string(x.XmlAutoNodeIndex()));
  }
};

std::string DocText(Extension& x) {
  return U8(x.GetDocText());
}

TEST(XmlObjectWalk, ReportsDocumentOrderNumbersAndAttributes) {
  FakeHost host("<?xml version=\"1.0\"?><a x=\"1\" y=\"2\"><!--c--><b>t</b><?pi?></a><z/>");
  Extension& x = host.object();
  EXPECT_EQ(x.XmlAutoNodeIndex(), -1);
  EXPECT_EQ(x.XmlAttribIndex(), 0);
  WalkLog log;
  host.onEvent = [&](int condition) { log.Record(x, condition); };
  x.StartParsing();
  const std::vector<std::string> expected = {"E a 1", "A 0 x", "A 1 y", "C c 2", "E b 3", "T t 4", "U ?pi? 5", "E z 6"};
  EXPECT_EQ(log.lines, expected);
  EXPECT_EQ(x.XmlAutoNodeIndex(), 6);
  EXPECT_EQ(x.XmlAttribIndex(), 0);  // z has no attributes
  EXPECT_EQ(U8(x.XmlNodeValue()), "z");
  // Outside a trigger every triggered condition is false.
  EXPECT_FALSE(x.OnElement() || x.OnComment() || x.OnUnknown() || x.OnText() || x.OnAttribute());
}

TEST(XmlObjectWalk, EnteredChildrenFollowTheEventsEditsAndAreNotStolenByCursorMoves) {
  FakeHost host("<r><a/><b/></r>");
  Extension& x = host.object();
  WalkLog log;
  host.onEvent = [&](int condition) {
    log.Record(x, condition);
    if (condition != OnElement) return;
    const std::string name = U8(x.XmlNodeValue());
    if (name == "a") {
      x.AddElement(U16("new").c_str());  // a child of a: reported next
      x.SetAttributeString(u"k", u"v");  // on the new element
    }
    if (name == "r") x.RootNode();  // moving the cursor does not move the walk
  };
  x.StartParsing();
  const std::vector<std::string> expected = {"E r 0", "E a 1", "E new 2", "A 0 k", "E b 3"};
  EXPECT_EQ(log.lines, expected);
}

TEST(XmlObjectWalk, StopParsingFinishesTheCurrentNodeAndTheFirstChildOfEachLevelBelow) {
  FakeHost host("<r k=\"v\"><a><b/><c/></a><d/></r><s/>");
  Extension& x = host.object();
  WalkLog log;
  host.onEvent = [&](int condition) {
    log.Record(x, condition);
    if (condition == OnElement && U8(x.XmlNodeValue()) == "r") x.StopParsing();
  };
  x.StartParsing();
  const std::vector<std::string> expected = {"E r 0", "A 0 k", "E a 1", "E b 2"};
  EXPECT_EQ(log.lines, expected);

  // The next walk runs again from the start.
  log.lines.clear();
  host.onEvent = [&](int condition) { log.Record(x, condition); };
  x.StartParsing();
  const std::vector<std::string> again = {"E r 0", "A 0 k", "E a 1", "E b 2", "E c 3", "E d 4", "E s 5"};
  EXPECT_EQ(log.lines, again);
}

// One row per kind of deletion an event may make during the walk.
struct DeletionCase {
  const char* name;
  const char* xml;
  int condition;     // the trigger whose event edits
  const char* when;  // ... for this node value (or attribute index as text for attributes)
  std::function<void(Extension&)> edit;
  std::vector<std::string> reported;  // the kinds and values reported, in order
  const char* documentAfter;
};

TEST(XmlObjectWalk, GoesOnFromTheNearestSurvivingPositionWhateverTheEventsDelete) {
  const std::vector<DeletionCase> cases = {
      {"Delete Node on the reported element skips its subtree",
       "<r><a><x/></a><b/></r>",
       OnElement,
       "a",
       [](Extension& x) { x.DeleteNode(); },
       {"E r", "E a", "E b"},
       "<r><b /></r>"},
      {"Delete Node during On Attribute ends the element's attributes",
       "<r><a p=\"1\" q=\"2\"><x/></a><b/></r>",
       OnAttribute,
       "0",
       [](Extension& x) { x.DeleteNode(); },
       {"E r", "E a", "A 0", "E b"},
       "<r><b /></r>"},
      {"Delete Node of an ancestor from a text",
       "<r><a><b>t</b><c/></a><d/></r>",
       OnText,
       "t",
       [](Extension& x) {
         x.ParentNode();
         x.ParentNode();
         x.DeleteNode();
       },
       {"E r", "E a", "E b", "T t", "E d"},
       "<r><d /></r>"},
      {"Delete Child of the next sibling",
       "<r><a/><b/><c/></r>",
       OnElement,
       "a",
       [](Extension& x) {
         x.ParentNode();
         x.DeleteChild(u"b");
       },
       {"E r", "E a", "E c"},
       "<r><a /><c /></r>"},
      {"Delete Child of the reported node, then of its successor",
       "<r><a/><b/><c/></r>",
       OnElement,
       "a",
       [](Extension& x) {
         x.ParentNode();
         x.DeleteChild(u"a");
         x.DeleteChild(u"b");
       },
       {"E r", "E a", "E c"},
       "<r><c /></r>"},
      {"Delete Children of an ancestor",
       "<r><a><b/><c/></a><d/></r>",
       OnElement,
       "b",
       [](Extension& x) {
         x.ParentNode();
         x.DeleteChildren();
       },
       {"E r", "E a", "E b", "E d"},
       "<r><a /><d /></r>"},
      {"Delete Children of the reported element",
       "<r><a><b/></a><d/></r>",
       OnElement,
       "a",
       [](Extension& x) { x.DeleteChildren(); },
       {"E r", "E a", "E d"},
       "<r><a /><d /></r>"},
      {"Delete Children of the document ends the walk",
       "<r><a/></r><s/>",
       OnElement,
       "a",
       [](Extension& x) {
         x.RootNode();
         x.ParentNode();
         x.DeleteChildren();
       },
       {"E r", "E a"},
       ""},
      {"Delete Node of a top-level comment",
       "<!--c--><s/>",
       OnComment,
       "c",
       [](Extension& x) { x.DeleteNode(); },
       {"C c", "E s"},
       "<s />"},
      {"Parse replaces the document and ends the walk",
       "<r><a/><b/></r>",
       OnElement,
       "a",
       [](Extension& x) { x.Parse(u"<n><m/></n>"); },
       {"E r", "E a"},
       "<n><m /></n>"},
      {"Load File of a missing file empties the document and ends the walk",
       "<r><a/><b/></r>",
       OnElement,
       "a",
       [](Extension& x) { x.LoadFile(u"no such directory/missing.xml"); },
       {"E r", "E a"},
       ""},
      {"Remove Attribute of the reported attribute goes on with the next, at its new index",
       "<r p=\"1\" q=\"2\" s=\"3\"/>",
       OnAttribute,
       "0",
       [](Extension& x) { x.RemoveAttribute(u"p"); },
       {"E r", "A 0", "A 0", "A 1"},
       "<r q=\"2\" s=\"3\" />"},
      {"Remove Attribute of the next attribute",
       "<r p=\"1\" q=\"2\" s=\"3\"/>",
       OnAttribute,
       "0",
       [](Extension& x) { x.RemoveAttribute(u"q"); },
       {"E r", "A 0", "A 1"},
       "<r p=\"1\" s=\"3\" />"},
      {"Remove Attribute of an earlier attribute shifts the index",
       "<r p=\"1\" q=\"2\" s=\"3\"/>",
       OnAttribute,
       "1",
       [](Extension& x) { x.RemoveAttribute(u"p"); },
       {"E r", "A 0", "A 1", "A 1"},
       "<r q=\"2\" s=\"3\" />"},
      {"Remove Attribute of the reported one and of its successor",
       "<r p=\"1\" q=\"2\" s=\"3\"/>",
       OnAttribute,
       "0",
       [](Extension& x) {
         x.RemoveAttribute(u"p");
         x.RemoveAttribute(u"q");
         x.RemoveAttribute(u"s");
       },
       {"E r", "A 0"},
       "<r />"},
      {"Remove Attribute during On Element; added attributes are reported",
       "<r p=\"1\" q=\"2\"/>",
       OnElement,
       "r",
       [](Extension& x) {
         x.RemoveAttribute(u"p");
         x.SetAttributeValue(u"n", 5);
       },
       {"E r", "A 0", "A 1"},
       "<r q=\"2\" n=\"5\" />"},
  };
  for (const DeletionCase& row : cases) {
    SCOPED_TRACE(row.name);
    FakeHost host(row.xml);
    Extension& x = host.object();
    std::vector<std::string> reported;
    host.onEvent = [&](int condition) {
      std::string what;
      if (condition == OnAttribute)
        what = "A " + std::to_string(x.XmlAttribIndex());
      else if (condition == OnElement)
        what = "E " + U8(x.XmlNodeValue());
      else if (condition == OnComment)
        what = "C " + U8(x.XmlNodeValue());
      else if (condition == OnText)
        what = "T " + U8(x.XmlNodeValue());
      reported.push_back(what);
      const std::string key = condition == OnAttribute ? std::to_string(x.XmlAttribIndex()) : U8(x.XmlNodeValue());
      if (condition == row.condition && key == row.when) row.edit(x);
    };
    x.StartParsing();
    EXPECT_EQ(reported, row.reported);
    EXPECT_EQ(DocText(x), row.documentAfter);
  }
}

TEST(XmlObjectWalk, LoadEncryptedFileInAnEventEndsTheWalk) {
  FakeHost host("<saved/>");
  Extension& x = host.object();
  const std::u16string path = U16(testing::TempDir() + "xml_object_walk_saved.dat");
  x.SaveEncryptedFile(path.c_str());
  x.Parse(u"<r><a/><b/></r>");
  std::vector<std::string> reported;
  host.onEvent = [&](int) {
    reported.push_back(U8(x.XmlNodeValue()));
    if (reported.size() == 2) x.LoadEncryptedFile(path.c_str());
  };
  x.StartParsing();
  EXPECT_EQ(reported, (std::vector<std::string>{"r", "a"}));
  EXPECT_EQ(DocText(x), "<saved />");
  EXPECT_TRUE(x.LoadSuccessful());
}

TEST(XmlObjectWalk, DeletingEveryNodeAsItIsReportedVisitsEachOnce) {
  std::string xml = "<r>";
  for (int i = 0; i < 500; ++i) xml += "<i n=\"" + std::to_string(i) + "\"><c/></i><!--x-->";
  xml += "</r>";
  FakeHost host(xml);
  Extension& x = host.object();
  int elements = 0, comments = 0, attributes = 0;
  host.onEvent = [&](int condition) {
    if (condition == OnElement && U8(x.XmlNodeValue()) == "i") {
      ++elements;
      x.DeleteNode();
    } else if (condition == OnAttribute) {
      ++attributes;
    } else if (condition == OnComment) {
      ++comments;
      x.DeleteNode();
    }
  };
  x.StartParsing();
  EXPECT_EQ(elements, 500);
  EXPECT_EQ(comments, 500);
  EXPECT_EQ(attributes, 0);  // each element was deleted in its own "On Element"
  EXPECT_EQ(DocText(x), "<r />");
}

TEST(XmlObjectWalk, NestedWalksKeepTheirOwnPositionsAndHearEachOthersDeletions) {
  FakeHost host("<r><a/><b/><c/></r>");
  Extension& x = host.object();
  std::vector<std::string> reported;
  int depth = 0;
  host.onEvent = [&](int condition) {
    if (condition != OnElement) return;
    const std::string name = U8(x.XmlNodeValue());
    reported.push_back(std::to_string(depth) + name);
    if (depth == 0 && name == "a") {
      ++depth;
      x.StartParsing();  // runs to its end inside the outer walk's "On Element" of a
      --depth;
    } else if (depth == 1 && (name == "a" || name == "b")) {
      x.DeleteNode();
    }
  };
  x.StartParsing();
  // The inner walk deleted a, on which the outer walk stands, then b, the sibling the outer
  // walk had noted to go on with: the outer walk goes on with c.
  const std::vector<std::string> expected = {"0r", "0a", "1r", "1a", "1b", "1c", "0c"};
  EXPECT_EQ(reported, expected);
  EXPECT_EQ(DocText(x), "<r><c /></r>");
}

TEST(XmlObjectWalk, WalksAHundredThousandLevelsWithoutRecursion) {
  // Built with "Add Element", which nests: TinyXML's parser needs time growing with the square
  // of the depth, which the parsing tests cover at a smaller depth.
  const int depth = 100000;
  FakeHost host(" ");
  Extension& x = host.object();
  for (int i = 0; i < depth; ++i) x.AddElement(u"d");
  int reported = 0;
  host.onEvent = [&](int condition) {
    if (condition == OnElement) ++reported;
  };
  x.StartParsing();
  EXPECT_EQ(reported, depth);
  EXPECT_EQ(x.XmlAutoNodeIndex(), depth - 1);
  EXPECT_EQ(x.XmlNodeDepth(), depth - 1);

  // At the deepest level, delete the top-level element: the whole chain goes, the walk ends.
  reported = 0;
  host.onEvent = [&](int condition) {
    if (condition != OnElement || ++reported != depth) return;
    x.RootNode();
    x.DeleteNode();
  };
  x.StartParsing();
  EXPECT_EQ(reported, depth);
  EXPECT_EQ(x.GetTotalNodes(), 0);
}

}  // namespace
