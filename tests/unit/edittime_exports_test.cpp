// The edit-time exports over a small hand-made framework state: menu copies, identifier
// mapping, info records, titles and parameter names with the host buffer's size rule, About
// texts, the help file, object creation, and the host version test that gates them.
#include "core/ace_info.h"
#include "core/editor_menu_builder.h"
#include "core/framework_state.h"
#include "core/json_reader.h"
#include "services/process_facts.h"
#include "exports/exports.h"
#include "exports/host_version_check.h"
#include "host/host_numbers.h"
#include "platform/popup_menu.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_context.h"
#include "properties/block/stored_block.h"
#include "support/test_support.h"
#include "support/fresh_process_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace Kestrune;
using Kestrune::Host::HostVersionSupported;
using Kestrune::Host::HostVersionWordSupported;
using QuilletTest::Recorder;
using QuilletTest::U16;
using QuilletTest::U8;

namespace {

// ---------------------------------------------------------------------------------------------
// A host descriptor whose version word and requests the test controls and records.
// ---------------------------------------------------------------------------------------------
struct RecordedRequest {
  int number;
  void* editData;
  HostWord a, b, c;
};

uint32_t hostVersionWord = 0x020500FEu;  // 2.5, build 254
std::vector<RecordedRequest> requests;

uint32_t KESTRUNE_HOSTCALL QueryVersion(Host::mV*) {
  return hostVersionWord;
}
HostWord KESTRUNE_HOSTCALL RecordRequest(Host::mV*, int number, void* editData, HostWord a, HostWord b, HostWord c) {
  requests.push_back({number, editData, a, b, c});
  return 0;
}

int editorWindowStandIn;

Host::mV MakeHost() {
  return Host::mV{QueryVersion, RecordRequest, &editorWindowStandIn, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// ---------------------------------------------------------------------------------------------
// The descriptor of the fixture: one language block with menus, entries and About texts.
// ---------------------------------------------------------------------------------------------
std::string FixtureDescriptor() {
  const std::string copyright259(259, 'c');
  const std::string comment260(260, 'k');
  return R"({
  "Identifier": "TEST",
  "Test Language": {
    "About": {"Name": "Test Object", "Author": "Ann \u00c9crivain", "Copyright": ")" +
         copyright259 + R"(", "Comment": ")" + comment260 + R"(", "Help": "Help/Test.chm"},
    "ActionMenu": [
      [0, "Load File"], "separator", [1, "Save File", true], "---", "ignored text",
      ["BlowFish", [3, "Set Key"], [4, "Load Encrypted File"], [5, "Save Encrypted File"]],
      ["Nested", ["Inner", [6, "Deep"]], "SEPARATOR"],
      ["---", [8, "Under a separator title"]],
      [7], [28, "Node from index", false]
    ],
    "Actions": [
      {"Title": "Load File %0", "Parameters": [["Text", "File name"]]},
      {"Title": "Save File to %0", "Parameters": [["Text", "File name"], ["Integer", "Mode"]]},
      {"Title": "No parameters"},
      {"Title": 12, "Parameters": [["Text"], "not a pair", ["Text", 5]]}
    ],
    "Conditions": [
      {"Title": "%o: Load Successful?", "Parameters": []},
      {"Title": "%o: Has %0", "Parameters": [["Text", "Child name"]]}
    ],
    "Expressions": [
      {"Title": "XmlFileName(", "Parameters": []},
      {"Title": "Count", "Parameters": [["Integer", "Depth"]]},
      {"Title": ""},
      {"Parameters": []},
      {"Title": "Caf\u00e9"}
    ],
    "Properties": [{"Title": "XML", "Type": "Editbox String Multiline", "DefaultState": " "}]
  }
})";
}

// "25000 Load File | --- | BlowFish>[...]": one line per menu, greyed entries marked "(g)".
std::string Describe(Platform::MenuHandle menu) {
  std::string out;
  for (int i = 0; i < Platform::MenuItemCount(menu); ++i) {
    Platform::MenuItemView item{};
    if (!Platform::ReadMenuItem(menu, i, item)) return out + "<unreadable>";
    if (!out.empty()) out += " | ";
    if (item.kind == Platform::MenuItemView::Separator) {
      out += "---";
    } else if (item.kind == Platform::MenuItemView::Submenu) {
      out += U8(item.text) + ">[" + Describe(item.submenu) + "]";
    } else {
      out += std::to_string(item.id) + " " + U8(item.text) + (item.greyed ? "(g)" : "");
    }
  }
  return out;
}

// Describes and releases a menu the exports handed over (the host owns it).
std::string DescribeAndRelease(void* menu) {
  if (!menu) return "<null>";
  std::string text = Describe(menu);
  Platform::DestroyMenuHandle(menu);
  return text;
}

MenuItem Entry(int id, std::string_view text, bool greyed = false) {
  MenuItem item;
  item.id = id;
  item.text = text;
  item.greyed = greyed;
  return item;
}

ACEInfo* MakeInfo(uint16_t id, uint16_t flags, std::initializer_list<uint16_t> parameterTypes) {
  ACEInfo* info = ACEInfo::Allocate(parameterTypes.size());
  info->ID = id;
  info->flags = flags;
  info->numOfParams = static_cast<uint16_t>(parameterTypes.size());
  size_t i = 0;
  for (uint16_t type : parameterTypes) info->Parameters()[i++] = type;
  return info;
}

class EdittimeExports : public QuilletTest::FreshProcessTest {
 protected:
  void SetUp() override {
    FreshProcessTest::SetUp();
    RunMode = RunModeApplication;  // the language block is then the default one, no settings read
    hostVersionWord = 0x020500FEu;
    requests.clear();

    state = std::make_unique<FrameworkState>();
    const std::string text = FixtureDescriptor();
    char error[128] = "";
    state->json = Json::Parse(nullptr, text.data(), text.size(), error, sizeof error);
    ASSERT_NE(state->json, nullptr) << error;
    const Json::Value& language = (*state->json)["Test Language"];
    state->language = &language;
    CurrentLanguageName = u"Test Language";
    // As the start-up's builder does it, over the state's (here empty) property data.
    state->propertyContext =
        std::make_shared<const Properties::PropertyContext>(language["Properties"], &state->properties, u"Test Language");
    state->actionMenu = BuildEditorMenu(language["ActionMenu"], Host::kActionMenuFirstId);
    state->conditionMenu = {Entry(26000, "Load Successful?"), Entry(0, "identifier 0 shows as a separator")};
    MenuItem node;
    node.kind = MenuItem::Kind::Submenu;
    node.text = "Node";
    node.children = {Entry(26001, "Has Child", true)};
    state->conditionMenu.push_back(node);
    state->expressionMenu = {Entry(27027, "Get Attribute Total")};
    state->actions.infos = {MakeInfo(0, 0, {45}), MakeInfo(1, 0, {45, 22})};
    state->conditions.infos = {MakeInfo(0, 0x220, {})};
    state->expressions.infos = {MakeInfo(0, 1, {}), MakeInfo(1, 0, {1})};
    SDK = state.get();
    ASSERT_EQ(&CurrentLanguage(), &language);
  }

  void TearDown() override {
    QuilletTest::ResetProcessState();
    state.reset();
  }

  std::unique_ptr<FrameworkState> state;
  Host::mV host = MakeHost();
};

// ---------------------------------------------------------------------------------------------
// The host version test
// ---------------------------------------------------------------------------------------------

TEST(HostVersionTest, VersionWords) {
  struct Case {
    uint32_t word;
    bool supported;
  } cases[] = {
      {0x020500FEu, true},   // 2.5, build 254
      {0x020500FDu, false},  // build 253
      {0x02000FFFu, true},   // 2.0, highest build
      {0x01FF0FFFu, false},  // version below 2.0
      {0x0205F0FEu, true},   // edition bits do not add to the build
      {0x0205F0FDu, false},  // ... nor make up for a low one
      {0x4205A123u, true},   // a later version, build 0x123
      {0x00000000u, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HostVersionWordSupported(c.word), c.supported) << std::hex << c.word;
}

TEST(HostVersionTest, FirstAnswerStaysUntilReset) {
  QuilletTest::ResetProcessState();
  Host::mV host = MakeHost();
  Host::mV noQuery{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

  EXPECT_FALSE(HostVersionSupported(nullptr));  // no host to ask: not remembered
  hostVersionWord = 0x020500FEu;
  EXPECT_TRUE(HostVersionSupported(&host));
  hostVersionWord = 0x01000000u;
  EXPECT_TRUE(HostVersionSupported(&host));
  EXPECT_TRUE(HostVersionSupported(&noQuery));

  QuilletTest::ResetProcessState();
  EXPECT_FALSE(HostVersionSupported(&noQuery));
  hostVersionWord = 0x020500FEu;
  EXPECT_FALSE(HostVersionSupported(&host));
  QuilletTest::ResetProcessState();
}

// ---------------------------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------------------------

TEST_F(EdittimeExports, ActionMenuCopiesTheDescriptorMenu) {
  EXPECT_EQ(DescribeAndRelease(GetActionMenu(&host, nullptr, nullptr)),
            "25000 Load File | --- | 25001 Save File(g) | --- | "
            "BlowFish>[25003 Set Key | 25004 Load Encrypted File | 25005 Save Encrypted File] | "
            "Nested>[Inner>[25006 Deep] | ---] | ---"
            ">[--- | 25008 Under a separator title] | "
            "25007  | 25028 Node from index");
  // Each call hands over a new copy.
  void* first = GetActionMenu(&host, nullptr, nullptr);
  void* second = GetActionMenu(&host, nullptr, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(DescribeAndRelease(first), DescribeAndRelease(second));
}

TEST_F(EdittimeExports, ConditionAndExpressionMenusCopyTheirOwnMenus) {
  EXPECT_EQ(DescribeAndRelease(GetConditionMenu(&host, nullptr, nullptr)),
            "26000 Load Successful? | --- | Node>[26001 Has Child(g)]");
  EXPECT_EQ(DescribeAndRelease(GetExpressionMenu(&host, nullptr, nullptr)), "27027 Get Attribute Total");
}

TEST_F(EdittimeExports, MenuTextsAreCutTo79Characters) {
  // The menus hold views of UTF-8 texts; these outlive the menu built from them.
  const std::string long100(100, 'a');
  const std::string x79(79, 'x');
  // The pair would take characters 79 and 80.
  const std::string pairAtTheCut = std::string(78, 'b') + "\xF0\x9F\x98\x80tail";
  MenuItem sub;
  sub.kind = MenuItem::Kind::Submenu;
  sub.text = long100;
  sub.children = {Entry(27001, long100)};
  state->expressionMenu = {Entry(27000, x79), Entry(27002, pairAtTheCut), sub};

  void* menu = GetExpressionMenu(&host, nullptr, nullptr);
  ASSERT_NE(menu, nullptr);
  Platform::MenuItemView item{};
  ASSERT_TRUE(Platform::ReadMenuItem(menu, 0, item));
  EXPECT_EQ(item.text, std::u16string(79, u'x'));
  ASSERT_TRUE(Platform::ReadMenuItem(menu, 1, item));
  EXPECT_EQ(item.text, std::u16string(78, u'b'));  // never half a surrogate pair
  ASSERT_TRUE(Platform::ReadMenuItem(menu, 2, item));
  EXPECT_EQ(item.text, std::u16string(79, u'a'));
  Platform::MenuHandle submenu = item.submenu;
  ASSERT_TRUE(Platform::ReadMenuItem(submenu, 0, item));
  EXPECT_EQ(item.text, std::u16string(79, u'a'));
  EXPECT_EQ(item.id, 27001);
  Platform::DestroyMenuHandle(menu);
}

TEST_F(EdittimeExports, MenuIdentifiersMapToEntryNumbersWithoutAHostTest) {
  struct Case {
    decltype(&GetActionCodeFromMenu) map;  // the export's own type: stdcall on 32-bit Windows
    short menuId;
    short number;
  } cases[] = {
      {GetActionCodeFromMenu, 25028, 28},    {GetActionCodeFromMenu, 25000, 0},
      {GetConditionCodeFromMenu, 26005, 5},  {GetConditionCodeFromMenu, 26007, 7},
      {GetExpressionCodeFromMenu, 27000, 0}, {GetExpressionCodeFromMenu, 27027, 27},
  };
  hostVersionWord = 0;  // a host that fails the test
  for (const Case& c : cases) {
    EXPECT_EQ(c.map(&host, c.menuId), c.number) << c.menuId;
    EXPECT_EQ(c.map(nullptr, c.menuId), c.number) << c.menuId;
  }
}

// ---------------------------------------------------------------------------------------------
// Info records
// ---------------------------------------------------------------------------------------------

TEST_F(EdittimeExports, InfoRecordsAreHandedOverFromTheirIdField) {
  const auto* action = static_cast<const uint16_t*>(GetActionInfos(&host, 1));
  ASSERT_EQ(action, state->actions.infos[1]->HostView());
  EXPECT_EQ(action[0], 1);   // ID
  EXPECT_EQ(action[2], 2);   // parameter count
  EXPECT_EQ(action[3], 45);  // parameter types follow
  EXPECT_EQ(action[4], 22);
  EXPECT_EQ(GetConditionInfos(&host, 0), state->conditions.infos[0]->HostView());
  EXPECT_EQ(static_cast<const uint16_t*>(GetConditionInfos(&host, 0))[1], 0x220);
  EXPECT_EQ(GetExpressionInfos(&host, 1), state->expressions.infos[1]->HostView());

  // IDs without a record answer null instead of reading past the table.
  EXPECT_EQ(GetActionInfos(&host, 2), nullptr);
  EXPECT_EQ(GetActionInfos(&host, -1), nullptr);
  EXPECT_EQ(GetConditionInfos(&host, 1), nullptr);
  EXPECT_EQ(GetExpressionInfos(&host, 32767), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Titles and parameter names
// ---------------------------------------------------------------------------------------------

// The exports' own types, so that 32-bit Windows calls them in the host's convention.
using TitleExport = decltype(&GetActionString);
using ParamExport = decltype(&GetActionTitle);

// Calls a text export into a buffer pre-filled with '#', and answers what it holds ("<untouched>"
// when not even the first character was written).
std::string AskTitle(TitleExport ask, Host::mV* host, short id, short size) {
  char16_t buffer[300];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  buffer[299] = 0;
  ask(host, id, buffer, size);
  if (buffer[0] == u'#') return "<untouched>";
  return U8(buffer);
}
std::string AskParam(ParamExport ask, Host::mV* host, short id, short param, short size) {
  char16_t buffer[300];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  buffer[299] = 0;
  ask(host, id, param, buffer, size);
  if (buffer[0] == u'#') return "<untouched>";
  return U8(buffer);
}

TEST_F(EdittimeExports, TitlesFollowTheBufferSizeRule) {
  struct Case {
    TitleExport ask;
    short id;
    short size;
    const char* expected;
  } cases[] = {
      {GetActionString, 0, 100, "Load File %0"},
      {GetActionString, 0, 13, "Load File %0"},  // 12 characters and the terminator fit
      {GetActionString, 0, 12, ""},              // the terminator does not: nothing is copied
      {GetActionString, 0, 1, ""},
      {GetActionString, 0, 0, "<untouched>"},  // no room at all
      {GetActionString, 0, -5, "<untouched>"},
      {GetActionString, 3, 100, ""},  // Title not a string
      {GetActionString, 4, 100, ""},  // no such action
      {GetActionString, -1, 100, ""},
      {GetConditionString, 1, 100, "%o: Has %0"},
      {GetExpressionString, 0, 100, "XmlFileName("},
      {GetExpressionString, 1, 100, "Count"},  // the string export adds no parenthesis
      {GetExpressionString, 4, 100, "Caf\xc3\xa9"},
      {GetExpressionTitle, 0, 100, "XmlFileName("},
      {GetExpressionTitle, 1, 100, "Count("},
      {GetExpressionTitle, 1, 7, "Count("},
      {GetExpressionTitle, 1, 6, ""},     // fits only without the parenthesis
      {GetExpressionTitle, 2, 100, "("},  // empty title
      {GetExpressionTitle, 3, 100, "("},  // no title
      {GetExpressionTitle, 4, 100, "Caf\xc3\xa9("},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AskTitle(c.ask, &host, c.id, c.size), c.expected) << "id " << c.id << " size " << c.size;
  }
}

TEST_F(EdittimeExports, ParameterNamesComeFromTheParameterPairs) {
  struct Case {
    ParamExport ask;
    short id;
    short param;
    short size;
    const char* expected;
  } cases[] = {
      {GetActionTitle, 0, 0, 100, "File name"}, {GetActionTitle, 1, 1, 100, "Mode"},
      {GetActionTitle, 1, 1, 5, "Mode"},        {GetActionTitle, 1, 1, 4, ""},
      {GetActionTitle, 0, 1, 100, ""},                                            // index beyond Parameters
      {GetActionTitle, 0, -1, 100, ""},         {GetActionTitle, 2, 0, 100, ""},  // no Parameters at all
      {GetActionTitle, 3, 0, 100, ""},                                            // a pair without a name
      {GetActionTitle, 3, 1, 100, ""},                                            // not a pair
      {GetActionTitle, 3, 2, 100, ""},                                            // a name that is not a string
      {GetActionTitle, 9, 0, 100, ""},                                            // no such action
      {GetActionTitle, 0, 0, 0, "<untouched>"}, {GetConditionTitle, 1, 0, 100, "Child name"},
      {GetConditionTitle, 0, 0, 100, ""},       {GetExpressionParam, 1, 0, 100, "Depth"},
      {GetExpressionParam, 0, 0, 100, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AskParam(c.ask, &host, c.id, c.param, c.size), c.expected)
        << "id " << c.id << " param " << c.param << " size " << c.size;
  }
}

// ---------------------------------------------------------------------------------------------
// About texts and help file
// ---------------------------------------------------------------------------------------------

TEST_F(EdittimeExports, ObjInfosCopiesAboutTextsThatFit) {
  char16_t name[260], author[260], copyright[260], comment[260], www[260];
  for (char16_t* b : {name, author, copyright, comment, www}) std::fill(b, b + 260, u'#');
  EXPECT_EQ(GetObjInfos(&host, nullptr, name, author, copyright, comment, www), comment);
  EXPECT_EQ(U8(name), "Test Object");
  EXPECT_EQ(U8(author),
            "Ann \xc3\x89"
            "crivain");
  EXPECT_EQ(U8(copyright), std::string(259, 'c'));  // 259 characters and the terminator fit
  EXPECT_EQ(U8(comment), "");                       // 260 characters do not
  EXPECT_EQ(U8(www), "");                           // URL missing
  EXPECT_EQ(U8(GetHelpFileName()), "Help/Test.chm");
}

// ---------------------------------------------------------------------------------------------
// A host that fails the version test
// ---------------------------------------------------------------------------------------------

TEST_F(EdittimeExports, FailedHostTestEmptiesMenusInfosTextsAndCreation) {
  hostVersionWord = 0x020500FDu;  // build 253
  EXPECT_EQ(GetActionMenu(&host, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetConditionMenu(&host, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetExpressionMenu(&host, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetActionInfos(&host, 0), nullptr);
  EXPECT_EQ(GetConditionInfos(&host, 0), nullptr);
  EXPECT_EQ(GetExpressionInfos(&host, 0), nullptr);
  for (TitleExport ask : {GetActionString, GetConditionString, GetExpressionString, GetExpressionTitle})
    EXPECT_EQ(AskTitle(ask, &host, 0, 100), "");
  for (ParamExport ask : {GetActionTitle, GetConditionTitle, GetExpressionParam})
    EXPECT_EQ(AskParam(ask, &host, 1, 0, 100), "");

  alignas(8) uint8_t editData[512] = {};
  Host::mV* before = SDK->mV;
  EXPECT_EQ(CreateObject(&host, nullptr, reinterpret_cast<EDITDATA*>(editData)), -1);
  EXPECT_EQ(SDK->mV, before);
  EXPECT_TRUE(requests.empty());

  // The answer was kept: a good version word later changes nothing.
  hostVersionWord = 0x020500FEu;
  EXPECT_EQ(GetActionInfos(&host, 0), nullptr);

  // The About texts, the help file and the identifier mapping do not ask.
  char16_t name[260], author[260], copyright[260], comment[260], www[260];
  GetObjInfos(&host, nullptr, name, author, copyright, comment, www);
  EXPECT_EQ(U8(name), "Test Object");
  EXPECT_EQ(U8(GetHelpFileName()), "Help/Test.chm");
  EXPECT_EQ(GetActionCodeFromMenu(&host, 25028), 28);
}

TEST_F(EdittimeExports, HostWithoutVersionQueryFailsTheTest) {
  Host::mV tool{nullptr, RecordRequest, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(GetActionMenu(&tool, nullptr, nullptr), nullptr);
  EXPECT_EQ(AskTitle(GetActionString, &tool, 0, 100), "");
  EXPECT_EQ(CreateObject(nullptr, nullptr, nullptr), -1);
}

TEST_F(EdittimeExports, NoFrameworkStateGivesEmptyAnswersWithoutBoxes) {
  QuilletTest::ResetProcessState();  // SDK is null, as before Initialize
  EXPECT_EQ(GetActionMenu(&host, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetActionInfos(&host, 0), nullptr);
  EXPECT_EQ(AskTitle(GetExpressionTitle, &host, 0, 100), "");
  char16_t name[260], author[260], copyright[260], comment[260], www[260];
  GetObjInfos(&host, nullptr, name, author, copyright, comment, www);
  EXPECT_EQ(U8(name), "");
  EXPECT_EQ(U8(GetHelpFileName()), "");
  EXPECT_EQ(CreateObject(&host, nullptr, nullptr), -1);
  EXPECT_TRUE(Recorder::Instance().boxes.empty());
}

// ---------------------------------------------------------------------------------------------
// Object creation
// ---------------------------------------------------------------------------------------------

// A host block as the editor allocates it for a new object: zero bytes but for the size word
// (what the editor was told) and the editor's identifier word.
struct HostBlock {
  explicit HostBlock(uint32_t sizeWord) {
    Properties::WriteU32(bytes, sizeWord);
    Properties::WriteU32(bytes + Properties::Layout::kIdentifierWord, 0x54534554u);
  }
  EDITDATA* edPtr() { return reinterpret_cast<EDITDATA*>(bytes); }
  alignas(8) uint8_t bytes[512] = {};
};

TEST_F(EdittimeExports, CreateObjectAdoptsTheHostTellsTheEditorAndFillsTheBlock) {
  RunMode = RunModeEditor;
  const uint16_t size = Properties::GetEDITDATASizeFromJSON(QuilletTest::Published());
  HostBlock block(size), direct(size);

  EXPECT_EQ(CreateObject(&host, nullptr, block.edPtr()), 0);
  EXPECT_EQ(SDK->mV, &host);
  EXPECT_EQ(EditorWindow, &editorWindowStandIn);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].number, 18);
  EXPECT_EQ(requests[0].editData, block.bytes);
  EXPECT_EQ(requests[0].a, 0);
  EXPECT_EQ(requests[0].b, 0);
  EXPECT_EQ(requests[0].c, 0);
  EXPECT_TRUE(Recorder::Instance().boxes.empty());

  // The block holds the defaults exactly as the property data's own creation writes them.
  const Properties::HostBlock directBlock = Properties::HostBlock::OfEditData(direct.bytes);
  EXPECT_EQ(Properties::CreateObjectData(QuilletTest::Published(), &host, directBlock), 0);
  EXPECT_EQ(Properties::ReadU32(block.bytes), size);
  EXPECT_EQ(Properties::ReadU32(block.bytes + Properties::Layout::kIdentifierWord), 0x54534554u);
  EXPECT_EQ(std::memcmp(block.bytes, direct.bytes, sizeof block.bytes), 0);
}

TEST_F(EdittimeExports, CreateObjectOutsideTheEditorSendsNoRequest) {
  RunMode = RunModeQuiet;
  HostBlock block(Properties::GetEDITDATASizeFromJSON(QuilletTest::Published()));
  EXPECT_EQ(CreateObject(&host, nullptr, block.edPtr()), 0);
  EXPECT_EQ(SDK->mV, &host);
  EXPECT_TRUE(requests.empty());
}

TEST_F(EdittimeExports, CreateObjectAnswersTheFailureOfFillingTheBlock) {
  RunMode = RunModeEditor;
  HostBlock block(8);  // the wrong size, and this host refuses to resize it
  EXPECT_EQ(CreateObject(&host, nullptr, block.edPtr()), -1);
  ASSERT_GE(requests.size(), 1u);
  EXPECT_EQ(requests[0].number, 18);  // told before the block is filled
  EXPECT_FALSE(Recorder::Instance().boxes.empty());
}

}  // namespace
