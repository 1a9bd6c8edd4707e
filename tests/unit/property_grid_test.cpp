// The property grid's entry points driven as the editor drives them, against a small grid host
// that records the host requests, moves the block on every resize and answers the image
// editors from the test: values of every kind shown and changed (in place and with a resize),
// the ids the grid must ignore, checkboxes of both block versions, set name lists, button
// clicks, duplication, enumeration of fonts and images, and hostile blocks and values.
//
// Blocks live in heap allocations of exactly their size, so a read or write past a block's end
// trips AddressSanitizer.
#include "core/framework_state.h"
#include "host/host_requests.h"
#include "host/prop_value.h"
#include "properties/grid/change_property_value.h"
#include "properties/grid/prop_value_classes.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
#include "properties/block/stored_block_model.h"
#include "services/process_facts.h"
#include "support/fresh_process_test.h"
#include "support/grid_host.h"
#include "support/test_support.h"
#include "support/stored_block_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace Kestrune;
using namespace Kestrune::Properties;
using QuilletTest::GridHost;
using QuilletTest::U16;
using QuilletTest::U8;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kId = 0x80000;

// 0 Name, 1 Count (with a checkbox), 2 On, 3 Level, 4 Ratio, 5 Area, 6 Heading, 7 Pics,
// 8 (left out of the list: a reserved type), 9 Path.
constexpr const char* kProperties = R"([
  {"Title":"Name","Type":"Editbox String","DefaultState":"none"},
  {"Title":"Count","Type":"Editbox Number","DefaultState":7,"CheckboxDefaultState":false},
  {"Title":"On","Type":"Checkbox","DefaultState":true},
  {"Title":"Level","Type":"Combo Box","Items":["Low","Mid","High"],"DefaultState":"Low"},
  {"Title":"Ratio","Type":"Editbox Float","DefaultState":1.5},
  {"Title":"Area","Type":"Size","DefaultState":[640,480]},
  {"Title":"Heading","Type":"Text","DefaultState":"shown only"},
  {"Title":"Pics","Type":"Image List","NumImages":3},
  {"Title":"Odd","Type":"!Start item"},
  {"Title":"Path","Type":"Editbox File","DefaultState":"a.txt"}])";

// What a value object holds, read with the host's layouts.
struct Shown {
  uint32_t code = 0;
  int64_t number = 0;
  float real = 0;
  int32_t width = 0, height = 0;
  std::string text;  // UTF-8 of a text, or the bytes of a buffer
};
Shown Show(Host::PropValue* value) {
  Shown shown;
  if (value == nullptr) return shown;
  shown.code = value->routines->classCode(value);
  switch (shown.code) {
    case Host::kClassSInt:
      shown.number = reinterpret_cast<Host::PropSIntLayout*>(value)->value;
      break;
    case Host::kClassUInt:
      shown.number = reinterpret_cast<Host::PropUIntLayout*>(value)->value;
      break;
    case Host::kClassFloat:
      shown.real = reinterpret_cast<Host::PropFloatLayout*>(value)->value;
      break;
    case Host::kClassSize:
      shown.width = reinterpret_cast<Host::PropSizeLayout*>(value)->width;
      shown.height = reinterpret_cast<Host::PropSizeLayout*>(value)->height;
      break;
    case Host::kClassWStr:
      shown.text = U8(reinterpret_cast<Host::PropWStrLayout*>(value)->text);
      break;
    case Host::kClassBuff: {
      auto* buffer = reinterpret_cast<Host::PropBuffLayout*>(value);
      shown.text.assign(reinterpret_cast<const char*>(buffer->bytes), buffer->size);
      break;
    }
  }
  value->routines->release(value);
  return shown;
}

class PropertyGridTest : public QuilletTest::FreshProcessTest {
 protected:
  void SetUp() override {
    FreshProcessTest::SetUp();
    Use(kProperties);
    host.NewObject();
  }
  void TearDown() override { QuilletTest::ForgetFrameworkState(); }

  void Use(const std::string& properties, const std::string& sets = "") {
    QuilletTest::ForgetFrameworkState();
    const std::string extra = sets.empty() ? "" : R"(,"PropertySets":)" + sets;
    ASSERT_NE(QuilletTest::UseDescriptor(R"({"L":{"About":{"Name":"T"},"Properties":)" + properties + extra + "}}"),
              nullptr);
    rec.Reset();
  }

  Shown Get(uint32_t id) { return Show(GetPropValue(host.mV(), host.edPtr(), id)); }
  void Set(uint32_t id, Host::PropValue* value) {
    SetPropValue(host.mV(), host.edPtr(), id, value);
    value->routines->release(value);
  }
  void SetText(uint32_t id, const std::u16string& text) { Set(id, Prop_WStr::New(text.data(), text.size())); }

  // The record of JSON index `jsonIndex` in the current block, found with the editing walk.
  RecordView Record(size_t jsonIndex) {
    const StoredBlockView view(host.block(), host.size());
    const RecordSearch search = FindRecordByJsonIndex(view, jsonIndex, WalkForm::Editing);
    EXPECT_TRUE(search.found) << jsonIndex;
    return search.record;
  }
  std::string Value(size_t jsonIndex) {
    const RecordView record = Record(jsonIndex);
    return std::string(reinterpret_cast<const char*>(record.value), record.valueSize);
  }
  // The block reads back whole: propCount records, the last ending at sizeBytes = size word.
  void ExpectWholeBlock() {
    const StoredBlockView view(host.block(), host.size());
    ASSERT_EQ(view.version(), BlockVersion::V2);
    EXPECT_EQ(view.sizeBytes(), host.size());
    EXPECT_EQ(ReadU32(host.block()), host.size());
    size_t offset = view.firstRecordOffset();
    RecordView record;
    for (size_t i = 0; i < view.propCount(); ++i) {
      ASSERT_TRUE(view.RecordAt(offset, record)) << "record " << i;
      offset += record.recordSize;
    }
    EXPECT_EQ(offset, host.size());
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : rec.boxes) texts.push_back(box.caption + ": " + box.text);
    return texts;
  }

  GridHost host;
};

// ---------------------------------------------------------------------------------------------
// Showing and changing values
// ---------------------------------------------------------------------------------------------

TEST_F(PropertyGridTest, EveryKindOfValueIsShown) {
  EXPECT_EQ(Get(kId + 0).text, "none");
  EXPECT_EQ(Get(kId + 0).code, Host::kClassWStr);
  const Shown count = Get(kId + 1);
  EXPECT_EQ(count.code, Host::kClassSInt);
  EXPECT_EQ(count.number, 7);
  EXPECT_EQ(Get(kId + 2).code, 0u);  // a checkbox has no value object
  const Shown level = Get(kId + 3);
  EXPECT_EQ(level.code, Host::kClassUInt);
  EXPECT_EQ(level.number, 0);
  EXPECT_EQ(Get(kId + 4).real, 1.5f);
  const Shown area = Get(kId + 5);
  EXPECT_EQ(area.width, 640);
  EXPECT_EQ(area.height, 480);
  EXPECT_EQ(Get(kId + 6).text, "shown only");  // stored nothing; its DefaultState
  const Shown pics = Get(kId + 7);
  EXPECT_EQ(pics.code, Host::kClassBuff);
  EXPECT_EQ(pics.text, std::string("\x03\x00\x00\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(Get(kId + 9).text, "a.txt");
  EXPECT_TRUE(rec.boxes.empty()) << ::testing::PrintToString(BoxTexts());
}

TEST_F(PropertyGridTest, TextOfTheSameSizeIsRewrittenInPlace) {
  uint8_t* before = host.block();
  SetText(kId + 0, u"nine");
  EXPECT_EQ(host.block(), before);
  EXPECT_TRUE(host.RequestsOf(Host::kRequestResizeEditData).empty());
  EXPECT_EQ(Value(0), "nine");
  EXPECT_EQ(Get(kId + 0).text, "nine");
}

TEST_F(PropertyGridTest, LongerAndShorterTextsResizeTheBlockThroughTheHost) {
  const size_t original = host.size();
  SetText(kId + 0, u"a longer name \u00e9");
  auto resizes = host.RequestsOf(Host::kRequestResizeEditData);
  ASSERT_EQ(resizes.size(), 1u);
  EXPECT_EQ(resizes[0].b, static_cast<Host::HostWord>(original - 4 + 16));
  EXPECT_EQ(host.size(), original + 12);
  ExpectWholeBlock();
  EXPECT_EQ(Get(kId + 0).text, "a longer name \u00e9");
  EXPECT_EQ(Get(kId + 9).text, "a.txt");  // the records after it moved along

  SetText(kId + 0, u"");
  EXPECT_EQ(host.size(), original - 4);
  ExpectWholeBlock();
  EXPECT_EQ(Get(kId + 0).text, "");
  EXPECT_EQ(Get(kId + 1).number, 7);
  EXPECT_TRUE(rec.boxes.empty()) << ::testing::PrintToString(BoxTexts());
}

TEST_F(PropertyGridTest, NumbersFloatsAndSizesAreStored) {
  Set(kId + 1, Prop_SInt::New(-12));
  Set(kId + 4, Prop_Float::New(2.25f));
  Set(kId + 5, Prop_Size::New(-1, 2));
  EXPECT_EQ(Get(kId + 1).number, -12);
  EXPECT_EQ(Get(kId + 4).real, 2.25f);
  EXPECT_EQ(Get(kId + 5).width, -1);
  EXPECT_EQ(Get(kId + 5).height, 2);
  EXPECT_TRUE(host.RequestsOf(Host::kRequestResizeEditData).empty());
  EXPECT_TRUE(rec.boxes.empty()) << ::testing::PrintToString(BoxTexts());
}

TEST_F(PropertyGridTest, ComboBoxStoresTheChosenItemsText) {
  Set(kId + 3, Prop_UInt::New(2));
  EXPECT_EQ(Value(3), "LHigh");
  EXPECT_EQ(Get(kId + 3).number, 2);
  ExpectWholeBlock();
}

TEST_F(PropertyGridTest, ComboBoxIndexOutsideItemsChangesNothing) {
  for (uint32_t index : {3u, 0xFFFFFFFFu}) {
    rec.Reset();
    const Bytes before = host.bytes();
    Set(kId + 3, Prop_UInt::New(index));
    EXPECT_EQ(host.bytes(), before);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].caption, "Property error - Quillet");
  }
  EXPECT_EQ(Get(kId + 3).number, 0);
}

TEST_F(PropertyGridTest, StoredComboTextMissingFromItemsShowsNoValue) {
  RecordView record = Record(3);  // "LLow" -> "LLaw", same size
  host.block()[record.offset + 9 + record.nameLength + 2] = 'a';
  EXPECT_EQ(Get(kId + 3).code, 0u);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text,
            "GetProperty error: JSON Items does not contain given value Law (Combo Box property \"Level\", ID 3, JSON "
            "language " +
                U8(CurrentLanguageName) + ").");
}

TEST_F(PropertyGridTest, HostOnlyClassesAreReadWithTheHostsLayouts) {
  // "STRA": 8-bit text in the system code page.
  char latin[] = "caf\xE9";
  Host::PropAStrLayout ansi{QuilletTest::HostOnlyRoutines<Host::kClassAStr>(), latin};
  SetPropValue(host.mV(), host.edPtr(), kId + 0, reinterpret_cast<Host::PropValue*>(&ansi));
  EXPECT_EQ(Value(0), "caf\u00e9");

  // "INT2": the 64-bit field the host aligns to 8; a "Size" takes its 8 bytes.
  Host::PropWideLayout wide{QuilletTest::HostOnlyRoutines<Host::kClassInt64>(), {}};
  const int64_t both = (int64_t{33} << 32) | 44;
  std::memcpy(wide.value, &both, 8);
  SetPropValue(host.mV(), host.edPtr(), kId + 5, reinterpret_cast<Host::PropValue*>(&wide));
  EXPECT_EQ(Get(kId + 5).width, 44);
  EXPECT_EQ(Get(kId + 5).height, 33);
  EXPECT_TRUE(rec.boxes.empty()) << ::testing::PrintToString(BoxTexts());
}

TEST_F(PropertyGridTest, ValuesThatDoNotFitTheTypeChangeNothing) {
  Host::PropWideLayout dble{QuilletTest::HostOnlyRoutines<Host::kClassDouble>(), {}};
  const double number = 2.5;
  std::memcpy(dble.value, &number, 8);
  Host::PropValue unknown{QuilletTest::HostOnlyRoutines<Host::ClassCode("CUST")>()};
  const uint8_t twoBytes[2] = {1, 2};
  const struct {
    const char* name;
    uint32_t id;
    std::function<Host::PropValue*()> value;
    bool ours;  // released after the call
    const char* box;
  } cases[] = {
      {"8 bytes into a 32-bit number", kId + 1, [&] { return reinterpret_cast<Host::PropValue*>(&dble); }, false,
       "Kestrune property error - Quillet: Property Count (JSON type Editbox Number) cannot hold a value of 8 bytes; "
       "nothing was changed."},
      {"a buffer for a number", kId + 1, [&] { return Prop_Buff::New(twoBytes, 2); }, true,
       "Kestrune property error - Quillet: Got Buff type for non-string property \"Count\"."},
      {"an image list whose count claims more than it holds", kId + 7,
       [&] { return Prop_Buff::New("\x05\x00\x01\x00", 4); }, true,
       "Kestrune property error - Quillet: Property Pics (JSON type Image List) cannot hold a value of 4 bytes; "
       "nothing was changed."},
      {"an unknown class", kId + 0, [&] { return &unknown; }, false,
       "Custom property - Quillet: Assuming class ID 1129665364 is custom - but no custom code yet written."},
      {"a text for a static property", kId + 6, [&] { return Prop_WStr::New(u"x", 1); }, true,
       "Kestrune property error - Quillet: Property Heading (JSON type Text) cannot hold a value of 1 bytes; "
       "nothing was changed."},
      {"a size for a number", kId + 1, [&] { return Prop_Size::New(1, 2); }, true,
       "Kestrune property error - Quillet: Property Count (JSON type Editbox Number) cannot hold a value of 8 bytes; "
       "nothing was changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rec.Reset();
    const Bytes before = host.bytes();
    Host::PropValue* value = c.value();
    SetPropValue(host.mV(), host.edPtr(), c.id, value);
    if (c.ours) value->routines->release(value);
    EXPECT_EQ(host.bytes(), before);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
  }
}

TEST_F(PropertyGridTest, BufferTextIsReadOnlyWithinItsBuffer) {
  // Three UTF-16 units and no terminator, in an allocation of exactly six bytes.
  const char16_t units[] = {u'a', u'b', u'c'};
  Set(kId + 0, Prop_Buff::New(units, sizeof units));
  EXPECT_EQ(Value(0), "abc");
  // A terminator inside the buffer ends the text; an odd last byte is not half a unit.
  const char16_t early[] = {u'x', 0, u'y'};
  Set(kId + 9, Prop_Buff::New(early, sizeof early));
  EXPECT_EQ(Value(9), "x");
  Set(kId + 9, Prop_Buff::New("z\0z", 3));
  EXPECT_EQ(Value(9), "z");
}

TEST_F(PropertyGridTest, ZeroSizeNumberIsRefused) {
  const Bytes before = host.bytes();
  HostBlock block = HostBlock::OfEditData(host.block());
  EXPECT_FALSE(ChangePropertyValue(QuilletTest::Published(), host.mV(), block, 1, nullptr, 0));
  EXPECT_EQ(host.bytes(), before);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "Kestrune property error - Quillet: Property size of property Count (JSON type Editbox "
                            "Number) is 0!"});
}

TEST_F(PropertyGridTest, RefusedResizeLeavesTheBlockAsItWas) {
  host.refuseResize = true;
  const Bytes before = host.bytes();
  SetText(kId + 0, u"much longer than before");
  EXPECT_EQ(host.bytes(), before);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Property Error - Quillet: NULL returned from EDITDATA reallocation. "
                                                 "Property changed cancelled."});
}

TEST_F(PropertyGridTest, ValueThatWouldMakeTheBlockReachTheHostsLimitChangesNothing) {
  // Each text alone fits a record; the block around it decides.
  const size_t room = 65534 - host.size() + 4;  // the longest text the block still takes ("name" has 4 bytes)
  struct Case {
    size_t length;
    bool stored;
  };
  for (const Case c : {Case{room + 1, false}, Case{room, true}}) {
    SCOPED_TRACE(c.length);
    SetUp();
    const Bytes before = host.bytes();
    SetText(kId + 0, std::u16string(c.length, u'x'));
    if (c.stored) {
      EXPECT_EQ(host.size(), 65534u);
      EXPECT_TRUE(rec.boxes.empty()) << ::testing::PrintToString(BoxTexts());
    } else {
      EXPECT_EQ(host.bytes(), before);
      EXPECT_TRUE(host.RequestsOf(Host::kRequestResizeEditData).empty());
      ASSERT_EQ(rec.boxes.size(), 1u);
      EXPECT_EQ(rec.boxes[0].caption, "EDITDATA too large! - Quillet");
    }
    TearDown();
  }
}

TEST_F(PropertyGridTest, SizeWordAndSizeBytesDisagreeing) {
  // The host's block grew by four bytes the smart header does not describe.
  Bytes grown = host.bytes();
  grown.insert(grown.end(), {0, 0, 0, 0});
  WriteU32(grown.data(), static_cast<uint32_t>(grown.size()));
  const char* warning =
      "Kestrune property warning - Quillet: Change to property \"Name\" (JSON type \"Editbox String\") caused reserved "
      "size to be different to actual size. Press Yes to set it to Fusion's size (may corrupt properties).\nPress No "
      "to cancel property change.";

  // No: nothing changes.
  host.Adopt(grown);
  rec.yesNoAnswer = Platform::AnswerNo;
  SetText(kId + 0, u"longer");
  EXPECT_EQ(host.bytes(), grown);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{warning});

  // Yes, but the host refuses the resize: still nothing changes, sizeBytes included.
  rec.Reset();
  rec.yesNoAnswer = Platform::AnswerYes;
  host.refuseResize = true;
  SetText(kId + 0, u"longer");
  EXPECT_EQ(host.bytes(), grown);

  // Yes: the block is rebuilt from the host's size, the extra bytes kept after the records.
  host.refuseResize = false;
  SetText(kId + 0, u"longer");
  EXPECT_EQ(host.size(), grown.size() + 2);
  EXPECT_EQ(StoredBlockView(host.block(), host.size()).sizeBytes(), host.size());
  EXPECT_EQ(Get(kId + 0).text, "longer");
}

// A value change writes only the changed record and what follows it; the block must still come
// out exactly as the whole block written from its model would, the words the writer derives
// (the zero after propCount, sizeBytes, the checkbox bits past the last record) and the bytes
// kept after the last record included.
TEST_F(PropertyGridTest, ValueChangeWritesWhatTheWholeModelWouldWrite) {
  Bytes untidy = host.bytes();
  untidy.insert(untidy.end(), {7, 8, 9});  // bytes after the last record
  WriteU32(untidy.data(), static_cast<uint32_t>(untidy.size()));
  WriteU32(untidy.data() + kSmartHeaderOffset + Layout::kSizeBytes, static_cast<uint32_t>(untidy.size()));
  untidy[kSmartHeaderOffset + Layout::kPropCountPad] = 0x55;
  const StoredBlockView view(untidy.data(), untidy.size());
  ASSERT_EQ(view.propCount() % 8, 2u);
  untidy[view.firstRecordOffset() - 1] |= 0xF0;  // spare bits of the last checkbox byte

  const struct {
    uint32_t id;
    std::u16string text;
  } cases[] = {{kId + 0, u"nine"}, {kId + 0, u"a much longer name"}, {kId + 0, u""},
               {kId + 9, u"b.txt"}, {kId + 9, u"a longer path.txt"}, {kId + 9, u""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    host.Adopt(untidy);
    StoredBlockModel model;
    ASSERT_TRUE(ReadStoredBlockModel(untidy.data(), untidy.size(), ModelEnd::Readable, model));
    const std::string text = U8(c.text);
    model.records[c.id - kId].value.assign(text.begin(), text.end());
    Bytes expected = BuildStoredBlock(model).bytes;
    // The host header stays the host's: its resize writes only the size word.
    std::copy(untidy.begin(), untidy.begin() + Layout::kHostHeaderSize, expected.begin());
    WriteU32(expected.data(), static_cast<uint32_t>(expected.size()));

    SetText(c.id, c.text);
    EXPECT_EQ(host.bytes(), expected);
  }
  EXPECT_TRUE(rec.boxes.empty()) << ::testing::PrintToString(BoxTexts());
}

TEST_F(PropertyGridTest, RecordOfAnotherTypeIsNeitherShownNorWritten) {
  // A block whose record for "Count" (a number) is a text record.
  const PropertyData& data = SDK->properties;
  BuiltBlock built =
      QuilletTest::BlockOfRecords({{5, 0, "Name", {'n'}, false}, {5, 1, "Count", {'1', '2', '3', '4'}, false}},
                                  data.propertyListHash, data.typeListHash, 0);
  ASSERT_EQ(built.status, BuildStatus::Ok);
  host.Adopt(built.bytes);
  EXPECT_EQ(Get(kId + 1).code, 0u);
  rec.Reset();
  const Bytes before = host.bytes();
  Set(kId + 1, Prop_SInt::New(5));
  EXPECT_EQ(host.bytes(), before);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Kestrune property error - Quillet: Couldn't find property Count "
                                                 "(JSON type Editbox Number), failed to edit it."});
}

// ---------------------------------------------------------------------------------------------
// Ids the grid ignores
// ---------------------------------------------------------------------------------------------

TEST_F(PropertyGridTest, IdsOutsideTheListAreIgnoredByEveryEntryPoint) {
  // 0x7FFFF is the host's; 0x80008 was left out of the list; 0x8000A is past "Properties".
  for (uint32_t id : {0u, 0x7FFFFu, kId + 8, kId + 10, 0xFFFFFFFFu}) {
    SCOPED_TRACE(id);
    rec.Reset();
    const Bytes before = host.bytes();
    EXPECT_EQ(GetPropValue(host.mV(), host.edPtr(), id), nullptr);
    Set(id, Prop_WStr::New(u"x", 1));
    Set(id, Prop_SInt::New(1));
    EXPECT_EQ(GetPropCheck(host.mV(), host.edPtr(), id), 0);
    SetPropCheck(host.mV(), host.edPtr(), id, 1);
    EXPECT_EQ(IsPropEnabled(host.mV(), host.edPtr(), id), 0);
    EXPECT_EQ(EditProp(host.mV(), host.edPtr(), id), 0);
    EXPECT_EQ(GetPropCreateParam(host.mV(), host.edPtr(), id), nullptr);
    EXPECT_EQ(host.bytes(), before);
    EXPECT_TRUE(rec.boxes.empty()) << ::testing::PrintToString(BoxTexts());
  }
  // The ids after a left-out entry keep their JSON index.
  EXPECT_EQ(Get(kId + 9).text, "a.txt");
  EXPECT_EQ(IsPropEnabled(host.mV(), host.edPtr(), kId + 9), 1);
}

TEST_F(PropertyGridTest, StoredVersionGuard) {
  const struct {
    uint32_t version;
    uint32_t privateWord;
    const char* box;
  } cases[] = {
      {0x101, 20,
       "Version upgrade failure - Quillet: Extension version mismatch (MFA is 1, real ext is 2). Fusion should have "
       "called UpdateEditStructure, but didn't."},
      {0x103, 20,
       "Version upgrade failure - Quillet: Extension version mismatch (MFA is 3, real ext is 2). You should update "
       "the Quillet extension immediately, WITHOUT saving the MFA first."},
      {0x102, 0,
       "No smart properties - Quillet: MFA ext version 2 was saved WITHOUT smart properties, but current extension "
       "has same version 2 WITH smart properties.\n\nDid the extension developer upgrade the extension to smart "
       "properties without incrementing Extension::Version?"},
  };
  for (const auto& c : cases) {
    rec.Reset();
    host.NewObject();
    WriteU32(host.block() + 8, c.version);
    WriteU32(host.block() + 16, c.privateWord);
    EXPECT_EQ(GetPropValue(host.mV(), host.edPtr(), kId), nullptr);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
  }
}

TEST_F(PropertyGridTest, CutBlocksAreNeitherReadNorWrittenPastTheirEnd) {
  // Every entry point on the new object's block cut short at every length from its host header
  // on, the size word saying the cut length; sizeBytes still claims the whole block, so a change
  // of size asks the user first (who answers No).
  const Bytes whole = host.bytes();
  for (size_t cut = 20; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    Bytes shortBlock(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    WriteU32(shortBlock.data(), static_cast<uint32_t>(cut));
    host.Adopt(shortBlock);
    rec.yesNoAnswer = Platform::AnswerNo;
    for (uint32_t id = kId; id < kId + 10; ++id) {
      Show(GetPropValue(host.mV(), host.edPtr(), id));
      Set(id, Prop_WStr::New(u"changed", 7));
      Set(id, Prop_UInt::New(1));
      GetPropCheck(host.mV(), host.edPtr(), id);
      SetPropCheck(host.mV(), host.edPtr(), id, 1);
      IsPropEnabled(host.mV(), host.edPtr(), id);
      EditProp(host.mV(), host.edPtr(), id);
      EXPECT_EQ(GetPropCreateParam(host.mV(), host.edPtr(), id), nullptr);
    }
    GetProperties(host.mV(), host.edPtr(), 1);
    EnumElts(host.mV(), host.edPtr(), nullptr, nullptr, 0, 0);
    DuplicateObject(host.mV(), nullptr, host.edPtr());
    // Where no readable version-2 header remains, nothing was written; otherwise only what lies
    // inside the cut block was (AddressSanitizer watches its end).
    if (!StoredBlockView(shortBlock.data(), cut).readable()) {
      EXPECT_EQ(host.bytes(), shortBlock);
    }
    EXPECT_TRUE(host.RequestsOf(Host::kRequestResizeEditData).empty());
    EXPECT_FALSE(rec.processEnded);
  }
}

// ---------------------------------------------------------------------------------------------
// Checkboxes
// ---------------------------------------------------------------------------------------------

TEST_F(PropertyGridTest, CheckboxesOfAVersionTwoBlock) {
  EXPECT_EQ(GetPropCheck(host.mV(), host.edPtr(), kId + 1), 0);
  EXPECT_EQ(GetPropCheck(host.mV(), host.edPtr(), kId + 2), 1);  // "On" defaults to true
  SetPropCheck(host.mV(), host.edPtr(), kId + 1, 1);
  SetPropCheck(host.mV(), host.edPtr(), kId + 2, 0);
  EXPECT_EQ(GetPropCheck(host.mV(), host.edPtr(), kId + 1), 1);
  EXPECT_EQ(GetPropCheck(host.mV(), host.edPtr(), kId + 2), 0);
  EXPECT_EQ(host.block()[48], 0x02);  // record 1's bit only
  EXPECT_TRUE(rec.boxes.empty()) << ::testing::PrintToString(BoxTexts());
}

TEST_F(PropertyGridTest, CheckboxesOfAVersionOneBlockAreReadButNeverWritten) {
  // Version 1: a 20-byte header, the bits right after it, addressed by position.
  Bytes v1(20 + 20 + 2 + 8, 0);
  WriteU32(v1.data(), static_cast<uint32_t>(v1.size()));
  WriteU32(v1.data() + 8, 0x101);
  WriteU32(v1.data() + 16, 20);
  std::memcpy(v1.data() + 20, "1TSK", 4);
  WriteU16(v1.data() + 32, 10);                                // propCount
  WriteU32(v1.data() + 36, static_cast<uint32_t>(v1.size()));  // sizeBytes
  v1[40] = 0x04;                                               // position 2
  v1[41] = 0x02;                                               // position 9
  host.Adopt(v1);
  EXPECT_EQ(GetPropCheck(host.mV(), host.edPtr(), kId + 2), 1);
  EXPECT_EQ(GetPropCheck(host.mV(), host.edPtr(), kId + 9), 1);
  EXPECT_EQ(GetPropCheck(host.mV(), host.edPtr(), kId + 1), 0);
  SetPropCheck(host.mV(), host.edPtr(), kId + 1, 1);
  EXPECT_EQ(host.bytes(), v1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Kestrune property error - Quillet: Kestrune smart properties were "
                                                 "not created correctly."});
}

TEST_F(PropertyGridTest, CheckboxPastTheStoredRecords) {
  // A block holding only two records: index 9 is past propCount.
  const PropertyData& data = SDK->properties;
  BuiltBlock built =
      QuilletTest::BlockOfRecords({{5, 0, "Name", {'n'}, true}, {6, 1, "Count", EncodeInt32Value(1), false}},
                                  data.propertyListHash, data.typeListHash, 0);
  host.Adopt(built.bytes);
  EXPECT_EQ(GetPropCheck(host.mV(), host.edPtr(), kId + 9), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Fatal error - Quillet: Can't read property checkbox for property ID "
                                                 "9, the valid ID range is 0 to 2.\n"});
  EXPECT_FALSE(rec.processEnded);
  rec.Reset();
  const Bytes before = host.bytes();
  SetPropCheck(host.mV(), host.edPtr(), kId + 9, 1);
  EXPECT_EQ(host.bytes(), before);
  EXPECT_EQ(rec.boxes.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Filling the grid, duplication, enumeration
// ---------------------------------------------------------------------------------------------

TEST_F(PropertyGridTest, GetPropertiesHandsTheListToTheGrid) {
  EXPECT_EQ(GetProperties(host.mV(), host.edPtr(), 1), 1);
  auto inserts = host.RequestsOf(Host::kRequestInsertProperties);
  ASSERT_EQ(inserts.size(), 1u);
  EXPECT_EQ(inserts[0].a, reinterpret_cast<Host::HostWord>(SDK->properties.list.data()));
  EXPECT_EQ(inserts[0].b, 1);
  EXPECT_EQ(inserts[0].c, 1);
  EXPECT_TRUE(rec.boxes.empty()) << ::testing::PrintToString(BoxTexts());
  UnloadObject(host.mV(), host.edPtr(), 0);
}

TEST_F(PropertyGridTest, GetPropertiesAndDuplicateNeverWriteIntoABlockThatIsNotVersionTwo) {
  Bytes other = host.bytes();
  std::memcpy(other.data() + 20, "3TSK", 4);
  other[40] = 0x5A;  // what would be the visibility slot
  host.Adopt(other);
  EXPECT_EQ(GetProperties(host.mV(), host.edPtr(), 1), 1);
  DuplicateObject(host.mV(), nullptr, host.edPtr());
  EXPECT_EQ(host.bytes(), other);
  EXPECT_EQ(rec.boxes.size(), 2u);
  for (const auto& box : rec.boxes) EXPECT_EQ(box.text, "Kestrune smart properties were not created correctly.");
}

TEST_F(PropertyGridTest, DuplicateClearsTheCopysVisibilitySlot) {
  WriteU32(host.block() + 40, 0x1234);
  const Bytes before = host.bytes();
  DuplicateObject(host.mV(), nullptr, host.edPtr());
  Bytes expected = before;
  WriteU32(expected.data() + 40, 0);
  EXPECT_EQ(host.bytes(), expected);
  EXPECT_TRUE(rec.boxes.empty());
}

struct EnumCall {
  uint16_t identifier;
  int kind;
  bool undo;
};
std::vector<EnumCall> enumCalls;
int failAt = -1;
int KESTRUNE_HOSTCALL Enumerate(uint16_t* identifier, int kind, Host::HostWord lp1, Host::HostWord lp2) {
  EXPECT_EQ(lp1, 11);
  EXPECT_EQ(lp2, 22);
  uint16_t value;
  std::memcpy(&value, identifier, 2);
  enumCalls.push_back({value, kind, false});
  // The host may renumber the element in place.
  value = static_cast<uint16_t>(value + 100);
  std::memcpy(identifier, &value, 2);
  return static_cast<int>(enumCalls.size()) == failAt ? 7 : 0;
}
int KESTRUNE_HOSTCALL Undo(uint16_t* identifier, int kind, Host::HostWord, Host::HostWord) {
  uint16_t value;
  std::memcpy(&value, identifier, 2);
  enumCalls.push_back({value, kind, true});
  return 0;
}

TEST_F(PropertyGridTest, EnumEltsHandsOverFontsAndImagesAndUndoesInReverse) {
  Bytes pics{3, 0, 5, 0, 6, 0, 7, 0};
  const PropertyData& data = SDK->properties;
  BuiltBlock built = QuilletTest::BlockOfRecords({{17, 0, "Font", {9, 0, 'x'}, false},
                                                  {23, 1, "Pics", pics, false},
                                                  {23, 2, "Short", {9, 0, 1, 0}, false}},  // claims nine, holds one
                                                 data.propertyListHash, data.typeListHash, 0);
  host.Adopt(built.bytes);
  enumCalls.clear();
  failAt = -1;
  EXPECT_EQ(EnumElts(host.mV(), host.edPtr(), Enumerate, Undo, 11, 22), 0);
  ASSERT_EQ(enumCalls.size(), 5u);
  EXPECT_EQ(enumCalls[0].identifier, 9);
  EXPECT_EQ(enumCalls[0].kind, 1);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(enumCalls[i].kind, 0);
  EXPECT_EQ(enumCalls[3].identifier, 7);
  EXPECT_EQ(enumCalls[4].identifier, 1);
  EXPECT_EQ(Record(1).value[2], 105);  // renumbered in the block

  // The fourth call fails: the three before are undone, last first.
  host.Adopt(built.bytes);
  enumCalls.clear();
  failAt = 4;
  EXPECT_EQ(EnumElts(host.mV(), host.edPtr(), Enumerate, Undo, 11, 22), 7);
  ASSERT_EQ(enumCalls.size(), 7u);
  EXPECT_TRUE(enumCalls[4].undo && enumCalls[5].undo && enumCalls[6].undo);
  EXPECT_EQ(enumCalls[4].identifier, 106);
  EXPECT_EQ(enumCalls[5].identifier, 105);
  EXPECT_EQ(enumCalls[6].identifier, 109);
  EXPECT_EQ(enumCalls[6].kind, 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"EnumElts - Quillet: Adding image of property Pics, ID 107 failed! "
                                                 "Error 7.\n"});

  rec.Reset();
  std::memcpy(host.block() + 20, "1TSK", 4);
  EXPECT_EQ(EnumElts(host.mV(), host.edPtr(), Enumerate, Undo, 11, 22), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Kestrune property error - Quillet: Properties aren't as expected "
                                                 "inside EnumElts()."});
}

// ---------------------------------------------------------------------------------------------
// Property sets: name lists, entries, delete button
// ---------------------------------------------------------------------------------------------

constexpr const char* kSetProperties = R"([
  {"Title":"Enemy","Type":"Combo Box"},
  {"Title":"Add","Type":"Edit button","DefaultState":"Add"},
  {"Title":"Delete","Type":"Edit button","DefaultState":"Delete"},
  {"Title":"Enemy name","Type":"Editbox String","DefaultState":"Bat"},
  {"Title":"Speed","Type":"Editbox Number","DefaultState":3,"CheckboxDefaultState":false},
  {"Title":"After","Type":"Editbox Number","DefaultState":9}])";
constexpr const char* kSets = R"([{"SetName":"Enemies","AddButton":"Add","DeleteButton":"Delete",
  "EntryList":"Enemy","EntryName":"Enemy name","StartItem":"Enemy name","EndItem":"Speed"}])";

class PropertySetGridTest : public PropertyGridTest {
 protected:
  void SetUp() override {
    FreshProcessTest::SetUp();
    Use(kSetProperties, kSets);
    ASSERT_EQ(SDK->properties.sets.size(), 1u) << ::testing::PrintToString(BoxTexts());
    UseEntries({"Bat", "Owl"}, 1, 2);
  }
  // A block with one copy of the set per name; `selected` shown; `claimed` entries in the name list.
  void UseEntries(const std::vector<std::string>& names, uint16_t selected, uint16_t claimed) {
    Bytes setValue{'S'};
    for (uint16_t field : {claimed, uint16_t{4}, uint16_t{3}, uint16_t{3}, selected})
      setValue.insert(setValue.end(), {static_cast<uint8_t>(field), static_cast<uint8_t>(field >> 8)});
    for (char c : std::string("Enemies")) setValue.push_back(static_cast<uint8_t>(c));
    std::vector<StoredRecord> records{{7, 0, "Enemy", setValue, false}, {4, 1, "", {}, false}, {4, 2, "", {}, false}};
    int32_t speed = 3;
    for (const std::string& name : names) {
      records.push_back({5, 3, "Enemy name", Bytes(name.begin(), name.end()), false});
      records.push_back({6, 4, "Speed", EncodeInt32Value(speed++), false});
    }
    records.push_back({6, 5, "After", EncodeInt32Value(9), false});
    const PropertyData& data = SDK->properties;
    BuiltBlock built = QuilletTest::BlockOfRecords(records, data.propertyListHash, data.typeListHash, 0);
    ASSERT_EQ(built.status, BuildStatus::Ok);
    host.Adopt(built.bytes);
  }
  std::vector<std::string> NameTable(void* param) {
    std::vector<std::string> names;
    auto** table = static_cast<const char16_t**>(param);
    EXPECT_EQ(table[0], nullptr);
    for (size_t i = 1; table[i] != nullptr; ++i) names.push_back(U8(table[i]));
    return names;
  }
};

TEST_F(PropertySetGridTest, NameListParameterListsEveryEntry) {
  void* param = GetPropCreateParam(host.mV(), host.edPtr(), kId + 0);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(NameTable(param), (std::vector<std::string>{"Bat", "Owl"}));
  ReleasePropCreateParam(host.mV(), host.edPtr(), kId + 0, param);
  // Other properties carry their parameters in the list.
  EXPECT_EQ(GetPropCreateParam(host.mV(), host.edPtr(), kId + 3), nullptr);
  EXPECT_TRUE(rec.boxes.empty()) << ::testing::PrintToString(BoxTexts());
}

TEST_F(PropertySetGridTest, NameListClaimingMoreEntriesThanStoredGivesNoParameter) {
  UseEntries({"Bat", "Owl"}, 0, 3);
  EXPECT_EQ(GetPropCreateParam(host.mV(), host.edPtr(), kId + 0), nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Property Error - Quillet: Went past the end of the sets while "
                                                 "looping set name entries."});
}

TEST_F(PropertySetGridTest, TheShownEntryIsReadAndWritten) {
  EXPECT_EQ(Get(kId + 0).number, 1);  // the name list answers the shown entry
  EXPECT_EQ(Get(kId + 3).text, "Owl");
  EXPECT_EQ(Get(kId + 4).number, 4);
  EXPECT_EQ(Get(kId + 5).number, 9);

  // Same size: in place, and the name list is refreshed to show the new name.
  SetText(kId + 3, u"Cat");
  auto refreshes = host.RequestsOf(Host::kRequestRefreshProperty);
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].a, static_cast<Host::HostWord>(kId + 0));
  EXPECT_EQ(refreshes[0].b, 1);
  EXPECT_EQ(refreshes[0].c, 0);
  // Longer: resized, refreshed again; the first entry keeps its name.
  SetText(kId + 3, u"Eagle");
  EXPECT_EQ(host.RequestsOf(Host::kRequestRefreshProperty).size(), 2u);
  ExpectWholeBlock();
  void* param = GetPropCreateParam(host.mV(), host.edPtr(), kId + 0);
  EXPECT_EQ(NameTable(param), (std::vector<std::string>{"Bat", "Eagle"}));
  ReleasePropCreateParam(host.mV(), host.edPtr(), kId + 0, param);

  // A blank name is refused.
  const Bytes before = host.bytes();
  SetText(kId + 3, u"");
  EXPECT_EQ(host.bytes(), before);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Kestrune property error - Quillet: Set names cannot be blank."});
}

TEST_F(PropertySetGridTest, CheckboxOfTheSecondCopyOnly) {
  SetPropCheck(host.mV(), host.edPtr(), kId + 4, 1);
  // Records: 0 Enemy, 1 Add, 2 Delete, 3-4 first copy, 5-6 second copy, 7 After.
  EXPECT_EQ(host.block()[48], 0x40);
  EXPECT_EQ(GetPropCheck(host.mV(), host.edPtr(), kId + 4), 1);
  UseEntries({"Bat", "Owl"}, 0, 2);
  EXPECT_EQ(GetPropCheck(host.mV(), host.edPtr(), kId + 4), 0);
}

TEST_F(PropertySetGridTest, DeleteButtonIsEnabledWhileAnotherEntryRemains) {
  EXPECT_EQ(IsPropEnabled(host.mV(), host.edPtr(), kId + 2), 1);
  EXPECT_EQ(IsPropEnabled(host.mV(), host.edPtr(), kId + 1), 1);
  UseEntries({"Bat"}, 0, 1);
  EXPECT_EQ(IsPropEnabled(host.mV(), host.edPtr(), kId + 2), 0);
  EXPECT_EQ(IsPropEnabled(host.mV(), host.edPtr(), kId + 1), 1);
  // A block without a version tag enables nothing.
  WriteU32(host.block() + 20, 0);
  EXPECT_EQ(IsPropEnabled(host.mV(), host.edPtr(), kId + 1), 0);
}

}  // namespace
