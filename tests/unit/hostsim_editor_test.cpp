// Tests of quillet-host's editor side without the real extension: the host's value objects
// called through their routine table, the grid kept from insert and remove requests over a
// property list laid out as the library lays it out, the editor statements' forms, and the
// requests the editor answers.
#include "hostsim/editor/editor_play.h"
#include "hostsim/runtime/host_process.h"
#include "hostsim/editor/host_value_objects.h"
#include "host/image_editor_requests.h"
#include "hostsim/editor/property_grid.h"
#include "hostsim/script/script_parser.h"
#include "host/host_requests.h"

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
  // Each case pairs a freshly made value object with its class code, the text ShowValue must give
  // (or null when it must refuse), and the byte count writeTo must report and fill.
  struct Case {
    PropValue* value;
    uint32_t code;
    const char* shown;  // null: not a class the library answers with
    // The expected sizes are one unit past the text: "café" is four 16-bit units (8 bytes) and 10
    // is expected; "abc" is 3 bytes and 4 is expected. A size is 8, the width of its two 32-bit
    // parts, and the buffer is just its 2 bytes.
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
  // Each value is checked through its own routines table only, so the test exercises the slots the
  // library would call, not HostSim helpers.
  for (const Case& c : cases) {
    // Labels any failure inside this iteration with the class code's text, since the cases are
    // otherwise indistinguishable in the log.
    SCOPED_TRACE(ClassCodeText(c.code));
    ASSERT_NE(c.value, nullptr);
    const Host::PropValueRoutines* t = c.value->routines;
    EXPECT_EQ(t->classCode(c.value), c.code);
    const ShownValue shown = ShowValue(c.value);
    // ShowValue must succeed exactly for the classes that have an expected text; narrow text,
    // double and 64-bit values must come back not ok.
    EXPECT_EQ(shown.ok, c.shown != nullptr);
    if (c.shown) {
      EXPECT_EQ(shown.text, c.shown);
    }
    // writeTo answers the size it needs, then fills exactly that much.
    EXPECT_EQ(t->writeTo(c.value, nullptr), c.flatSize);
    std::vector<uint8_t> flat(c.flatSize + 1, 0xEE);
    EXPECT_EQ(t->writeTo(c.value, flat.data()), c.flatSize);
    EXPECT_EQ(flat.back(), 0xEE);
    // The clone must be a separate object that still compares equal, and comparing against null
    // must answer 0 rather than match.
    PropValue* copy = t->clone(c.value);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, c.value);
    EXPECT_EQ(t->equals(c.value, copy), 1);
    EXPECT_EQ(t->equals(c.value, nullptr), 0);
    // The copy and the original are each released exactly once, so every object made in this loop
    // is owned and freed here.
    ReleaseValue(copy);
    ReleaseValue(c.value);  // ASan reports a leak or double free of the owned text here
  }
}

// Two wide texts with different contents are unequal even though they share a class, and a signed
// value never equals a text.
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
  // Entries in order, ending with the zero entry that End appends.
  std::vector<PropertyEntry> entries;
  // Fills id, title, type code and options; the third and sixth fields stay null, which is how
  // entries without items are laid out.
  List& Add(uint32_t id, const char16_t* title, uint32_t typeCode, uint32_t options = 0) {
    entries.push_back({id, title, nullptr, typeCode, options, nullptr});
    return *this;
  }
  // A value-initialised entry, all fields zero, which is what Insert and RemoveRun stop at.
  List& End() {
    entries.push_back({});
    return *this;
  }
};

TEST(HostsimPropertyGrid, InsertRemoveAndPrintWithFolders) {
  List list;
  // Look opens a folder that kFolderEndId closes, so only Count sits inside it; Count's option 0x1
  // is what gives it a check mark in Print.
  list.Add(0x80000, u"XML", 1022)
      .Add(0x80001, u"Look", 1002)
      .Add(0x80002, u"Count", 1006, 0x1)
      .Add(kFolderEndId, nullptr, 3)
      .Add(0x80003, u"Mode", 27 + 4)
      .End();
  PropertyGrid grid;
  // The grid is empty, so the position given by the second argument cannot land after any existing
  // entry.
  ASSERT_TRUE(grid.Insert(list.entries.data(), 1));
  // Five listed entries come in; the terminating zero entry is not kept.
  ASSERT_EQ(grid.entries().size(), 5u);
  // Values, checks and enabled flags are set by hand because no library answers for them in this
  // test.
  for (GridEntry& e : grid.entries()) e.stale = false;
  grid.entries()[2].hasValue = true;
  grid.entries()[2].value = "7";
  grid.entries()[2].checked = true;
  grid.entries()[0].enabled = false;
  // Print indents entries inside a folder by two spaces, appends ": value" only when hasValue is
  // set, adds "[x]" for the checked entry and " (disabled)" for the disabled one.
  EXPECT_EQ(grid.Print(),
            "XML (Editbox String Multiline) (disabled)\n"
            "Look (Folder)\n"
            "  Count (Editbox Number): 7 [x]\n"
            "Mode (custom)\n");  // a custom entry's placeholder code never reads as a real type

  // A range leaves and comes back where its list order puts it.
  list.entries[2] = {};  // the library ends the list early while it shows one entry
  // With entries[2] zeroed, the run starting at Look ends after Look alone, so exactly one entry
  // is removed and Count stays in the grid until removed by id.
  EXPECT_EQ(grid.RemoveRun(&list.entries[1]), 1);
  EXPECT_TRUE(grid.Remove(0x80002));
  // The second removal of the same id fails because the first one already took it out.
  EXPECT_FALSE(grid.Remove(0x80002));
  // The run is now just Look, inserted after XML; the grid reads XML, Look, folder end, Mode.
  ASSERT_TRUE(grid.Insert(&list.entries[1], 0x80000));
  EXPECT_EQ(grid.entries()[1].title, "Look");
  EXPECT_EQ(grid.entries()[2].id, kFolderEndId);
  // 0x7FFFF is the id before a range that starts the list, not the folder end's.
  EXPECT_EQ(grid.RemoveRun(&list.entries[0]), 2);
  // Although a folder-end entry is in the grid, XML and Look are expected at the front, not after
  // that entry.
  ASSERT_TRUE(grid.Insert(&list.entries[0], kFolderEndId));
  EXPECT_EQ(grid.entries()[0].title, "XML");
  EXPECT_EQ(grid.entries()[1].title, "Look");

  // MarkStale answers whether the id was found: Mode is in the grid, 0x80009 never was.
  EXPECT_TRUE(grid.MarkStale(0x80003));
  EXPECT_FALSE(grid.MarkStale(0x80009));
  EXPECT_EQ(grid.FindByTitle("Mode").size(), 1u);
}

// B is inserted after A, so it lands between A and C rather than at either end.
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
  // The vector holds exactly kMaxListEntries non-zero entries and no end, so a scan for the end
  // that is bounded by that constant stays inside it and must give up.
  std::vector<PropertyEntry> endless(kMaxListEntries, PropertyEntry{0x80000, u"X", nullptr, 1005, 0, nullptr});
  PropertyGrid grid;
  // A list without its end is refused outright; nothing is partly inserted, as the empty check
  // that follows confirms.
  EXPECT_FALSE(grid.Insert(endless.data(), 1));
  EXPECT_TRUE(grid.empty());
  // RemoveRun answers -1 for the same list, distinguishing a refusal from a count of removed
  // entries.
  EXPECT_EQ(grid.RemoveRun(endless.data()), -1);
  EXPECT_FALSE(grid.Insert(nullptr, 1));
}

// ---------------------------------------------------------------------------------------------
// The editor statements' forms
// ---------------------------------------------------------------------------------------------

TEST(HostsimEditorSyntax, FormsAreCheckedWhenTheScriptIsParsed) {
  // Each case is one script line and the exact parse error expected, or null when the line must
  // parse.
  struct Case {
    const char* line;
    const char* error;  // null: accepted
  };
  // Hex must come in whole byte pairs with no prefix; set takes one or two values and an optional
  // class; a call such as Length() fails in the tokenizer rather than the form check; tick takes
  // only 0 or 1.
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
    // The newline ends the single statement; the file name is what the parser reports against.
    const ParseResult parsed = ParseScript(std::string(c.line) + "\n", "s.qscript");
    EXPECT_EQ(parsed.ok, c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(parsed.error, c.error);
      EXPECT_EQ(parsed.errorLine, 1);
    } else {
      ASSERT_EQ(parsed.script.statements.size(), 1u);
      // Each accepted form becomes exactly one statement of kind Editor.
      EXPECT_EQ(parsed.script.statements[0].kind, StatementKind::Editor);
    }
  }
  // The grid form is valid on its own, but the parser refuses it inside an on block.
  const ParseResult inside = ParseScript("on \"On Error\"\n  grid\nend\n", "s.qscript");
  EXPECT_FALSE(inside.ok);
  EXPECT_EQ(inside.error, "'grid' cannot be used inside an 'on' block");
}

// ---------------------------------------------------------------------------------------------
// The editor's requests
// ---------------------------------------------------------------------------------------------

TEST(HostsimEditorRequests, NameAndProjectAnswersAndForeignBlocks) {
  // Editor mode is what makes the process hand out the editor-side descriptor fields checked
  // below.
  HostProcess process(HostMode::Editor);
  ExtensionApi api;  // no exports: only the requests are exercised
  mV* host = process.descriptor();
  // The 64-byte block is the object's edit data that the requests below name.
  ASSERT_NE(process.NewEditData(64), nullptr);
  {
    // The editor is scoped so its teardown can be checked after the block: while it lives it
    // supplies editImage, and when it goes editApplication and editImage return to null.
    EditorPlay editor(api, process);
    EXPECT_NE(host->editImage, nullptr);
    // Without a name the host has no value object to answer.
    EXPECT_EQ(host->request(host, Host::kRequestPropertyValue, process.editData(), Host::kPropertyObjectName, 0, 0), 0);
    Statement name;
    name.kind = StatementKind::Editor;
    name.keyword = "name";
    // The name travels as a Text argument; the number fields are unused for text.
    name.arguments.push_back({EditorArgument::Kind::Text, 0, 0.0f, "Inventory"});
    std::string error;
    ASSERT_TRUE(editor.Execute(
        name, false, [] { return true; }, error))
        << error;
    // The request's answer word is a value object pointer of the wide-text class carrying the
    // scripted name; the test releases it through its own routines.
    auto* value = reinterpret_cast<PropValue*>(
        host->request(host, Host::kRequestPropertyValue, process.editData(), Host::kPropertyObjectName, 0, 0));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->routines->classCode(value), Host::kClassWStr);
    EXPECT_EQ(std::u16string(reinterpret_cast<Host::PropWStrLayout*>(value)->text), u"Inventory");
    value->routines->release(value);

    // Giving a name produces a non-null application handle.
    void* const first = host->editApplication;
    EXPECT_NE(first, nullptr);
    // Switching to B and then C gives a new handle each time, while returning to B gives back B's
    // earlier handle, so handles are kept per project name.
    Statement project = name;
    project.keyword = "project";
    project.arguments[0].text = "B";
    ASSERT_TRUE(editor.Execute(
        project, false, [] { return true; }, error));
    void* const b = host->editApplication;
    EXPECT_NE(b, first);
    project.arguments[0].text = "C";
    ASSERT_TRUE(editor.Execute(
        project, false, [] { return true; }, error));
    EXPECT_NE(host->editApplication, b);
    project.arguments[0].text = "B";
    ASSERT_TRUE(editor.Execute(
        project, false, [] { return true; }, error));
    EXPECT_EQ(host->editApplication, b);

    // Grid statements need the library's grid entry points.
    Statement grid = name;
    // Grid needs the library's GetProperties, which this bare ExtensionApi does not supply, so
    // Execute fails with that message.
    grid.keyword = "grid";
    grid.arguments.clear();
    EXPECT_FALSE(editor.Execute(
        grid, false, [] { return true; }, error));
    EXPECT_EQ(error, "the library has no GetProperties");
  }
  // The editor is gone: the process answers alone again, and offers no image editors.
  EXPECT_EQ(host->editApplication, nullptr);
  EXPECT_EQ(host->editImage, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The grid played against a fake library: its entry points, written here, answer through the
// requests and value objects as the real library does.
// ---------------------------------------------------------------------------------------------

namespace fake {

// The item list begins and ends with null; the grid prints Pick 2 as "High" and Pick 0 as "Low",
// so a value indexes the items after the leading null.
const char16_t* const kItems[] = {nullptr, u"Low", u"Mid", u"High", nullptr};
// Five entries and the zero end; Pick carries option 0x4 and the item list, Count option 0x1 as in
// the grid test.
PropertyEntry list[] = {
    {0x80000, u"XML", nullptr, 1022, 0, nullptr},   {0x80001, u"Count", nullptr, 1006, 0x1, nullptr},
    {0x80002, u"Pick", nullptr, 1007, 0x4, kItems}, {0x80003, u"Images", nullptr, 1023, 0, nullptr},
    {0x80004, u"Extra", nullptr, 1005, 0, nullptr}, {},
};
// All fake library state lives here and is reset per test in SetUp.
struct State {
  std::u16string xml = u"<a/>";
  int32_t count = 7;
  bool checked = false;
  uint32_t pick = 2;
  bool extraShown = false;
  // Three slots, of which imageCount are in use.
  uint16_t images[3] = {4, 5, 0};
  uint32_t imageCount = 2;
  // What editImageList last answered, so tests can see whether the editor was cancelled.
  int editorAnswer = 0;
  std::string setClass;  // class code of the last SetPropValue
  // When set, GetProperties names no block in its request, which the host reports as a fault.
  bool sendForeignBlock = false;
} state;

// Extra is cut off by zeroing its slot so the inserted run ends after Images, then restored, and
// is inserted after Images (0x80003) only while extraShown holds.
int KESTRUNE_HOSTCALL GetProperties(mV* host, EDITDATA* ed, int) {
  // Everything but "Extra", which shows once "Count" goes above 10.
  PropertyEntry saved = list[4];
  list[4] = {};
  host->request(host, Host::kRequestInsertProperties, state.sendForeignBlock ? nullptr : ed,
                reinterpret_cast<HostWord>(&list[0]), 1, 1);
  list[4] = saved;
  if (state.extraShown)
    host->request(host, Host::kRequestInsertProperties, ed, reinterpret_cast<HostWord>(&list[4]), 0x80003, 1);
  return 1;
}
// A new value object is made on every call from the current state.
PropValue* KESTRUNE_HOSTCALL GetPropValue(mV*, EDITDATA*, uint32_t id) {
  switch (id) {
    case 0x80000:
      return MakeWideTextValue(state.xml);
    case 0x80001:
      return MakeSignedValue(state.count);
    case 0x80002:
      return MakeUnsignedValue(state.pick);
    // Byte 0 holds the count, byte 1 stays zero, then each image as two bytes; with count 2 and
    // images 4, 5 this is 02 00 04 00 05 00, as the grid prints.
    case 0x80003: {
      std::vector<uint8_t> bytes(2 + 2 * state.imageCount);
      bytes[0] = static_cast<uint8_t>(state.imageCount);
      std::memcpy(bytes.data() + 2, state.images, 2 * state.imageCount);
      return MakeBufferValue(bytes);
    }
    case 0x80004:
      return MakeDoubleValue(1.0);  // not a class the library may answer
    default:
      return nullptr;
  }
}
// The last class is recorded whatever the id; state changes only when id and class match.
void KESTRUNE_HOSTCALL SetPropValue(mV* host, EDITDATA* ed, uint32_t id, PropValue* value) {
  const uint32_t code = value->routines->classCode(value);
  state.setClass = ClassCodeText(code);
  // The Pick test sets 0 "as DWRD" and Pick then reads 0, so the unsigned class prints as DWRD.
  if (id == 0x80000 && code == Host::kClassWStr) state.xml = reinterpret_cast<Host::PropWStrLayout*>(value)->text;
  if (id == 0x80002 && code == Host::kClassUInt) state.pick = reinterpret_cast<Host::PropUIntLayout*>(value)->value;
  // extraShown keeps Extra from being inserted or removed twice as Count crosses 10 either way.
  if (id == 0x80001 && code == Host::kClassSInt) {
    state.count = reinterpret_cast<Host::PropSIntLayout*>(value)->value;
    if (state.count > 10 && !state.extraShown) {
      state.extraShown = true;
      host->request(host, Host::kRequestInsertProperties, ed, reinterpret_cast<HostWord>(&list[4]), 0x80003, 1);
    } else if (state.count <= 10 && state.extraShown) {
      state.extraShown = false;
      host->request(host, Host::kRequestRemoveProperty, ed, 0x80004, 0, 0);
    }
    host->request(host, Host::kRequestRefreshProperty, ed, 0x80000, 0, 0);  // XML's enabled follows Count
  }
}
// Only Count reports a check.
int KESTRUNE_HOSTCALL GetPropCheck(mV*, EDITDATA*, uint32_t id) {
  return id == 0x80001 && state.checked;
}
void KESTRUNE_HOSTCALL SetPropCheck(mV*, EDITDATA*, uint32_t id, int checked) {
  if (id == 0x80001) state.checked = checked != 0;
}
// XML is disabled exactly while Count is 0, which is why SetPropValue refreshes XML after each
// Count change.
int KESTRUNE_HOSTCALL IsPropEnabled(mV*, EDITDATA*, uint32_t id) {
  return id != 0x80000 || state.count != 0;
}
uint16_t singleImage = 3;
// A test lowers this to make the host refuse an undersized request, then restores it.
uint32_t singleRequestSize = sizeof(Host::SingleImageRequest);
// XML opens the single-image editor; Images opens the list editor; anything else answers 0 without
// opening one.
int KESTRUNE_HOSTCALL EditProp(mV* host, EDITDATA* ed, uint32_t id) {
  if (id == 0x80000) {  // stands for a one-image list
    // The null caption is printed as "caption none"; the image is taken back only when the editor
    // answers 1.
    Host::SingleImageRequest request{singleRequestSize, nullptr, singleImage, 0, 0x10, 32, 32};
    const int answer = host->editImage(ed, &request, host->window);
    if (answer == 1) singleImage = request.image;
    return answer;
  }
  if (id != 0x80003) return 0;
  // The editor works on a copy, so a cancelled editor leaves state.images untouched.
  uint16_t array[3] = {};
  std::memcpy(array, state.images, sizeof array);
  const char16_t* const titles[] = {u"Idle", u"Run", nullptr};
  // At most 3 images, the two titles ended by null, options 0x86 and 32 x 1, as the printed editor
  // line shows.
  Host::ImageListRequest request{static_cast<uint32_t>(sizeof(Host::ImageListRequest)),
                                 u"Frames",
                                 state.imageCount,
                                 3,
                                 0,
                                 array,
                                 titles,
                                 0x86,
                                 32,
                                 1};
  state.editorAnswer = host->editImageList(ed, &request, host->window);
  // On 1 the count and array are taken back; with "images 1 1 2 3 4" the count becomes 4 while
  // only three images fit.
  if (state.editorAnswer == 1) {
    state.imageCount = request.count;
    std::memcpy(state.images, array, sizeof array);
  }
  return state.editorAnswer;
}

// Hands over the 16-bit words at offsets 20 and 22 of the block as images, then (when asked)
// one outside it; undoes the ones before a failure, last first.
bool enumOutside = false;
// The first call that answers nonzero stops the walk, and earlier images are undone in reverse
// before that answer is returned.
int KESTRUNE_HOSTCALL EnumElts(mV*, EDITDATA* ed, ::EnumEltRoutine enumProc, ::EnumEltRoutine undoProc, HostWord lp1,
                               HostWord lp2) {
  auto* words = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(ed) + 20);
  for (int i = 0; i < 2; ++i) {
    const int answer = enumProc(&words[i], 0, lp1, lp2);
    if (answer != 0) {
      for (int j = i - 1; j >= 0; --j) undoProc(&words[j], 0, lp1, lp2);
      return answer;
    }
  }
  if (enumOutside) return enumProc(&words[200], 1, lp1, lp2);
  return 0;
}
// Clears the copy's visibility slot unless told not to.
bool duplicateForgets = false;
// The four bytes at offset 40 are the visibility slot that the duplicate statement prints.
void KESTRUNE_HOSTCALL DuplicateObject(mV*, ObjectInfo*, EDITDATA* ed) {
  if (!duplicateForgets) std::memset(reinterpret_cast<uint8_t*>(ed) + 40, 0, 4);
}

}  // namespace fake

// Each test gets a fresh process, API and editor; enumElts and duplicateObject are left for the
// tests that need them.
class HostsimEditorPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resetting the shared fake state keeps one test's changes from reaching the next.
    fake::state = fake::State{};
    api.getProperties = fake::GetProperties;
    api.getPropValue = fake::GetPropValue;
    api.setPropValue = fake::SetPropValue;
    api.getPropCheck = fake::GetPropCheck;
    api.setPropCheck = fake::SetPropCheck;
    api.isPropEnabled = fake::IsPropEnabled;
    api.editProp = fake::EditProp;
    ASSERT_NE(process.NewEditData(64), nullptr);
  }
  // Runs one statement line; answers the error ("" when it ran).
  std::string Run(const std::string& line) {
    // The first parsed statement is run; a parse failure is returned with a "parse: " prefix so it
    // is not mistaken for a run error.
    const ParseResult parsed = ParseScript(line + "\n", "s.qscript");
    if (!parsed.ok) return "parse: " + parsed.error;
    std::string error;
    editor.Execute(
        parsed.script.statements[0], false, [] { return true; }, error);
    return error;
  }
  // What `grid` prints.
  std::string Grid() {
    // grid prints to standard output, so it is captured and returned unless Execute reported an
    // error.
    testing::internal::CaptureStdout();
    const std::string error = Run("grid");
    const std::string out = testing::internal::GetCapturedStdout();
    return error.empty() ? out : "error: " + error;
  }

  HostProcess process{HostMode::Editor};
  ExtensionApi api;
  // Members are built in declaration order, so the process and API exist before the editor that
  // takes them, and the editor is destroyed first.
  EditorPlay editor{api, process};
};

TEST_F(HostsimEditorPlay, GridShowsValuesItemsAndCheckboxesAndFollowsChanges) {
  // Extra answers a "DBLE" value, which the library may not answer: the grid refuses it once
  // it is shown.
  EXPECT_EQ(Grid(),
            "XML (Editbox String Multiline): \"<a/>\"\n"
            "Count (Editbox Number): 7 [ ]\n"
            "Pick (Combo Box): 2 \"High\"\n"
            "Images (Image List): bytes 020004000500\n");
  // Count's option 0x1 gives it a checkbox, so ticking it shows "[x]" in the next grid.
  EXPECT_EQ(Run("tick \"Count\" 1"), "");
  EXPECT_EQ(Run("set \"Pick\" 0 as \"DWRD\""), "");
  EXPECT_EQ(fake::state.setClass, "DWRD");
  EXPECT_EQ(Run("set \"XML\" \"<b/>\""), "");
  EXPECT_EQ(fake::state.setClass, "STRW");
  EXPECT_EQ(Run("set \"Count\" 0"), "");  // XML is refreshed and now disabled
  EXPECT_EQ(Grid(),
            "XML (Editbox String Multiline): \"<b/>\" (disabled)\n"
            "Count (Editbox Number): 0 [x]\n"
            "Pick (Combo Box): 0 \"Low\"\n"
            "Images (Image List): bytes 020004000500\n");
  // Count 11 makes SetPropValue insert Extra, and its double value is refused by name and class.
  EXPECT_EQ(Run("set \"Count\" 11"),
            "the extension answered GetPropValue for \"Extra\" with a value of class \"DBLE\"");
  EXPECT_EQ(Run("set \"Nothing\" 1"), "the grid shows no property titled \"Nothing\"");
  EXPECT_EQ(Run("set #9 1"), "the grid shows no property #9");
  // Two values cannot be turned into a wide-text value, so the set fails before reaching
  // SetPropValue.
  EXPECT_EQ(Run("set \"XML\" 1 2 as \"STRW\""), "a value of class \"STRW\" cannot be made from these values");
  // Count 2 makes SetPropValue remove Extra again, since extraShown was set at 11.
  EXPECT_EQ(Run("set \"Count\" 2"), "");  // Extra leaves again through a removal
  EXPECT_EQ(Grid().find("Extra"), std::string::npos);
}

TEST_F(HostsimEditorPlay, ImageListEditorAnswersAsScripted) {
  testing::internal::CaptureStdout();
  // The first press opens the editor on 4 5 and it is cancelled, so editorAnswer stays 0.
  EXPECT_EQ(Run("press \"Images\""), "");  // no scripted answer: the editor is cancelled
  EXPECT_EQ(fake::state.editorAnswer, 0);
  // The second press still shows 4 5, then takes 9 8 7; the third shows 9 8 7 and takes 1 2 3 with
  // count 4.
  EXPECT_EQ(Run("images 1 9 8 7"), "");
  EXPECT_EQ(Run("press \"Images\""), "");
  EXPECT_EQ(Run("images 1 1 2 3 4"), "");  // more than the maximum: the count says so, 3 fit
  EXPECT_EQ(Run("press \"Images\""), "");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(
      out,
      "image list editor: caption \"Frames\", 2 of at most 3: 4 5, titles \"Idle\" \"Run\", options 0x86, 32 x 1\n"
      "image list editor: caption \"Frames\", 2 of at most 3: 4 5, titles \"Idle\" \"Run\", options 0x86, 32 x 1\n"
      "image list editor: caption \"Frames\", 3 of at most 3: 9 8 7, titles \"Idle\" \"Run\", options 0x86, 32 x 1\n");
  EXPECT_EQ(fake::state.imageCount, 4u);
  EXPECT_EQ(fake::state.images[2], 3);
}

TEST_F(HostsimEditorPlay, SingleImageEditorHandsBackTheScriptedImage) {
  testing::internal::CaptureStdout();
  // The single-image editor opens on image 3 and hands back the scripted 42.
  EXPECT_EQ(Run("images 1 42"), "");
  EXPECT_EQ(Run("press \"XML\""), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "image editor: caption none, image 3, options 0x10, 32 x 32\n");
  EXPECT_EQ(fake::singleImage, 42);
  fake::singleRequestSize = 20;
  EXPECT_EQ(Run("press \"XML\""), "the extension handed the image editor a request of 20 bytes");
  fake::singleRequestSize = sizeof(Host::SingleImageRequest);
}

TEST_F(HostsimEditorPlay, EnumerationFailsAtTheToldCallAndChecksAddresses) {
  api.enumElts = fake::EnumElts;
  uint8_t* block = process.editData();
  // The images sit at offsets 20 and 22 where EnumElts reads them; a 16-bit word with only its low
  // byte set reads as 7 and 9.
  block[20] = 7;
  block[22] = 9;
  fake::enumOutside = false;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("enum"), "");
  // The second call answers -4, so image 7 is undone and EnumElts passes -4 back.
  EXPECT_EQ(Run("enum fail 2 -4"), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "enum: image 7 at offset 20\n"
            "enum: image 9 at offset 22\n"
            "enum: EnumElts answered 0\n"
            "enum: image 7 at offset 20\n"
            "enum: image 9 at offset 22, answered -4\n"
            "enum: undo image 7 at offset 20\n"
            "enum: EnumElts answered -4\n");
  fake::enumOutside = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("enum"), "the extension handed the enumeration routine an identifier outside its block");
  testing::internal::GetCapturedStdout();
}

TEST_F(HostsimEditorPlay, DuplicateGoesOnWithTheCopyAndShowsItsVisibilitySlot) {
  api.duplicateObject = fake::DuplicateObject;
  uint8_t* original = process.editData();
  // The visibility slot is filled with nonzero bytes and offset 60 is marked so the copy can be
  // told apart.
  std::memset(original + 40, 0xAB, 4);
  original[60] = 0x5A;
  for (bool forgets : {false, true}) {
    SCOPED_TRACE(forgets);
    fake::duplicateForgets = forgets;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run("duplicate"), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), forgets ? "duplicate: the copy's visibility slot is not 0\n"
                                                              : "duplicate: the copy's visibility slot is 0\n");
    // After the statement the process holds the copy, which keeps the 64-byte size and the marked
    // byte.
    EXPECT_EQ(process.editDataSize(), 64u);
    EXPECT_EQ(process.editData()[60], 0x5A);  // the copy holds the original's bytes
    // The slot is refilled in the current block so the next round starts from the same nonzero
    // bytes.
    std::memset(process.editData() + 40, 0xAB, 4);
  }
}

TEST_F(HostsimEditorPlay, LibraryFaultsStopTheScript) {
  // GetProperties then names no block, so grid stops with the host's fault instead of printing.
  fake::state.sendForeignBlock = true;
  EXPECT_EQ(Grid(), "error: the extension sent grid request 1 about a block that is not the object's");
}
