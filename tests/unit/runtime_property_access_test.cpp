// Tests of the run-time read of a property's text by title: text, list and property-set values,
// the silent empty answer of checkboxes, the reported failures, hostile blocks, and the read
// through the framework state's current language block.
//
// Blocks under test live in heap vectors of exactly their size, so a read past the end trips
// AddressSanitizer.
#include "core/framework_state.h"
#include "core/json_reader.h"
#include "services/process_facts.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
#include "support/test_support.h"
#include "support/fresh_process_test.h"
#include "support/json_tree.h"
#include "support/stored_block_edits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Kestrune;
using namespace Kestrune::Properties;
using QuilletTest::Recorder;
using QuilletTest::U16;

namespace {

using Bytes = std::vector<uint8_t>;

using QuilletTest::JsonTree;
using QuilletTest::ParseJsonTree;

Bytes Utf8Bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// The nine properties are in this order, which makes Count index 3 and Link index 4 in the error
// texts; Mode is a combo box with no default.
const char* kDescriptor = R"({"Properties": [
  {"Title":"XML","Type":"Editbox String Multiline","DefaultState":" "},
  {"Title":"Enabled","Type":"Checkbox","DefaultState":true},
  {"Title":"Quality","Type":"Combo Box","Items":["Low","Medium"],"DefaultState":"Low"},
  {"Title":"Count","Type":"Editbox Number","DefaultState":12},
  {"Title":"Link","Type":"URL button","DefaultState":"https://example.org/"},
  {"Title":"Heading","Type":"Text","DefaultState":"shown only"},
  {"Title":"Path","Type":"Editbox File","DefaultState":"caf\u00e9 \u20ac"},
  {"Title":"Empty","Type":"Editbox String","DefaultState":""},
  {"Title":"Mode","Type":"Combo Box Button"}
]})";

class RuntimePropertyAccessTest : public QuilletTest::FreshProcessTest {
 protected:
  // The block starts as the descriptor's defaults, and Quality's stored value is then replaced by
  // the list encoding of "Medium". block_ keeps that second block for every test.
  void SetUp() override {
    FreshProcessTest::SetUp();
    root_ = ParseJsonTree(kDescriptor);
    ASSERT_TRUE(root_);
    BuiltBlock built = BuildDefaultBlock(QuilletTest::ContextOver(properties()), 0);
    ASSERT_EQ(built.status, BuildStatus::Ok);
    // The game maker chose "Medium" in the grid.
    BuiltBlock chosen =
        QuilletTest::WithValueOf(built.bytes.data(), built.bytes.size(), "Quality", EncodeListItemValue("Medium"));
    ASSERT_EQ(chosen.status, BuildStatus::Ok);
    block_ = chosen.bytes;
  }
  const Json::Value& properties() const { return (*root_)["Properties"]; }
  // The block goes over with its exact size, so the reader must stop at block.size(). The title
  // goes as a pointer and length rather than as a terminated string.
  std::u16string Read(const Bytes& block, const std::string& title) const {
    return GetPropertyStrWithin(QuilletTest::ContextOver(properties()), block.data(), block.size(), title.data(), title.size());
  }
  static std::vector<QuilletTest::RecordedBox>& Boxes() { return Recorder::Instance().boxes; }

  JsonTree root_;
  Bytes block_;
};

// Text properties answer their stored UTF-8 as UTF-16, the list answers its chosen item, and the
// checkbox answers empty without a box. Titles match exactly, so "xml" is not found, and the
// Heading record carries no name. Number and URL properties are refused, with their index given in
// the message.
TEST_F(RuntimePropertyAccessTest, ReadsTextAndListValuesAndReportsTheRest) {
  struct Case {
    const char* title;
    std::u16string expected;
    const char* fatalText;  // null: nothing reported
  };
  const Case cases[] = {
      {"XML", u" ", nullptr},
      {"Path", u"caf\u00e9 \u20ac", nullptr},
      {"Empty", u"", nullptr},
      {"Quality", u"Medium", nullptr},
      {"Mode", u"", nullptr},  // a combo box without a default stores "L" alone
      {"Enabled", u"", nullptr},
      {"xml", u"", "GetPropertyStr() error; property name \"xml\" does not exist.\n"},
      {"Heading", u"", "GetPropertyStr() error; property name \"Heading\" does not exist.\n"},  // stored nameless
      {"Count", u"", "GetPropertyStr() error; prop index 3 (name Count) is not a string property.\n"},
      {"Link", u"", "GetPropertyStr() error; prop index 4 (name Link) is not a string property.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The Recorder is reset for each case, so every case's box count starts at zero.
    Recorder::Instance().Reset();
    EXPECT_EQ(Read(block_, c.title), c.expected);
    if (c.fatalText) {
      // A failure shows exactly one box, with the fatal caption and the case's text.
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].caption, "Fatal error - Quillet");
      EXPECT_EQ(Boxes()[0].text, c.fatalText);
    } else {
      EXPECT_TRUE(Boxes().empty());
    }
  }
}

// Each value put in Quality's place answers empty text and one box naming its first byte, or '?'
// when the value is empty. The three-byte 'S' value is reported the same way.
TEST_F(RuntimePropertyAccessTest, ListValueWithAnotherMarkerIsReported) {
  for (const Bytes& value : {Bytes{'X', 'a', 'b'}, Bytes{}, Bytes{'S', 1, 0}}) {
    Recorder::Instance().Reset();
    BuiltBlock odd = QuilletTest::WithValueOf(block_.data(), block_.size(), "Quality", value);
    ASSERT_EQ(odd.status, BuildStatus::Ok);
    EXPECT_EQ(Read(odd.bytes, "Quality"), u"");
    ASSERT_EQ(Boxes().size(), 1u);
    const char shown = value.empty() ? '?' : static_cast<char>(value[0]);
    EXPECT_EQ(Boxes()[0].text,
              std::string("Unexpected data in list property, expecting L or S prefix, but got '") + shown + "'.\n");
  }
}

// The Entries record holds a property-set value, and its selected entry picks which copy of the
// set's Name is read.
TEST_F(RuntimePropertyAccessTest, SetNameListAnswersTheSelectedEntrysName) {
  JsonTree root = ParseJsonTree(R"({"Properties": [
    {"Title":"Entries","Type":"Combo Box"},
    {"Title":"Name","Type":"Editbox String"},
    {"Title":"Value","Type":"Editbox Number"}]})");
  const Json::Value& setProperties = (*root)["Properties"];
  // Three entries each repeat JSON indexes 1 to 2, Name then Value, and the name is JSON index 1.
  // With selected set to 1, both "Entries" and "Name" read the second copy's name, "Second".
  for (uint16_t selected = 0; selected < 3; ++selected) {
    SCOPED_TRACE(selected);
    Bytes setValue(11);
    setValue[0] = 'S';
    WriteU16(&setValue[1], 3);         // entryCount
    WriteU16(&setValue[3], 2);         // lastJsonIndex
    WriteU16(&setValue[5], 1);         // firstJsonIndex
    WriteU16(&setValue[7], 1);         // nameJsonIndex
    WriteU16(&setValue[9], selected);  // selectedEntry
    // The set record comes first, followed by its three copies in order, each a Name record then a
    // Value record.
    std::vector<StoredRecord> records = {{TypeComboBox, 0, "Entries", setValue, false}};
    const char* names[] = {"First", "Second", "Third"};
    for (int copy = 0; copy < 3; ++copy) {
      records.push_back({TypeEditboxString, 1, "Name", Utf8Bytes(names[copy]), false});
      records.push_back({TypeEditboxNumber, 2, "Value", EncodeInt32Value(copy), false});
    }
    BuiltBlock block = QuilletTest::BlockOfRecords(records, 0, 0, 0);
    ASSERT_EQ(block.status, BuildStatus::Ok);
    EXPECT_EQ(GetPropertyStrWithin(QuilletTest::ContextOver(setProperties), block.bytes.data(), block.bytes.size(), "Entries", 7),
              U16(names[selected]));
    // The set's name property read by its title also answers the selected copy.
    EXPECT_EQ(GetPropertyStrWithin(QuilletTest::ContextOver(setProperties), block.bytes.data(), block.bytes.size(), "Name", 4),
              U16(names[selected]));
    EXPECT_TRUE(Boxes().empty());
  }
}

// Each damaged copy of block_ is read for "XML" and must answer empty with one "does not exist"
// box. The offsets follow the block's layout: propCount is a 16-bit word at 32, the first record's
// size word is at 50, and its name length byte is at 58.
TEST_F(RuntimePropertyAccessTest, HostileBlocksAnswerEmptyTextWithoutReadingPastThem) {
  struct Case {
    const char* what;
    size_t available;  // bytes handed over (the block is cut to this)
    void (*damage)(Bytes& block);
  };
  const Case cases[] = {
      {"cut inside the header", 30, [](Bytes&) {}},
      {"cut inside the first record", 52, [](Bytes&) {}},
      {"first record size 0", 0, [](Bytes& b) { WriteU32(&b[50], 0); }},
      {"first name length past the record", 0, [](Bytes& b) { b[58] = 255; }},
      {"propCount with no room for its checkbox bytes", 0, [](Bytes& b) { WriteU16(&b[32], 0xFFFF); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder::Instance().Reset();
    Bytes block = block_;
    c.damage(block);
    // An available count of 0 keeps the whole damaged block.
    if (c.available) block.resize(c.available);
    EXPECT_EQ(Read(block, "XML"), u"");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "GetPropertyStr() error; property name \"XML\" does not exist.\n");
  }
  Recorder::Instance().Reset();
  // A null block of size 0 is handled the same way, with empty text and one box.
  EXPECT_EQ(GetPropertyStrWithin(QuilletTest::ContextOver(properties()), nullptr, 0, "XML", 3), u"");
  EXPECT_EQ(Boxes().size(), 1u);
}

// Through the framework state: the size the host is told, the new object's block and the read
// of its "XML" property, as the exports and the object's constructor use them.
TEST(RuntimePropertyAccessSdk, ShippedDescriptorRoundTripsThroughTheCurrentLanguage) {
  // This test is not on the fixture, so it installs and resets the Recorder and the process state
  // itself, and it runs as an application.
  Recorder::Instance().Install();
  Recorder::Instance().Reset();
  QuilletTest::ResetProcessState();
  RunMode = RunModeApplication;
  const void* data = nullptr;
  size_t size = 0;
  // The descriptor JSON comes from the library's own resource rather than from a test string.
  ASSERT_EQ(Platform::FindLibraryResource(u"TAVI", 102, data, size), Platform::ResourceStatus::Found);
  {
    // The state is assembled by hand from the parsed JSON, the "UK English" language and a
    // property context over that language's Properties. SDK points at this local object, so the
    // reset at the end of the scope runs while the object still exists.
    FrameworkState state;
    state.json = Json::Parse(nullptr, static_cast<const char*>(data), size, nullptr, 0);
    ASSERT_NE(state.json, nullptr);
    state.language = &(*state.json)["UK English"];
    state.propertyContext =
        std::make_shared<const PropertyContext>((*state.language)["Properties"], &state.properties, u"UK English");
    SDK = &state;

    // The descriptor's defaults need 86 bytes. The host block carries that size in its first word
    // before CreateObjectData writes the defaults into it.
    EXPECT_EQ(GetEDITDATASizeFromJSON(QuilletTest::Published()), 86);
    Bytes host(86, 0);
    WriteU32(&host[0], 86);
    EXPECT_EQ(CreateObjectData(QuilletTest::Published(), nullptr, HostBlock::OfEditData(host.data())), 0);
    // The XML default, a single space, reads back without any box.
    EXPECT_EQ(GetPropertyStr(QuilletTest::Published(), host.data(), "XML", 3), u" ");
    EXPECT_TRUE(Recorder::Instance().boxes.empty());

    // The run-time read trusts only the size word: a smaller one cuts the record off.
    WriteU32(&host[0], 61);
    EXPECT_EQ(GetPropertyStr(QuilletTest::Published(), host.data(), "XML", 3), u"");
    // The cut-off read is reported with a single box.
    EXPECT_EQ(Recorder::Instance().boxes.size(), 1u);
    QuilletTest::ResetProcessState();
  }
}

}  // namespace
