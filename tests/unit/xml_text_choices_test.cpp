// The object's choices about its XML text: white space kept or condensed by its parses (a
// choice of each object, although TinyXML's switch for it is one flag of the whole process),
// and the indentation of the formatted form that "Save File" writes.
#include "support/fake_host.h"
#include "support/test_support.h"

#include "xml_object/xml_deep_parse.h"
#include "xml_object/xml_tree_release.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace {

using QuilletTest::FakeHost;
using QuilletTest::ReadFile;
using QuilletTest::OnDisk;
using QuilletTest::U16;
using QuilletTest::U8;

TEST(XmlTextChoices, WhiteSpaceIsCondensedOrKeptAsTheObjectChose) {
  struct Case {
    const char* name;
    const char* text;
    const char* condensed;  // "GetDocText(" after a parse with white space condensed
    const char* kept;       // ... and kept
  };
  const std::vector<Case> cases = {
      {"leading and trailing", "<a>  x  </a>", "<a>x</a>", "<a>  x  </a>"},
      {"a run inside", "<a>x \t\n y</a>", "<a>x y</a>", "<a>x &#x09;&#x0A; y</a>"},
      {"text around an element", "<a> x <b/> y\n</a>", "<a>x<b />y</a>", "<a> x <b /> y&#x0A;</a>"},
      // TinyXML 2.6.2 drops text that is white space only in either mode; kept, it is put back.
      {"white space only", "<a> <b/>\n</a>", "<a><b /></a>", "<a> <b />&#x0A;</a>"},
      {"between top-level nodes (never text)", "<a/>\n\n<b/>", "<a /><b />", "<a /><b />"},
      {"attribute values are never condensed", "<a v=' 1  2 '/>", "<a v=\" 1  2 \" />", "<a v=\" 1  2 \" />"},
  };
  FakeHost host(" ");
  Extension& x = host.object();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    x.SetKeepWhitespace(0);
    x.Parse(U16(c.text).c_str());
    EXPECT_EQ(x.GetErrorID(), 0);
    EXPECT_EQ(U8(x.GetDocText()), c.condensed);
    x.SetKeepWhitespace(1);
    x.Parse(U16(c.text).c_str());
    EXPECT_EQ(x.GetErrorID(), 0);
    EXPECT_EQ(U8(x.GetDocText()), c.kept);
  }
  // Any value but 0 keeps.
  x.SetKeepWhitespace(-3);
  x.Parse(u"<a> x </a>");
  EXPECT_EQ(U8(x.GetDocText()), "<a> x </a>");
}

// TinyXML's switch is one flag of the process: each object's parse must set it for itself and
// put it back, so that objects with different choices never see each other's.
TEST(XmlTextChoices, OneObjectsChoiceNeverReachesAnothersParse) {
  FakeHost keeping(" ");
  FakeHost condensing(" ");
  keeping->SetKeepWhitespace(1);
  const bool before = TiXmlBase::IsWhiteSpaceCondensed();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    keeping->Parse(u"<a> k </a>");
    condensing->Parse(u"<a> c </a>");
    EXPECT_EQ(U8(keeping->GetDocText()), "<a> k </a>");
    EXPECT_EQ(U8(condensing->GetDocText()), "<a>c</a>");
    // The process-wide flag is as it was, whichever object parsed last.
    EXPECT_EQ(TiXmlBase::IsWhiteSpaceCondensed(), before);
  }

  // A flag set otherwise by someone else in the process is put back too, and does not decide.
  TiXmlBase::SetCondenseWhiteSpace(!before);
  condensing->Parse(u"<a> c </a>");
  keeping->Parse(u"<a> k </a>");
  EXPECT_EQ(U8(condensing->GetDocText()), "<a>c</a>");
  EXPECT_EQ(U8(keeping->GetDocText()), "<a> k </a>");
  EXPECT_EQ(TiXmlBase::IsWhiteSpaceCondensed(), !before);
  TiXmlBase::SetCondenseWhiteSpace(before);

  // Loading a file and the deep parse's nesting scan follow the same choice.
  const std::string path = QuilletTest::MakeTempDir("text-choices") + "/kept.xml";
  QuilletTest::WriteFile(path, "<r>" + std::string(600, ' ') + "k<a> k </a></r>");
  keeping->LoadFile(U16(path).c_str());
  EXPECT_TRUE(keeping->LoadSuccessful());
  EXPECT_EQ(U8(keeping->GetDocText()), "<r>" + std::string(600, ' ') + "k<a> k </a></r>");
  EXPECT_EQ(TiXmlBase::IsWhiteSpaceCondensed(), before);
}

TEST(XmlTextChoices, SaveFileIndentsAsChosen) {
  const char* const document = "<?xml version=\"1.0\"?><a><b><c>t</c></b><!--n--></a>";
  struct Case {
    int indentation;  // the value given to "Set Indentation"
    const char* formatted;
  };
  const std::vector<Case> cases = {
      {4, "<?xml version=\"1.0\" ?>\n<a>\n    <b>\n        <c>t</c>\n    </b>\n    <!--n-->\n</a>\n"},
      {2, "<?xml version=\"1.0\" ?>\n<a>\n  <b>\n    <c>t</c>\n  </b>\n  <!--n-->\n</a>\n"},
      {0, "<?xml version=\"1.0\" ?>\n<a>\n<b>\n<c>t</c>\n</b>\n<!--n-->\n</a>\n"},
      {-1, "<?xml version=\"1.0\" ?>\n<a>\n\t<b>\n\t\t<c>t</c>\n\t</b>\n\t<!--n-->\n</a>\n"},
      {-7, "<?xml version=\"1.0\" ?>\n<a>\n\t<b>\n\t\t<c>t</c>\n\t</b>\n\t<!--n-->\n</a>\n"},
      {99, "<?xml version=\"1.0\" ?>\n<a>\n                <b>\n                                <c>t</c>\n"
           "                </b>\n                <!--n-->\n</a>\n"},
  };
  FakeHost host(document);
  Extension& x = host.object();
  const std::string path = QuilletTest::MakeTempDir("text-choices") + "/indented.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indentation);
    x.SetIndentation(c.indentation);
    x.SaveFile(U16(path).c_str());
    EXPECT_EQ(ReadFile(path), OnDisk(c.formatted));
    EXPECT_EQ(x.GetErrorID(), 0);
  }
  // The compact forms do not change.
  EXPECT_EQ(U8(x.GetDocText()), "<?xml version=\"1.0\" ?><a><b><c>t</c></b><!--n--></a>");
}

// With white space kept, a file saved and loaded again reads back as the same document: the
// line breaks and indentation the formatted form adds never become text.
TEST(XmlTextChoices, KeptWhiteSpaceSurvivesSaveAndLoad) {
  const std::string original = "<a>\n  <b> x </b>\n  <c>1 <d/> 2</c>\n</a>\n";
  const std::string path = QuilletTest::MakeTempDir("text-choices") + "/round.xml";
  QuilletTest::WriteFile(path, original);
  FakeHost host(" ");
  Extension& x = host.object();
  x.SetKeepWhitespace(1);
  x.LoadFile(U16(path).c_str());
  ASSERT_TRUE(x.LoadSuccessful());
  const std::string compact = U8(x.GetDocText());
  EXPECT_EQ(compact, "<a>&#x0A;  <b> x </b>&#x0A;  <c>1 <d /> 2</c>&#x0A;</a>");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    x.SaveFile(U16(path).c_str());
    x.LoadFile(U16(path).c_str());
    EXPECT_TRUE(x.LoadSuccessful());
    EXPECT_EQ(U8(x.GetDocText()), compact);
  }
  // A document without a layout of its own gets none: indentation would read back as text.
  x.Parse(u"<?xml version='1.0'?><r><a> x </a><b><c/></b></r><!--end-->");
  x.SaveFile(U16(path).c_str());
  EXPECT_EQ(ReadFile(path), OnDisk("<?xml version=\"1.0\" ?>\n<r><a> x </a><b><c /></b></r>\n<!--end-->\n"));
  x.LoadFile(U16(path).c_str());
  EXPECT_EQ(U8(x.GetDocText()), "<?xml version=\"1.0\" ?><r><a> x </a><b><c /></b></r><!--end-->");
}

}  // namespace
