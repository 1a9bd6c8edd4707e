// The XML object's walks over the tree: document order and the index walks, the node counts,
// the integer reading of attribute values, and every operation on trees 100 000 levels deep or
// 100 000 nodes wide (no recursion, linear time).
#include "support/fake_host.h"
#include "support/test_support.h"

#include "xml_object/xml_tree_queries.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using QuilletTest::FakeHost;

using QuilletTest::U8;

TEST(XmlObjectTree, AttributeValuesReadAsIntegers) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"42", 42},
      {"-7", -7},
      {"+7", 7},
      {" \t\n\r\v\f 5", 5},
      {"12abc", 12},
      {"abc", 0},
      {"- 5", 0},
      {"--5", 0},
      {"0x10", 0},
      {"007", 7},
      {"3.9", 3},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"99999999999999999999999", INT32_MAX},
      {"-99999999999999999999999", INT32_MIN},
      {"\xC2\xA0"
       "5",
       0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Quillet::ReadAttributeInteger(row.text), row.value);
  }
  EXPECT_EQ(Quillet::ReadAttributeInteger(nullptr), 0);
}

TEST(XmlObjectTree, IndexWalksAgreeWithEachOtherOnTextReadTrees) {
  FakeHost host("<?xml version=\"1.0\"?><!--top--><a><b><c/>t<d/></b><!--x--><e/></a><f>u</f><?pi?>");
  Extension& x = host.object();
  const int total = x.GetTotalNodes();
  ASSERT_EQ(total, 12);
  const char* values[] = {"", "top", "a", "b", "c", "t", "d", "x", "e", "f", "u", "?pi?"};
  for (int i = 0; i < total; ++i) {
    SCOPED_TRACE(i);
    x.RootNode();
    x.NodeFromIndex(i);
    EXPECT_EQ(U8(x.XmlNodeValue()), values[i]);
    EXPECT_EQ(x.XmlNodeIndex(), i);
  }
  // Out of range leaves the cursor where it is.
  for (int index : {-1, total, INT_MAX, INT_MIN}) {
    x.NodeFromIndex(3);
    x.NodeFromIndex(index);
    EXPECT_EQ(U8(x.XmlNodeValue()), "b");
  }
}

TEST(XmlObjectTree, ChildrenOfNonElementsCountOnlyAtTheTopLevel) {
  // Children given to non-element nodes: document order enters them below a top-level node of
  // any kind, deeper down only below elements; the subtree count counts a node's own children
  // whatever its kind.
  FakeHost host("<!--c--><a>t</a>");
  Extension& x = host.object();
  x.RootNode();
  x.AddElement(u"under-comment");  // child of the top-level comment
  x.RootNode();
  x.NextSibling();
  x.FirstChild();                                     // the text t below a
  x.AddElement(u"under-text");                        // child of a text node below the top level
  EXPECT_EQ(U8(x.GetDocText()), "<!--c--><a>t</a>");  // neither is printed

  // Numbers: c 0, under-comment 1, a 2, t 3; under-text has no number.
  x.NodeFromIndex(1);
  EXPECT_EQ(U8(x.XmlNodeValue()), "under-comment");
  EXPECT_EQ(x.XmlNodeIndex(), 1);
  x.NodeFromIndex(4);
  EXPECT_EQ(U8(x.XmlNodeValue()), "under-comment");  // unchanged: there is no node 4
  // The total: c with its child, a with its child t; t's child is below a non-element.
  EXPECT_EQ(x.GetTotalNodes(), 4);
  EXPECT_EQ(Quillet::SubtreeCount(x.document->FirstChild()), 1);               // the comment's child
  EXPECT_EQ(Quillet::SubtreeCount(x.document->LastChild()->FirstChild()), 1);  // the text's child
}

TEST(XmlObjectTree, FindChildAndDeleteChildMatchTheWholeValueNotAPrefix) {
  FakeHost host("<r><ab/><a/></r>");
  Extension& x = host.object();
  x.FindChild(u"a");
  EXPECT_EQ(x.XmlNodeIndex(), 2);
  x.ParentNode();
  x.DeleteChild(u"a");
  EXPECT_EQ(U8(x.GetDocText()), "<r><ab /></r>");
}

TEST(XmlObjectTree, SiblingAndChildIndicesCountFromTheFirst) {
  FakeHost host("<r><a/><b/><c/></r>");
  Extension& x = host.object();
  x.FirstChild();
  x.NextSibling();  // b
  struct Case {
    int index;
    const char* sibling;  // from b
    const char* child;    // from r
  };
  const std::vector<Case> cases = {{0, "a", "a"}, {1, "b", "b"}, {2, "c", "c"}, {3, "b", "r"}, {-1, "b", "r"}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.index);
    x.RootNode();
    x.FirstChild();
    x.NextSibling();
    x.SiblingFromIndex(row.index);
    EXPECT_EQ(U8(x.XmlNodeValue()), row.sibling);
    x.RootNode();
    x.ChildFromIndex(row.index);
    EXPECT_EQ(U8(x.XmlNodeValue()), row.child);
  }
  // Top-level siblings are the top-level nodes; the document has no siblings.
  x.RootNode();
  x.SiblingFromIndex(0);
  EXPECT_EQ(U8(x.XmlNodeValue()), "r");
  x.ParentNode();
  x.SiblingFromIndex(0);
  EXPECT_EQ(x.XmlNodeType(), 0);
}

TEST(XmlObjectTree, EveryOperationWorksAHundredThousandLevelsDeep) {
  const int depth = 100000;
  FakeHost host(" ");
  Extension& x = host.object();
  for (int i = 0; i < depth; ++i) {
    x.AddElement(u"d");
    if (i == 0) x.SetAttributeValue(u"top", 1);
  }
  x.AddText(u"leaf");
  EXPECT_EQ(x.XmlNodeDepth(), depth);
  EXPECT_EQ(x.XmlNodeIndex(), depth);
  EXPECT_EQ(U8(x.XmlParentName()), "d");
  EXPECT_EQ(x.GetTotalNodes(), depth + 1);

  std::string expected = "<d top=\"1\">";
  for (int i = 1; i < depth; ++i) expected += "<d>";
  expected += "leaf";
  for (int i = 0; i < depth; ++i) expected += "</d>";
  EXPECT_EQ(U8(x.GetDocText()), expected);

  x.NodeFromIndex(depth - 1);
  EXPECT_EQ(x.XmlNodeDepth(), depth - 1);
  EXPECT_EQ(U8(x.GetChildText()), "leaf");
  x.NodeFromIndex(depth / 2);
  x.DeleteChildren();
  EXPECT_EQ(x.GetTotalNodes(), depth / 2 + 1);
  x.NodeFromIndex(10);
  x.DeleteNode();
  EXPECT_EQ(x.GetTotalNodes(), 10);
  EXPECT_EQ(x.XmlNodeIndex(), 9);

  // A deep chain again, left for the object's destruction to free.
  x.RootNode();
  for (int i = 0; i < depth; ++i) x.AddElement(u"e");
  EXPECT_EQ(x.GetTotalNodes(), 10 + depth);
}

TEST(XmlObjectTree, CountsAndIndicesStayLinearAHundredThousandNodesWide) {
  const int width = 100000;
  FakeHost host("<r/>");
  Extension& x = host.object();
  for (int i = 0; i < width; ++i) {
    x.AddElement(u"i");
    x.ParentNode();
  }
  EXPECT_EQ(x.GetChildNum(), width);
  EXPECT_EQ(x.GetTotalNodes(), width + 1);
  x.LastChild();
  EXPECT_EQ(x.XmlNodeIndex(), width);
  EXPECT_EQ(x.XmlNodeRelIndex(), width - 1);
  EXPECT_EQ(x.GetParChildNum(), width);
  x.SiblingFromIndex(width / 2);
  EXPECT_EQ(x.XmlNodeRelIndex(), width / 2);
  x.NodeFromIndex(width);
  EXPECT_EQ(x.XmlNodeRelIndex(), width - 1);
  x.ParentNode();
  x.DeleteChildren();
  EXPECT_EQ(x.GetTotalNodes(), 1);
}

}  // namespace
