// The descriptor shipped in the library: every action, condition and expression with its title,
// parameters, triggered flag and return type; the three menus; the one property.
#include "core/framework_state.h"
#include "services/process_facts.h"
#include "exports/exports.h"
#include "support/test_support.h"
#include "support/process_state.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace Kestrune;

namespace {

uint32_t KESTRUNE_HOSTCALL Version25(mV*) {
  // A fixed version answer without the 0x4000 bit that the start-up tests use to select the
  // developer edition.
  return 0x02050000u | 295;
}

// The expected form of one descriptor entry; its position in the table is compared with the same
// position in the JSON array.
struct Entry {
  const char* title;
  std::vector<std::pair<const char*, const char*>> parameters;  // type name, display name
  // Actions leave extra empty, and CheckKind does not read it for them.
  const char* extra;  // conditions: "triggered" or ""; expressions: the return type
};

// Short aliases for the two parameter type names keep each table row on one line.
const char* T = "Text";
const char* I = "Integer";

// 41 actions in JSON order. Both "Set Attribute %0 to %1" rows share a title and differ only in
// the type of their second parameter.
const std::vector<Entry> kActions = {
    {"Load File %0", {{T, "Filename"}}, ""},
    {"Save File to %0", {{T, "Filename"}}, ""},
    {"Parse %0", {{T, "Data"}}, ""},
    {"Set Key to %0", {{T, "Key"}}, ""},
    {"Load Encrypted File %0", {{T, "Filename"}}, ""},
    {"Save Encrypted File to %0", {{T, "Filename"}}, ""},
    {"Start Parsing", {}, ""},
    {"Stop Parsing", {}, ""},
    {"Set Value to %0", {{T, "Value"}}, ""},
    {"Root Node", {}, ""},
    {"First Child", {}, ""},
    {"Find Child with value %0", {{T, "Value"}}, ""},
    {"Last Child", {}, ""},
    {"Next Sibling", {}, ""},
    {"Find Sibling with value %0", {{T, "Value"}}, ""},
    {"Previous Sibling", {}, ""},
    {"Parent Node", {}, ""},
    {"Delete Children", {}, ""},
    {"Delete Child with value %0", {{T, "Value"}}, ""},
    {"Add Element with name %0", {{T, "Name"}}, ""},
    {"Set Name of element to %0", {{T, "Name"}}, ""},
    {"Set Attribute %0 to %1", {{T, "Attribute name"}, {T, "Value"}}, ""},
    {"Set Attribute %0 to %1", {{T, "Attribute name"}, {I, "Value"}}, ""},
    {"Add Comment with text %0", {{T, "Comment Text"}}, ""},
    {"Set Comment text to %0", {{T, "Comment Text"}}, ""},
    {"Add Text with text %0", {{T, "Text"}}, ""},
    {"Set Text to text %0", {{T, "Text"}}, ""},
    {"Clear Error", {}, ""},
    {"Node from index %0", {{I, "Index"}}, ""},
    {"Sibling from index %0", {{I, "Index"}}, ""},
    {"Child from index %0", {{I, "Index"}}, ""},
    {"Remove Attribute %0", {{T, "Attribute"}}, ""},
    {"Delete Node", {}, ""},
    {"Set Keep Whitespace to %0", {{I, "Keep whitespace (1: keep, 0: condense)"}}, ""},
    {"Set Indentation to %0", {{I, "Spaces per level (0 to 16), or -1 for a tab"}}, ""},
    {"Select Nodes matching %0", {{T, "Expression"}}, ""},
    {"For Each Selected Node", {}, ""},
    {"Go to First Match of %0", {{T, "Expression"}}, ""},
    {"Save Sealed File to %0", {{T, "Filename"}}, ""},
    {"Load Sealed File %0", {{T, "Filename"}}, ""},
    {"Open Sealed Text %0", {{T, "Sealed text"}}, ""},
};
// 10 conditions. Those marked "triggered" sit at positions 1, 2, 3, 4, 6, 7 and 8, the same IDs
// the counts test expects.
const std::vector<Entry> kConditions = {
    {"%o Load Successful", {}, ""},     {"%o On Element", {}, "triggered"},   {"%o On Comment", {}, "triggered"},
    {"%o On Unknown", {}, "triggered"}, {"%o On Text", {}, "triggered"},      {"%o Node Has Children", {}, ""},
    {"%o On Error", {}, "triggered"},   {"%o On Attribute", {}, "triggered"},
    {"%o On Selected Node", {}, "triggered"}, {"%o Expression %0 Is True", {{T, "Expression"}}, ""},
};
// 34 expressions. Only XPathNumber returns "Float"; every other entry returns Text or Integer.
const std::vector<Entry> kExpressions = {
    {"XmlFileName(", {}, T},
    {"XmlAutoNodeIndex(", {}, I},
    {"XmlNodeValue(", {}, T},
    {"XmlNodeType(", {}, I},
    {"XmlElemName(", {}, T},
    {"XmlElemAttribStr(", {{T, "Attribute name"}}, T},
    {"XmlElemAttribVal(", {{T, "Attribute name"}}, I},
    {"XmlParentName(", {}, T},
    {"XmlParentAttribStr(", {{T, "Attribute name"}}, T},
    {"XmlParentAttribVal(", {{T, "Attribute name"}}, I},
    {"GetComStr(", {}, T},
    {"GetTextVal(", {}, T},
    {"GetUnknownText(", {}, T},
    {"GetErrorStr(", {}, T},
    {"GetErrorID(", {}, I},
    {"GetErrorRow(", {}, I},
    {"GetErrorColumn(", {}, I},
    {"GetDocText(", {}, T},
    {"GetChildText(", {}, T},
    {"GetChildNum(", {}, I},
    {"GetParChildNum(", {}, I},
    {"GetTotalNodes(", {}, I},
    {"XmlNodeIndex(", {}, I},
    {"XmlNodeRelIndex(", {}, I},
    {"XmlNodeDepth(", {}, I},
    {"XmlAttribIndex(", {}, I},
    {"XmlAttribName(", {{I, "Index"}}, T},
    {"XmlAttribTotal(", {}, I},
    {"XPathString(", {{T, "Expression"}}, T},
    {"XPathNumber(", {{T, "Expression"}}, "Float"},
    {"XPathCount(", {{T, "Expression"}}, I},
    {"XPathSelectionSize(", {}, I},
    {"XPathSelectionIndex(", {}, I},
    {"SealedDocText(", {}, T},
};

class ShippedDescriptorTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so every test reads the same published state.
  static void SetUpTestSuite() {
    QuilletTest::Recorder::Instance().Install();
    QuilletTest::ResetProcessState();
    // Static, so the descriptor whose address is handed to Initialize stays alive for the whole
    // suite.
    static mV descriptor{Version25, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(Initialize(&descriptor, 0), 0);
    // No box at start-up shows the shipped descriptor loaded without a reported fault.
    ASSERT_TRUE(QuilletTest::Recorder::Instance().boxes.empty());
  }
};

void CheckKind(const Json::Value& array, const std::vector<Entry>& expected, const char* kind) {
  // Asserting the length first keeps array[i] within the array for every i.
  ASSERT_EQ(array.length(), expected.size()) << kind;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(std::string(kind) + " " + std::to_string(i));
    const Json::Value& e = array[i];
    EXPECT_STREQ(e["Title"].asString(), expected[i].title);
    ASSERT_EQ(e["Parameters"].length(), expected[i].parameters.size());
    for (size_t p = 0; p < expected[i].parameters.size(); ++p) {
      // size_t{0} rather than 0: a plain 0 is also a null pointer constant and could pick a key
      // overload of operator[].
      EXPECT_STREQ(e["Parameters"][p][size_t{0}].asString(), expected[i].parameters[p].first);
      EXPECT_STREQ(e["Parameters"][p][1].asString(), expected[i].parameters[p].second);
    }
    // Only conditions check the triggered flag and only expressions check the return type; action
    // entries compare title and parameters alone.
    if (std::string(kind) == "condition") {
      EXPECT_EQ(e["Triggered"].asBool(), std::string(expected[i].extra) == "triggered");
    } else if (std::string(kind) == "expression") {
      EXPECT_STREQ(e["Returns"].asString(), expected[i].extra);
    }
  }
}

TEST_F(ShippedDescriptorTest, EntriesMatchTheObjectsTables) {
  const Json::Value& root = *SDK->json;
  EXPECT_STREQ(root["Identifier"].asString(), "LXEV");
  const Json::Value& block = root["UK English"];
  // Comparing addresses shows the current language is the "UK English" block inside the parsed
  // document itself, not a copy.
  EXPECT_EQ(&CurrentLanguage(), &block);
  CheckKind(block["Actions"], kActions, "action");
  CheckKind(block["Conditions"], kConditions, "condition");
  CheckKind(block["Expressions"], kExpressions, "expression");
  EXPECT_STREQ(block["About"]["Name"].asString(), "Quillet");
  EXPECT_STREQ(block["About"]["Comment"].asString(), "XML parser/editor object");
  EXPECT_STREQ(block["About"]["Help"].asString(), "Help/Example.chm");
  const Json::Value& property = block["Properties"][size_t{0}];
  EXPECT_EQ(block["Properties"].length(), 2u);
  EXPECT_STREQ(property["Title"].asString(), "XML");
  EXPECT_STREQ(property["Info"].asString(), "Default XML");
  EXPECT_STREQ(property["Type"].asString(), "Editbox String Multiline");
  EXPECT_STREQ(property["DefaultState"].asString(), " ");
  const Json::Value& keepWhitespace = block["Properties"][size_t{1}];
  EXPECT_STREQ(keepWhitespace["Title"].asString(), "Keep whitespace");
  EXPECT_STREQ(keepWhitespace["Type"].asString(), "Checkbox");
  EXPECT_EQ(keepWhitespace["DefaultState"].type(), Json::Type::Boolean);
  EXPECT_FALSE(keepWhitespace["DefaultState"].asBool());
  // Neither key is present in the block at all.
  EXPECT_TRUE(block["RuntimeOnly"].isNone());
  EXPECT_TRUE(block["NumAutoProps"].isNone());
}

TEST_F(ShippedDescriptorTest, TablesHaveTheRightCountsAndTriggeredConditions) {
  EXPECT_EQ(SDK->actions.infos.size(), 41u);
  EXPECT_EQ(SDK->conditions.infos.size(), 10u);
  EXPECT_EQ(SDK->expressions.infos.size(), 34u);
  // Start-up linked every entry to the object's member without a mismatch box.
  for (AceKind kind : {AceKind::Action, AceKind::Condition, AceKind::Expression})
    for (size_t id = 0; id < SDK->Entries(kind).EntryCount(); ++id)
      EXPECT_NE(SDK->Entries(kind).Function(static_cast<int>(id)), nullptr) << static_cast<int>(kind) << " " << id;
  std::vector<int> triggered;
  for (const ACEInfo* info : SDK->conditions.infos)
    if (info->flags == 0) triggered.push_back(info->ID);
  EXPECT_EQ(triggered, (std::vector<int>{1, 2, 3, 4, 6, 7, 8}));
  // The integer parameter type is stored as 22 in action infos but as 1 in expression infos, as
  // this check and the next show.
  EXPECT_EQ(SDK->actions.infos[22]->Parameters()[1], 22) << "Set Attribute value takes an integer";
  EXPECT_EQ(SDK->expressions.infos[26]->Parameters()[0], 1);
  EXPECT_EQ(SDK->expressions.infos[17]->flags, 1);
}

// Flattens a menu into "id:text" entries, "-" separators and "[title" ... "]" submenus.
void Flatten(const EditorMenu& menu, std::vector<std::string>& out) {
  for (const MenuItem& item : menu) {
    if (item.kind == MenuItem::Kind::Separator)
      out.push_back("-");
    else if (item.kind == MenuItem::Kind::Entry)
      out.push_back(std::to_string(item.id) + ":" + std::string(item.text));
    else {
      out.push_back("[" + std::string(item.text));
      Flatten(item.children, out);
      out.push_back("]");
    }
  }
}

TEST_F(ShippedDescriptorTest, MenusFollowTheDesignedOrder) {
  std::vector<std::string> conditions;
  Flatten(SDK->conditionMenu, conditions);
  // Menu IDs are 26000 plus the condition index, but the menu order is not the ID order: 26007
  // comes inside "Auto Parse" before 26005.
  EXPECT_EQ(conditions,
            (std::vector<std::string>{"26000:Load Successful?", "[Auto Parse", "26001:On Element", "26002:On Comment",
                                      "26003:On Unknown", "26004:On Text", "26007:On Attribute", "]", "[Node",
                                      "26005:Node Has Children?", "]", "[Error", "26006:On Error", "]", "[XPath",
                                      "26008:On Selected Node", "26009:Expression Is True?", "]"}));
  std::vector<std::string> actions;
  Flatten(SDK->actionMenu, actions);
  // Only the first 17 items are compared; asserting the size keeps begin() + 17 within the vector.
  ASSERT_GE(actions.size(), 17u);
  EXPECT_EQ(std::vector<std::string>(actions.begin(), actions.begin() + 17),
            (std::vector<std::string>{"25000:Load File", "25001:Save File", "25002:Parse", "[Format",
                                      "25033:Keep Whitespace", "25034:Set Indentation", "]", "[BlowFish",
                                      "25003:Set Key", "25004:Load Encrypted File", "25005:Save Encrypted File", "]",
                                      "[Sealed", "25038:Save Sealed File", "25039:Load Sealed File",
                                      "25040:Open Sealed Text", "]"}));
  int entries = 0;
  // Only entries contain ":", since separators and submenu markers have none. A count of 41 equals
  // the number of actions.
  for (const std::string& s : actions) entries += s.find(':') != std::string::npos;
  EXPECT_EQ(entries, 41);
  std::vector<std::string> expressions;
  Flatten(SDK->expressionMenu, expressions);
  entries = 0;
  for (const std::string& s : expressions) entries += s.find(':') != std::string::npos;
  EXPECT_EQ(entries, 34);
  // Expression menu IDs start at 27000.
  EXPECT_EQ(expressions.front(), "27000:Get Filename");
  EXPECT_NE(std::find(expressions.begin(), expressions.end(), "27033:Get Sealed Text"), expressions.end());
}

}  // namespace
