// Tests of quillet-host's editor side without the real extension: the host's value objects
// called through their routine table, the grid kept from insert and remove requests over a
// property list laid out as the library lays it out, the stored-block printer over damaged
// blocks, the editor statements' forms, and the requests the editor answers.
#include "hostsim/editor_play.h"
#include "hostsim/host_process.h"
#include "hostsim/host_value_objects.h"
#include "hostsim/property_grid.h"
#include "hostsim/script_parser.h"
#include "hostsim/stored_block_printer.h"
#include "host/edit_time_requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace HostSim;
namespace Host = Kestrune::Host;

// ---------------------------------------------------------------------------------------------
// Value objects
// ---------------------------------------------------------------------------------------------

TEST(HostsimValueObjects, EverySlotWorksThroughTheTable) {
  struct Case {
    PropValue* value;
    uint32_t code;
    const char* shown;  // null: not a class the library answers with
    size_t flatSize;
  };
  const Case cases[] = {
      {MakeWideTextValue(u"caf\u00E9"), Host::kClassWStr, "\"caf\u00E9\"", 10},
      {MakeNarrowTextValue("abc"), Host::kClassAStr, nullptr, 4},
      {MakeSignedValue(-7), Host::kClassSInt, "-7", 4},
      {MakeUnsignedValue(4000000000u), Host::kClassUInt, "4000000000", 4},
      {MakeFloatValue(0.1f), Host::kClassFloat, "0.1", 4},
      {MakeSizeValue(32, -1), Host::kClassSize, "32 x -1", 8},
      {MakeDoubleValue(2.5), Host::kClassDouble, nullptr, 8},
      {MakeInt64Value(-2), Host::kClassInt64, nullptr, 8},
      {MakeBufferValue({1, 0xAB}), Host::kClassBuff, "bytes 01ab", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ClassCodeText(c.code));
    ASSERT_NE(c.value, nullptr);
    const Host::PropValueRoutines* t = c.value->routines;
    EXPECT_EQ(t->classCode(c.value), c.code);
    const ShownValue shown = ShowValue(c.value);
    EXPECT_EQ(shown.ok, c.shown != nullptr);
    if (c.shown) {
      EXPECT_EQ(shown.text, c.shown);
    }
    // writeTo answers the size it needs, then fills exactly that much.
    EXPECT_EQ(t->writeTo(c.value, nullptr), c.flatSize);
    std::vector<uint8_t> flat(c.flatSize + 1, 0xEE);
    EXPECT_EQ(t->writeTo(c.value, flat.data()), c.flatSize);
    EXPECT_EQ(flat.back(), 0xEE);
    PropValue* copy = t->clone(c.value);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, c.value);
    EXPECT_EQ(t->equals(c.value, copy), 1);
    EXPECT_EQ(t->equals(c.value, nullptr), 0);
    ReleaseValue(copy);
    ReleaseValue(c.value);  // ASan reports a leak or double free of the owned text here
  }
}

TEST(HostsimValueObjects, EqualsComparesValuesNotObjects) {
  PropValue* a = MakeWideTextValue(u"x");
  PropValue* b = MakeWideTextValue(u"y");
  PropValue* n = MakeSignedValue(1);
  EXPECT_EQ(a->routines->equals(a, b), 0);
  EXPECT_EQ(a->routines->equals(a, n), 0);  // another class
  ReleaseValue(a);
  ReleaseValue(b);
  ReleaseValue(n);
}

// ---------------------------------------------------------------------------------------------
// The grid
// ---------------------------------------------------------------------------------------------

// A property list as the library lays it out: entries, then an all-zero end.
struct List {
  std::vector<PropertyEntry> entries;
  List& Add(uint32_t id, const char16_t* title, uint32_t typeCode, uint32_t options = 0) {
    entries.push_back({id, title, nullptr, typeCode, options, nullptr});
    return *this;
  }
  List& End() {
    entries.push_back({});
    return *this;
  }
};

TEST(HostsimPropertyGrid, InsertRemoveAndPrintWithFolders) {
  List list;
  list.Add(0x80000, u"XML", 1022)
      .Add(0x80001, u"Look", 1002)
      .Add(0x80002, u"Count", 1006, 0x1)
      .Add(kFolderEndId, nullptr, 3)
      .Add(0x80003, u"Mode", 27 + 4)
      .End();
  PropertyGrid grid;
  ASSERT_TRUE(grid.Insert(list.entries.data(), 1));
  ASSERT_EQ(grid.entries().size(), 5u);
  for (GridEntry& e : grid.entries()) e.stale = false;
  grid.entries()[2].hasValue = true;
  grid.entries()[2].value = "7";
  grid.entries()[2].checked = true;
  grid.entries()[0].enabled = false;
  EXPECT_EQ(grid.Print(),
            "XML (Editbox String Multiline) (disabled)\n"
            "Look (Folder)\n"
            "  Count (Editbox Number): 7 [x]\n"
            "Mode (custom)\n");  // a custom entry's placeholder code never reads as a real type

  // A range leaves and comes back where its list order puts it.
  list.entries[2] = {};  // the library ends the list early while it shows one entry
  EXPECT_EQ(grid.RemoveRun(&list.entries[1]), 1);
  EXPECT_TRUE(grid.Remove(0x80002));
  EXPECT_FALSE(grid.Remove(0x80002));
  ASSERT_TRUE(grid.Insert(&list.entries[1], 0x80000));
  EXPECT_EQ(grid.entries()[1].title, "Look");
  EXPECT_EQ(grid.entries()[2].id, kFolderEndId);
  // 0x7FFFF is the id before a range that starts the list, not the folder end's.
  EXPECT_EQ(grid.RemoveRun(&list.entries[0]), 2);
  ASSERT_TRUE(grid.Insert(&list.entries[0], kFolderEndId));
  EXPECT_EQ(grid.entries()[0].title, "XML");
  EXPECT_EQ(grid.entries()[1].title, "Look");

  EXPECT_TRUE(grid.MarkStale(0x80003));
  EXPECT_FALSE(grid.MarkStale(0x80009));
  EXPECT_EQ(grid.FindByTitle("Mode").size(), 1u);
}

TEST(HostsimPropertyGrid, InsertsAfterTheNamedEntry) {
  List first, second;
  first.Add(0x80000, u"A", 1005).Add(0x80002, u"C", 1005).End();
  second.Add(0x80001, u"B", 1005).End();
  PropertyGrid grid;
  ASSERT_TRUE(grid.Insert(first.entries.data(), 1));
  ASSERT_TRUE(grid.Insert(second.entries.data(), 0x80000));
  ASSERT_EQ(grid.entries().size(), 3u);
  EXPECT_EQ(grid.entries()[1].title, "B");
}

TEST(HostsimPropertyGrid, ListWithoutItsEndIsRefused) {
  std::vector<PropertyEntry> endless(kMaxListEntries, PropertyEntry{0x80000, u"X", nullptr, 1005, 0, nullptr});
  PropertyGrid grid;
  EXPECT_FALSE(grid.Insert(endless.data(), 1));
  EXPECT_TRUE(grid.empty());
  EXPECT_EQ(grid.RemoveRun(endless.data()), -1);
  EXPECT_FALSE(grid.Insert(nullptr, 1));
}

// ---------------------------------------------------------------------------------------------
// The stored-block printer reads damaged blocks without reading past them
// ---------------------------------------------------------------------------------------------

std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> out;
  std::string digits;
  for (char c : hex)
    if (c != ' ') digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(HostsimStoredBlockPrinter, DamagedBlocksSayWhatIsWrong) {
  const std::string good =
      "41000000 41000000 02010000 00000000 14000000 3254534b 00000000 00000000 0100 0000 41000000 00000000 00000000"
      "01 10000000 1600 0000 03 584d4c 3c612f3e";
  struct Case {
    const char* name;
    std::string hex;
    size_t cut;  // bytes handed to the printer (0: all)
    const char* expected;
  };
  const Case cases[] = {
      {"whole", good, 0,
       "block: 65 bytes, version 0x102, smart properties version 2, 1 records\n"
       "#0 XML (Editbox String Multiline): \"<a/>\" [x]\n"},
      {"shorter than the host header", good, 19, "block: 19 bytes, shorter than its host header\n"},
      {"no smart properties", "14000000 14000000 01000000 00000000 00000000", 0,
       "block: 20 bytes, version 0x1, no smart properties\n"},
      {"offset past the end", "14000000 14000000 02010000 00000000 ff000000", 0,
       "block: 20 bytes, version 0x102, smart properties at 255, outside the block\n"},
      {"header cut short", good, 40, "block: 40 bytes, version 0x102, no readable smart properties at 20\n"},
      {"record cut short", good, 60,
       "block: 60 bytes, version 0x102, smart properties version 2, 1 records\nrecord 0 does not fit the block\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> block = Hex(c.hex);
    const size_t size = c.cut ? c.cut : block.size();
    // Exactly `size` bytes, so that ASan catches any read past them.
    std::vector<uint8_t> exact(block.begin(), block.begin() + static_cast<long>(size));
    EXPECT_EQ(PrintStoredBlock(exact.data(), exact.size()), c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// The editor statements' forms
// ---------------------------------------------------------------------------------------------

TEST(HostsimEditorSyntax, FormsAreCheckedWhenTheScriptIsParsed) {
  struct Case {
    const char* line;
    const char* error;  // null: accepted
  };
  const Case cases[] = {
      {"upgrade \"old.bin\"", nullptr},
      {"upgrade", "'upgrade' is written upgrade \"FILE\""},
      {"bytes \"f\" \"0a 0B\"", nullptr},
      {"bytes \"f\" \"0a0\"", "'bytes' is written bytes \"FILE\" \"HEX\""},
      {"bytes \"f\" \"0x\"", "'bytes' is written bytes \"FILE\" \"HEX\""},
      {"set \"XML\" \"<a/>\"", nullptr},
      {"set #3 32 64", nullptr},
      {"set \"Ratio\" 2.5 as \"DBLE\"", nullptr},
      {"set \"XML\"", "'set' is written set PROPERTY VALUE [VALUE] [as \"CLASS\"]"},
      {"set \"XML\" 1 2 3", "'set' is written set PROPERTY VALUE [VALUE] [as \"CLASS\"]"},
      {"set \"XML\" Length()", "unexpected '('"},
      {"tick \"On\" 1", nullptr},
      {"tick \"On\" 2", "'tick' is written tick PROPERTY 0|1"},
      {"press #0", nullptr},
      {"images 1 5 6 7", nullptr},
      {"images", "'images' is written images ANSWER [IMAGE ...]"},
      {"enum fail 2 -3", nullptr},
      {"enum fail 0", "'enum' is written enum [fail N [ANSWER]]"},
      {"enum stop 2", "'enum' is written enum [fail N [ANSWER]]"},
      {"grid 1", "'grid' is written grid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ParseResult parsed = ParseScript(std::string(c.line) + "\n", "s.qscript");
    EXPECT_EQ(parsed.ok, c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(parsed.error, c.error);
      EXPECT_EQ(parsed.errorLine, 1);
    } else {
      ASSERT_EQ(parsed.script.statements.size(), 1u);
      EXPECT_EQ(parsed.script.statements[0].kind, StatementKind::Editor);
    }
  }
  const ParseResult inside = ParseScript("on \"On Error\"\n  grid\nend\n", "s.qscript");
  EXPECT_FALSE(inside.ok);
  EXPECT_EQ(inside.error, "'grid' cannot be used inside an 'on' block");
}

// ---------------------------------------------------------------------------------------------
// The editor's requests
// ---------------------------------------------------------------------------------------------

TEST(HostsimEditorRequests, NameAndProjectAnswersAndForeignBlocks) {
  HostProcess process(HostMode::Editor);
  ExtensionApi api;  // no exports: only the requests are exercised
  mV* host = process.descriptor();
  ASSERT_NE(process.NewEditData(64), nullptr);
  {
    EditorPlay editor(api, process);
    EXPECT_NE(host->editImage, nullptr);
    // Without a name the host has no value object to answer.
    EXPECT_EQ(host->request(host, Host::kRequestPropertyValue, process.editData(), Host::kPropertyObjectName, 0, 0), 0);
    Statement name;
    name.kind = StatementKind::Editor;
    name.keyword = "name";
    name.arguments.push_back({EditorArgument::Kind::Text, 0, 0.0f, "Inventory"});
    std::string error;
    ASSERT_TRUE(editor.Execute(
        name, false, [] { return true; }, error))
        << error;
    auto* value = reinterpret_cast<PropValue*>(
        host->request(host, Host::kRequestPropertyValue, process.editData(), Host::kPropertyObjectName, 0, 0));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->routines->classCode(value), Host::kClassWStr);
    EXPECT_EQ(std::u16string(reinterpret_cast<Host::PropWStrLayout*>(value)->text), u"Inventory");
    value->routines->release(value);

    const HostWord first = host->request(host, Host::kRequestEditApplication, nullptr, 0, 0, 0);
    EXPECT_NE(first, 0);
    Statement project = name;
    project.keyword = "project";
    project.arguments[0].text = "B";
    ASSERT_TRUE(editor.Execute(
        project, false, [] { return true; }, error));
    const HostWord b = host->request(host, Host::kRequestEditApplication, nullptr, 0, 0, 0);
    EXPECT_NE(b, first);
    project.arguments[0].text = "C";
    ASSERT_TRUE(editor.Execute(
        project, false, [] { return true; }, error));
    EXPECT_NE(host->request(host, Host::kRequestEditApplication, nullptr, 0, 0, 0), b);
    project.arguments[0].text = "B";
    ASSERT_TRUE(editor.Execute(
        project, false, [] { return true; }, error));
    EXPECT_EQ(host->request(host, Host::kRequestEditApplication, nullptr, 0, 0, 0), b);

    // Grid statements need the library's grid entry points.
    Statement grid = name;
    grid.keyword = "grid";
    grid.arguments.clear();
    EXPECT_FALSE(editor.Execute(
        grid, false, [] { return true; }, error));
    EXPECT_EQ(error, "the library has no GetProperties");
  }
  // The editor is gone: the process answers alone again, and offers no image editors.
  EXPECT_EQ(host->request(host, Host::kRequestEditApplication, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(host->editImage, nullptr);
}

}  // namespace
