// Tests of the start-up's property list: the grid entries made from each descriptor entry
// (ids, type codes, options, create parameters), every descriptor fault with its box kind and
// exact text, the folder stack, the hashes over the final list, and the property sets read
// first; and the title index the list and the later look-ups find titles through.
#include "core/framework_state.h"
#include "platform/platform.h"
#include "properties/descriptor/property_list.h"
#include "properties/descriptor/title_index.h"
#include "support/json_tree.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kestrune;
using namespace Kestrune::Properties;
using QuilletTest::Recorder;
using QuilletTest::U8;

namespace {

// Icon kinds a recorded box's style is compared against; each expected box in the cases below
// names one of these three.
constexpr unsigned kError = Platform::BoxIconError;
constexpr unsigned kWarning = Platform::BoxIconWarning;
constexpr unsigned kInfo = Platform::BoxIconInformation;

// The parts of a recorded box the tests compare, copied into std::string values so they stay valid
// after Recorder::Reset.
struct Box {
  unsigned style;
  std::string caption;
  std::string text;
};

// SetUp installs the recorder so the boxes start-up shows are captured, and TearDown forgets the
// framework state so no descriptor carries over into the next test.
class PropertyListTest : public ::testing::Test {
 protected:
  void SetUp() override { Recorder::Instance().Install(); }
  void TearDown() override { QuilletTest::ForgetFrameworkState(); }

  // Publishes {"Properties": [entries], extra} and answers the boxes start-up showed.
  const PropertyData& Build(const std::string& entries, const std::string& extra = "") {
    // Build runs several times in one test (the case loops, the hash test), so the previous state
    // and recorded boxes are cleared first; without this, each case would also see the boxes of
    // the cases before it.
    QuilletTest::ForgetFrameworkState();
    Recorder::Instance().Reset();
    // With entries {"Title":"A"} and no extra this gives {"L":{"About":{"Name":"T"},"Properties":
    // [{"Title":"A"}]}}; "L" is the language key that fault texts end with, as in "(L)" or "(under
    // L language)".
    const std::string json =
        R"({"L":{"About":{"Name":"T"},"Properties": [)" + entries + "]" + (extra.empty() ? "" : ", " + extra) + "}}";
    FrameworkState* state = QuilletTest::UseDescriptor(json);
    // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
    // void; the JSON is streamed so a failure shows which descriptor was built.
    EXPECT_NE(state, nullptr) << json;
    return state->properties;
  }
  // Reads the recorder again on every call, so tests may call Boxes() several times and get the
  // same list.
  static std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    for (const auto& b : Recorder::Instance().boxes) boxes.push_back({b.style, b.caption, b.text});
    return boxes;
  }
};

std::string Title(const Host::PropertyEntry& e) {
  return e.title ? U8(e.title) : std::string("<none>");
}

// One kept descriptor entry gives two list entries: the property itself and an all-zero end entry
// that closes the list.
TEST_F(PropertyListTest, ShippedPropertyBecomesOneEntryAndTheEndEntry) {
  const PropertyData& data =
      Build(R"({"Title":"XML","Info":"Default XML","Type":"Editbox String Multiline","DefaultState":" "})");
  ASSERT_EQ(data.list.size(), 2u);
  const Host::PropertyEntry& e = data.list[0];
  // Ids are 0x80000 plus the JSON index; the left-out-entry test below expects index 2 to get
  // 0x80002.
  EXPECT_EQ(e.id, 0x80000u);
  EXPECT_EQ(Title(e), "XML");
  EXPECT_EQ(U8(e.info), "Default XML");
  // A type code reads as 1000 plus the type id; this type's id 22 also shows up in the hash texts
  // checked further down.
  EXPECT_EQ(e.typeCode, 1022u);
  EXPECT_EQ(e.options, 0u);
  EXPECT_EQ(e.createParam, nullptr);
  const Host::PropertyEntry& end = data.list[1];
  EXPECT_TRUE(end.id == 0 && end.title == nullptr && end.info == nullptr && end.typeCode == 0 && end.options == 0 &&
              end.createParam == nullptr);
  EXPECT_TRUE(Boxes().empty());
}

// Without a "Properties" key only the end entry remains. Both hashes stay at the FNV-1a offset
// basis, which is what the fnv lambda further down returns for empty text.
TEST_F(PropertyListTest, NoPropertiesGivesTheEndEntryAndOffsetBasisHashes) {
  QuilletTest::ForgetFrameworkState();
  FrameworkState* state = QuilletTest::UseDescriptor(R"({"L":{"About":{"Name":"T"}}})");
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(state->properties.list.size(), 1u);
  EXPECT_EQ(state->properties.propertyListHash, 0x811C9DC5u);
  EXPECT_EQ(state->properties.typeListHash, 0x811C9DC5u);
}

// Each faulty entry: its boxes in order and whether it stays in the list.
TEST_F(PropertyListTest, DescriptorFaultsShowTheirBoxes) {
  // One faulty descriptor, the boxes it must produce in order, and how many of its entries
  // survive.
  struct Case {
    const char* entries;
    std::vector<Box> boxes;
    size_t entriesKept;  // without the end entry
  };
  // The two captions the faults use: parser-level faults use the first, checks made on a
  // property's own settings use the second.
  const std::string parser = "Quillet JSON property parser - Quillet";
  const std::string property = "Kestrune JSON property - Quillet";
  // Kept counts differ by fault. A custom type, a surplus FolderEnd, a reused title (the first
  // copy stays) and a combo box with an empty Items array keep an entry. A reserved, non-string or
  // misspelt type, or a missing title, leaves the entry out. A non-string Type is reported as the
  // empty type "".
  const Case cases[] = {
      {R"("loose")",
       {{kError, parser,
         "Properties contains a string \"loose\" instead of an object. Multiple categories of properties not currently "
         "implemented. (L)"}},
       0},
      {R"({"Title":"A","Type":"!Start item"})",
       {{kError, parser,
         "You have specified an invalid Parameter type \"!Start item\". These types are reserved. (L)"}},
       0},
      {R"({"Title":"A","Type":5})",
       {{kError, parser, "You have specified an invalid Parameter type \"\". These types are reserved. (L)"}},
       0},
      {R"({"Type":"CustomThing"})", {{kInfo, parser, "Detected a custom property."}}, 1},
      {R"({"Type":"FolderEnd"})", {{kError, parser, "Too many FolderEnd properties! Extra one found at index 0."}}, 1},
      {R"({"Type":"Text","Title":7})",
       {{kError, parser, "Invalid or no title specified for property index 0. (L)"}},
       0},
      {R"({"Title":"Speed","Type":"Edit spin"},{"Title":"speed","Type":"Edit spin"})",
       {{kError, parser, "Property title \"speed\" is reused between JSON index 0 and index 1. (L)"}},
       1},
      {R"({"Title":"A","Type":"Editbox Strin"})",
       {{kError, parser,
         "Property index 0 \"A\" has an unrecognised property type \"Editbox Strin\" in the JSON (under L "
         "language).\nCheck your spelling of the \"Type\" Parameter."}},
       0},
      {R"({"Title":"M","Type":"Editbox String Multiline","Case":"Upper","Password":true})",
       {{kWarning, property,
         "Property \"M\" is set to \"Case\"=\"Upper\", but that won't work with property type Editbox String "
         "Multiline."},
        {kWarning, property,
         "Property \"M\" is set to password mask, but that won't work with property type Editbox String Multiline."}},
       1},
      {R"({"Title":"C","Type":"Combo Box","Items":[]})",
       {{kError, property, "No Items detected in combobox property C."}},
       1},
      // Types the grid could only show dead are refused; the entry after them keeps its place.
      {R"({"Title":"C","Type":"Combo Box"},{"Title":"N","Type":"Color"})",
       {{kError, parser, "Combo box property index 0 \"C\" has no \"Items\" to choose from. (L)"}},
       1},
      {R"({"Title":"B","Type":"combo box button"})",
       {{kError, parser, "Combo box property index 0 \"B\" has no \"Items\" to choose from. (L)"}},
       0},
      {R"({"Title":"I","Type":"Combo Box Icons"})", {}, 1},
      {R"({"Title":"F","Type":"Font"},{"Title":"N","Type":"Color"})",
       {{kError, parser,
         "Property index 0 \"F\" has the property type \"Font\", which the property grid cannot show. (L)"}},
       1},
      {R"({"Title":"S","Type":"Size","PresetSizes":[[640,480],[-1,2]]})",
       {{kError, property, "Invalid preset size index 1 in size property S."}},
       1},
      {R"({"Title":"S","Type":"Size","PresetSizes":{}})",
       {{kError, property, "Invalid PresetSizes array in size property S."}},
       1},
      {R"({"Title":"F","Type":"Folder"},{"Title":"G","Type":"Folder"},{"Type":"FolderEnd"})",
       {{kError, "JSON verification error - Quillet",
         "There was a Folder [F] that does not have a FolderEnd property."}},
       3},
      // After a FolderEnd (no title), an element with an empty title reuses the empty title.
      {R"({"Title":"F","Type":"Folder"},{"Type":"FolderEnd"},{"Title":"","Type":"Text"})",
       {{kError, parser, "Property title \"\" is reused between JSON index 1 and index 2. (L)"}},
       2},
  };
  // Each case rebuilds the state through Build, which clears the previous case's boxes, so the
  // comparison sees only this case's boxes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    const PropertyData& data = Build(c.entries);
    const std::vector<Box> boxes = Boxes();
    // ASSERT stops the case before the loop could index past the shorter of the two vectors.
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].style, c.boxes[i].style) << i;
      EXPECT_EQ(boxes[i].caption, c.boxes[i].caption) << i;
      EXPECT_EQ(boxes[i].text, c.boxes[i].text) << i;
    }
    // The +1 is the end entry, which is always appended after the kept entries.
    EXPECT_EQ(data.list.size(), c.entriesKept + 1);
  }
}

// A left-out entry keeps no place in the list, but later entries keep the id of their JSON
// index, so an id always names the same descriptor property.
TEST_F(PropertyListTest, LeftOutEntryKeepsLaterIdsOnTheirJsonIndex) {
  // JSON index 1 reuses index 0's title ignoring case and is left out; "Other" at JSON index 2
  // moves up to list position 1 but keeps id 0x80002.
  const PropertyData& data = Build(
      R"({"Title":"Speed","Type":"Edit spin"},{"Title":"speed","Type":"Edit spin"},{"Title":"Other","Type":"Color"})");
  ASSERT_EQ(data.list.size(), 3u);
  EXPECT_EQ(data.list[1].id, 0x80002u);
  EXPECT_EQ(Title(data.list[1]), "Other");
  // listPosition maps each JSON index to its list position, or -1 for a left-out entry: here 0
  // gives 0, 1 gives -1 and 2 gives 1.
  ASSERT_EQ(data.listPosition.size(), 3u);
  EXPECT_EQ(data.listPosition[0], 0);
  EXPECT_EQ(data.listPosition[1], -1);
  EXPECT_EQ(data.listPosition[2], 1);
  // EntryOf goes from JSON index through listPosition to the entry: 1 is left out, so null; 2
  // gives &list[1]; 3 is past the three JSON entries, so null.
  EXPECT_EQ(data.EntryOf(1), nullptr);
  EXPECT_EQ(data.EntryOf(2), &data.list[1]);
  EXPECT_EQ(data.EntryOf(3), nullptr);
}

// Type names match ignoring letter case ("EDITBOX NUMBER" and "editbox number" both give 1006),
// and so do Case values ("upper" sets the same bit as "Upper"). Flags come only from JSON true:
// Bold given as 1 sets nothing. MaxLength counts only as an integer, so 5.0 adds no bit. The six
// booleans together give 0xFA.
TEST_F(PropertyListTest, OptionsAndTypeCodes) {
  struct Case {
    const char* entry;
    uint32_t typeCode;
    uint32_t options;
  };
  const Case cases[] = {
      {R"({"Title":"A","Type":"Edit spin float"})", 1027, 0},
      {R"({"Title":"A","Type":"EDITBOX NUMBER"})", 1006, 0},
      {R"({"Title":"A","Type":"editbox number"})", 1006, 0},
      {R"({"Title":"A","Type":"Editbox String","Case":"upper"})", 1005, 0x40000},
      {R"({"Title":"A","Type":"Editbox String","Case":"Lower","Password":true})", 1005, 0x30000},
      {R"({"Title":"A","Type":"Editbox String","Case":"Title"})", 1005, 0},
      {R"({"Title":"A","Type":"Checkbox"})", 1010, 0x1},
      {R"({"Title":"A","Type":"Color","CheckboxDefaultState":null})", 1009, 0x1},
      {R"({"Title":"A","Type":"Color","Bold":true,"Removable":true,"Renameable":true,"Moveable":true,"List":true,"SingleSelect":true})",
       1009, 0xFA},
      {R"({"Title":"A","Type":"Color","Bold":1})", 1009, 0},
      {R"({"Title":"A","Type":"Edit button","DefaultState":""})", 1004, 0},
      {R"({"Title":"A","Type":"Edit button","DefaultState":"Go"})", 1004, 0x4},
      {R"({"Title":"A","Type":"Combo Box","Items":["x"]})", 1007, 0x4},
      {R"({"Title":"A","Type":"Combo Box Icons","Items":["x"]})", 1024, 0},
      {R"({"Title":"A","Type":"Editbox String","MaxLength":5})", 1005, 0x4},
      {R"({"Title":"A","Type":"Editbox String","MaxLength":5.0})", 1005, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const PropertyData& data = Build(c.entry);
    // Each entry must be kept, with only the end entry after it, before its codes are read at list
    // position 0.
    ASSERT_EQ(data.list.size(), 2u);
    EXPECT_EQ(data.list[0].typeCode, c.typeCode);
    EXPECT_EQ(data.list[0].options, c.options);
  }
}

// Six properties plus the end entry; each createParam is read through the type its property kind
// stores.
TEST_F(PropertyListTest, CreateParameters) {
  const PropertyData& data = Build(
      R"({"Title":"Go","Type":"Edit button","DefaultState":"Press"},
         {"Title":"Len","Type":"Editbox Folder","MaxLength":12},
         {"Title":"Sl","Type":"Edit slider","Minimum":-2.7,"Maximum":"x"},
         {"Title":"Cb","Type":"Combo Box Button","Items":["One",3,"Two"]},
         {"Title":"Sz","Type":"Size","PresetSizes":[[640,480],[-1,2]]},
         {"Title":"Cust","Type":"Custom"})");
  ASSERT_EQ(data.list.size(), 7u);
  // For an edit button, the create parameter is the DefaultState text as a UTF-16 string.
  EXPECT_EQ(U8(static_cast<const char16_t*>(data.list[0].createParam)), "Press");
  const auto* maxLength = static_cast<const int32_t*>(data.list[1].createParam);
  EXPECT_EQ(maxLength[0], 12);
  // A range of two int32 values: Minimum -2.7 is cut toward zero to -2, and the non-number Maximum
  // "x" becomes 0.
  const auto* range = static_cast<const int32_t*>(data.list[2].createParam);
  EXPECT_EQ(range[0], -2);
  EXPECT_EQ(range[1], 0);
  // The item array starts with a null slot, then holds the items in order, then a closing null;
  // the non-string item 3 becomes the empty string.
  const auto* items = static_cast<const char16_t* const*>(data.list[3].createParam);
  EXPECT_EQ(items[0], nullptr);
  EXPECT_EQ(U8(items[1]), "One");
  EXPECT_EQ(U8(items[2]), "");
  EXPECT_EQ(U8(items[3]), "Two");
  EXPECT_EQ(items[4], nullptr);
  const auto* sizes = static_cast<const int32_t*>(data.list[4].createParam);
  // Preset sizes are stored as width/height pairs ending in 0,0. The pair [-1,2] is still stored,
  // although the fault cases show the same input raises "Invalid preset size index 1".
  EXPECT_EQ(std::vector<int32_t>(sizes, sizes + 6), (std::vector<int32_t>{640, 480, -1, 2, 0, 0}));
  EXPECT_EQ(data.list[4].options, 0x4u);
  // Custom: a placeholder whose type code reads as the reserved "Custom" type.
  EXPECT_EQ(data.list[5].typeCode, 1000u + TypeCustom);
  // The custom placeholder carries no title.
  EXPECT_EQ(data.list[5].title, nullptr);
}

TEST_F(PropertyListTest, CustomPlaceholderNeverReadsAsARealTypeWhateverItsIndex) {
  // Past index 972 a code built from the index would read as a real type (1000 + id).
  std::string entries;
  // The titles T0..T974 are all different, so none is refused and the custom entry lands at list
  // position 975.
  for (int i = 0; i < 975; ++i) entries += R"({"Title":"T)" + std::to_string(i) + R"(","Type":"Text"},)";
  entries += R"({"Title":"Cust","Type":"Custom"})";
  const PropertyData& data = Build(entries);
  // 977 entries: 975 Text entries, the custom placeholder and the end entry.
  ASSERT_EQ(data.list.size(), 977u);
  // 0x80000 + 975 is the custom entry's JSON index, so its id follows the same rule as every other
  // entry.
  EXPECT_EQ(data.list[975].id, 0x80000u + 975);
  EXPECT_EQ(data.list[975].typeCode % 1000, static_cast<uint32_t>(TypeCustom));
}

TEST_F(PropertyListTest, FolderEndEntryAndFolderStack) {
  // The folder opens at JSON index 0 and is closed by the FolderEnd at index 2, so no box is
  // expected.
  const PropertyData& data =
      Build(R"({"Title":"F","Type":"Folder"},{"Title":"X","Type":"Color"},{"Type":"FolderEnd"})");
  ASSERT_EQ(data.list.size(), 4u);
  // The FolderEnd entry uses id 0x7FFFF, one below the first descriptor id, and type code 3, not a
  // 1000-based code.
  EXPECT_EQ(data.list[2].id, 0x7FFFFu);
  EXPECT_EQ(data.list[2].typeCode, 3u);
  EXPECT_TRUE(Boxes().empty());
}

// Renaming the Text property leaves the list hash unchanged, but renaming the Color property
// changes it. Renaming the Text is done in a second Build, which clears the first state.
TEST_F(PropertyListTest, HashesIgnoreStaticTitlesOnly) {
  const uint32_t base = Build(R"({"Title":"T","Type":"Text"},{"Title":"A","Type":"Color"})").propertyListHash;
  EXPECT_EQ(Build(R"({"Title":"Renamed","Type":"Text"},{"Title":"A","Type":"Color"})").propertyListHash, base);
  EXPECT_NE(Build(R"({"Title":"T","Type":"Text"},{"Title":"B","Type":"Color"})").propertyListHash, base);
  // FNV-1a over "xml|22 | " and "22|".
  const PropertyData& xml = Build(R"({"Title":"XML","Type":"Editbox String Multiline"})");
  // FNV-1a over the bytes: start at 0x811C9DC5, xor in each byte, then multiply by 0x01000193 with
  // 32-bit wraparound.
  auto fnv = [](const std::string& text) {
    uint32_t h = 0x811C9DC5u;
    for (unsigned char c : text) h = (h ^ c) * 0x01000193u;
    return h;
  };
  // The property hash covers the lowercased title "xml" together with type id 22; the type hash
  // covers only the id.
  EXPECT_EQ(xml.propertyListHash, fnv("xml|22 | "));
  EXPECT_EQ(xml.typeListHash, fnv("22|"));
}

// A 300-byte title leads to a single warning whose text gives the byte count.
TEST_F(PropertyListTest, OverlongTitleIsReportedOnce) {
  const std::string title(300, 'a');
  Build(R"({"Title":")" + title + R"(","Type":"Color"})");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].style, kWarning);
  EXPECT_NE(Boxes()[0].text.find("300 bytes"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Property sets, read before the list
// ---------------------------------------------------------------------------------------------

// Add, Delete, List outside; Name, Value inside the run Name..Value.
constexpr const char* kSetProperties =
    R"({"Title":"Add","Type":"Edit button"},{"Title":"Delete","Type":"Edit button"},
       {"Title":"List","Type":"Combo Box"},{"Title":"Name","Type":"Editbox String"},
       {"Title":"Value","Type":"Editbox Number"},{"Title":"Check","Type":"Checkbox"},
       {"Title":"Late","Type":"Combo Box","Items":["x"]})";

// Wraps set fields into a one-element PropertySets array for Build's extra part; for example,
// Set("\"SetName\":\"S\"") gives "PropertySets":[{"SetName":"S"}].
std::string Set(const std::string& fields) {
  return R"("PropertySets":[{)" + fields + "}]";
}

// "add" finds "Add" ignoring case. Set items resolve to JSON indices in kSetProperties: Add 0,
// Delete 1, List 2, Name 3, Value 4.
TEST_F(PropertyListTest, AcceptedSetGivesItsIndices) {
  const PropertyData& data = Build(kSetProperties, Set(R"("SetName":"Things","AddButton":"add","DeleteButton":"Delete",
      "EntryList":"List","EntryName":"Name","StartItem":"Name","EndItem":"Value")"));
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(data.sets.size(), 1u);
  const PropertySetDescriptor& s = data.sets[0];
  EXPECT_EQ(s.name, "Things");
  EXPECT_EQ(s.addButton, 0);
  EXPECT_EQ(s.deleteButton, 1);
  EXPECT_EQ(s.entryList, 2);
  EXPECT_EQ(s.entryName, 3);
  EXPECT_EQ(s.startItem, 3);
  EXPECT_EQ(s.endItem, 4);
  // The set can be found again from its name list's JSON index, 2.
  EXPECT_EQ(data.SetOfNameList(2), &s);
}

// Each case breaks one rule, in order: an empty name, a missing AddButton, an unknown title, a
// reversed run (Value..Name) that leaves EntryName outside it, a checkbox used as DeleteButton,
// one property used for two actions, and a name list (Late, index 6) placed after the run 3..4.
TEST_F(PropertyListTest, RejectedSetsShowOneBoxEach) {
  struct Case {
    const char* fields;
    const char* caption;
    const char* text;
  };
  const Case cases[] = {
      {R"("SetName":"","AddButton":"Add")", "Property set error", "Property set name \"\" is invalid."},
      {R"("SetName":"S","DeleteButton":"Delete")", "Property set error",
       "Missing property set item AddButton in property set name S."},
      {R"("SetName":"S","AddButton":"Nope","DeleteButton":"Delete","EntryList":"List","EntryName":"Name","StartItem":"Name","EndItem":"Value")",
       "Property set error", "Property set \"S\" requests item name \"AddButton\", which was not found."},
      {R"("SetName":"S","AddButton":"Add","DeleteButton":"Delete","EntryList":"List","EntryName":"Name","StartItem":"Value","EndItem":"Name")",
       "JSON property error",
       "Set S's SetName action property \"Name\" is not within the set range, which is not allowed."},
      {R"("SetName":"S","AddButton":"Add","DeleteButton":"Check","EntryList":"List","EntryName":"Name","StartItem":"Name","EndItem":"Value")",
       "JSON property error", "Set S's DeleteButton action property uses the wrong property type \"Checkbox\"."},
      {R"("SetName":"S","AddButton":"Add","DeleteButton":"Add","EntryList":"List","EntryName":"Name","StartItem":"Name","EndItem":"Value")",
       "JSON property error",
       "Set S has expected-independent actions are combined on the same property 0 or 0, which is not allowed. "
       "(independent actions: add set, delete set, set name list)"},
      // The walks meet a set's copies only after its name list.
      {R"("SetName":"S","AddButton":"Add","DeleteButton":"Delete","EntryList":"Late","EntryName":"Name","StartItem":"Name","EndItem":"Value")",
       "JSON property error",
       "Set S's EntryList action property \"Late\" follows the set range; the name list must come before the set's "
       "first property."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const PropertyData& data = Build(kSetProperties, Set(c.fields));
    // Every case rejects its only set, so no set is kept.
    EXPECT_TRUE(data.sets.empty());
    // Without its set, a name list is a combo box without "Items", refused by the list.
    const std::vector<Box> boxes = Boxes();
    ASSERT_GE(boxes.size(), 1u);
    // The cases give only the caption's first part; every caption ends in " - Quillet".
    EXPECT_EQ(boxes[0].caption, std::string(c.caption) + " - Quillet");
    EXPECT_EQ(boxes[0].text, c.text);
    // Any further box must be the list refusing List, the combo box at index 2, which has no Items
    // once its set is gone.
    for (size_t i = 1; i < boxes.size(); ++i)
      EXPECT_NE(boxes[i].text.find("has no \"Items\" to choose from."), std::string::npos) << boxes[i].text;
  }
}

// A name list that has its own Items keeps its set. The list reports the items once and drops
// them, so createParam is null while options keeps 0x4.
TEST_F(PropertyListTest, NameListWithItemsIsReportedByTheList) {
  const std::string properties =
      R"({"Title":"Add","Type":"Edit button"},{"Title":"Delete","Type":"Edit button"},
         {"Title":"List","Type":"Combo Box","Items":["a"]},{"Title":"Name","Type":"Editbox String"})";
  const PropertyData& data = Build(properties, Set(R"("SetName":"S","AddButton":"Add","DeleteButton":"Delete",
      "EntryList":"List","EntryName":"Name","StartItem":"Name","EndItem":"Name")"));
  ASSERT_EQ(data.sets.size(), 1u);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Kestrune JSON property - Quillet");
  EXPECT_EQ(Boxes()[0].text, "Items detected in a property set list box List.");
  EXPECT_EQ(data.list[2].createParam, nullptr);
  EXPECT_EQ(data.list[2].options & 0x4u, 0x4u);
}

// Two sets over these: A1/D1/L1 and A2/D2/L2 outside any run, B an edit button that runs may hold.
constexpr const char* kTwoSetProperties =
    R"({"Title":"A1","Type":"Edit button"},{"Title":"D1","Type":"Edit button"},{"Title":"L1","Type":"Combo Box"},
       {"Title":"A2","Type":"Edit button"},{"Title":"D2","Type":"Edit button"},{"Title":"L2","Type":"Combo Box"},
       {"Title":"N1","Type":"Editbox String"},{"Title":"V1","Type":"Editbox Number"},
       {"Title":"B","Type":"Edit button"},{"Title":"N2","Type":"Editbox String"},
       {"Title":"V2","Type":"Editbox Number"},{"Title":"L3","Type":"Combo Box","Items":["x"]},
       {"Title":"N3","Type":"Editbox String"},{"Title":"V3","Type":"Editbox Number"})";

// Builds one set object with its arguments in this order: name, add, delete, name list, entry
// name, start, end.
std::string SetOf(const std::string& name, const std::string& add, const std::string& del, const std::string& list,
                  const std::string& entryName, const std::string& start, const std::string& end) {
  return R"({"SetName":")" + name + R"(","AddButton":")" + add + R"(","DeleteButton":")" + del + R"(","EntryList":")" +
         list + R"(","EntryName":")" + entryName + R"(","StartItem":")" + start + R"(","EndItem":")" + end + R"("})";
}

// JSON indices in kTwoSetProperties: A1 0, D1 1, L1 2, A2 3, D2 4, L2 5, N1 6, V1 7, B 8, N2 9, V2
// 10, L3 11, N3 12, V3 13. The first pair, 6..7 and 9..10, is disjoint and kept in either order.
// In each case with a box, the set declared first is kept and the later one is refused, even when
// the text names the kept set first.
TEST_F(PropertyListTest, SetsMayNotOverlapInAnyDirection) {
  struct Case {
    std::string first, second;
    std::vector<std::string> accepted;
    const char* text;  // null: no box
  };
  const std::string s1 = SetOf("S1", "A1", "D1", "L1", "N1", "N1", "V1");
  const std::string s2 = SetOf("S2", "A2", "D2", "L2", "N2", "N2", "V2");
  const Case cases[] = {
      {s1, s2, {"S1", "S2"}, nullptr},
      {s2, s1, {"S2", "S1"}, nullptr},  // declared in the reverse of their order
      {SetOf("S1", "A1", "D1", "L1", "N1", "N1", "N2"),
       SetOf("S2", "A2", "D2", "L2", "N2", "V1", "V2"),
       {"S1"},
       "Set \"S2\" begins inside set \"S1\", but does not end within the set."},
      {SetOf("S1", "A1", "D1", "L1", "N2", "V1", "V2"),
       SetOf("S2", "A2", "D2", "L2", "N1", "N1", "N2"),
       {"S1"},
       "Set \"S1\" begins inside set \"S2\", but does not end within the set."},
      {SetOf("S1", "A1", "D1", "L1", "N1", "N1", "V2"),
       SetOf("S2", "A2", "D2", "L2", "N2", "N2", "V2"),
       {"S1"},
       "Set \"S1\" and set \"S2\" share properties, which is not allowed."},
      {SetOf("S1", "A1", "D1", "L1", "N2", "N2", "V2"),
       SetOf("S2", "A2", "D2", "L2", "N1", "N1", "V2"),
       {"S1"},
       "Set \"S1\" and set \"S2\" share properties, which is not allowed."},
      {SetOf("S1", "A1", "D1", "L1", "N1", "N1", "B"),
       SetOf("S2", "B", "D2", "L2", "N2", "N2", "V2"),
       {"S1"},
       "Set S2's AddButton action property \"B\" is within the range of set \"S1\", which is not allowed."},
      {SetOf("S2", "B", "D2", "L2", "N2", "N2", "V2"),
       SetOf("S1", "A1", "D1", "L1", "N1", "N1", "B"),
       {"S2"},
       "Set S2's AddButton action property \"B\" is within the range of set \"S1\", which is not allowed."},
      {SetOf("S1", "A1", "D1", "L1", "N2", "N2", "L3"),
       SetOf("S2", "A2", "D2", "L3", "N3", "N3", "V3"),
       {"S1"},
       "Set S2's EntryList action property \"L3\" is within the range of set \"S1\", which is not allowed."},
      {s1,
       SetOf("S2", "D1", "D2", "L2", "N2", "N2", "V2"),
       {"S1"},
       "Set \"S1\" button index overlaps with set \"S2\" button indices."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " then " + c.second);
    // Both sets go into one PropertySets array in the order the case declares them.
    const PropertyData& data = Build(kTwoSetProperties, R"("PropertySets":[)" + c.first + "," + c.second + "]");
    std::vector<std::string> accepted;
    for (const PropertySetDescriptor& set : data.sets) accepted.push_back(set.name);
    EXPECT_EQ(accepted, c.accepted);
    // The set boxes; the name list of a rejected set is then a combo box without "Items", which
    // the list refuses with a box of its own.
    std::vector<Box> setBoxes;
    // Boxes from the list refusing a rejected set's name list are filtered out; what remains are
    // the set checks' own boxes.
    for (const Box& box : Boxes())
      if (box.text.find("has no \"Items\" to choose from.") == std::string::npos) setBoxes.push_back(box);
    if (c.text == nullptr) {
      // With both sets accepted, both name lists are valid, so there must be no box of any kind.
      EXPECT_TRUE(Boxes().empty());
    } else {
      ASSERT_EQ(setBoxes.size(), 1u);
      EXPECT_EQ(setBoxes[0].caption, "JSON property error - Quillet");
      EXPECT_EQ(setBoxes[0].text, c.text);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The title index
// ---------------------------------------------------------------------------------------------

TEST(TitleIndex, FindsTheFirstEqualTitleFoldingAsciiLettersOnly) {
  // Positions 0 "Speed", 1 "speed", 2 and 3 the same word in lower and upper case with non-ASCII
  // letters, 4 "", 5 "Size", 6 "".
  const TitleIndex index({"Speed", "speed", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "", "Size", ""});
  // Each case gives a sought title and the position First must return, or -1 when no title
  // matches.
  const struct {
    const char* sought;
    long first;
  } cases[] = {
      {"SPEED", 0}, {"speed", 0}, {"size", 5}, {"", 4},
      {"\xC3\xA9T\xC3\xA9", 2}, {"\xC3\x89t\xC3\x89", 3},  // only the ASCII letters fold
      {"Speed ", -1}, {"Spee", -1}, {"sizes", -1},
  };
  // "SPEED" and "speed" both give 0, the first equal title. "" gives 4, not 6. Trailing spaces and
  // prefixes do not match.
  for (const auto& c : cases) EXPECT_EQ(index.First(c.sought), c.first) << c.sought;
  // A position the caller does not take is passed over for the next equal title.
  EXPECT_EQ(index.First("speed", [](size_t p) { return p != 0; }), 1);
  EXPECT_EQ(index.First("speed", [](size_t) { return false; }), -1);
  // An empty index finds nothing, not even the empty title.
  EXPECT_EQ(TitleIndex().First(""), -1);
  // By position: the first title equal to the one held there.
  const long firstSameAs[] = {0, 0, 2, 3, 4, 5, 4};
  for (size_t p = 0; p < 7; ++p) EXPECT_EQ(index.FirstSameAs(p), firstSameAs[p]) << p;
  // A position past the end, and any position in an empty index, gives -1.
  EXPECT_EQ(index.FirstSameAs(7), -1);
  EXPECT_EQ(TitleIndex().FirstSameAs(0), -1);
}

// 3000 different titles must each be found at their own position. ASSERT stops at the first miss
// so a failure does not print thousands of lines.
TEST(TitleIndex, EveryTitleOfALargeListIsFoundAtItsOwnPosition) {
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back("Property " + std::to_string(i));
  // The index is built from string_views into texts, which stays alive for as long as the index is
  // used here.
  const TitleIndex index(std::vector<std::string_view>(texts.begin(), texts.end()));
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(index.First(texts[i]), static_cast<long>(i));
    ASSERT_EQ(index.FirstSameAs(i), static_cast<long>(i));
  }
}

// A string element, a numeric title and an empty object each still take up a position, counting as
// the empty title; that is why size is 5 and "" is first found at 1.
TEST(TitleIndex, DescriptorElementsWithoutAStringTitleCountAsUntitled) {
  const QuilletTest::JsonTree root =
      QuilletTest::ParseJsonTree(R"({"Properties":[{"Title":"A"}, "text", {"Title":7}, {"Title":"a"}, {}]})");
  ASSERT_NE(root, nullptr);
  const TitleIndex index = TitleIndex::OverProperties((*root)["Properties"]);
  EXPECT_EQ(index.size(), 5u);
  EXPECT_EQ(index.First("a"), 0);
  EXPECT_EQ(index.First(""), 1);
  // A JSON value that holds nothing gives an empty index.
  EXPECT_EQ(TitleIndex::OverProperties(Json::NoneValue()).size(), 0u);
}
