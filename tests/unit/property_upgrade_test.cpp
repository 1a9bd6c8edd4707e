// Tests of the property upgrade engine and its readers: old blocks of every generation (built
// byte by byte beside the layout they follow), the version and hash decisions, the summary box
// and its setting, the faults of the readers (bad defaults, checkboxes following their
// property, oversized values, damaged old data), the round trip through the smart reader, and
// the UpdateEditStructure and LoadObject exports.
//
// Old blocks live in heap vectors of exactly their size, so a read past the end trips
// AddressSanitizer.
#include "core/settings_file.h"
#include "exports/exports.h"
#include "host/host_requests.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/block/stored_block.h"
#include "properties/upgrade/upgrade_engine.h"
#include "support/test_support.h"
#include "xml_object/legacy_prop_reader.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace Kestrune;
using namespace Kestrune::Properties;
using QuilletTest::Recorder;

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------------
// Writing old blocks
// ---------------------------------------------------------------------------------------------

struct Writer {
  Bytes b;
  Writer& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Writer& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
  Writer& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
  Writer& f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
  }
  Writer& str(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // Host header: size word (patched by Done), maximum size, version, identifier, private word.
  Writer& host(uint32_t version, uint32_t privateWord) { return u32(0).u32(0).u32(version).u32(0x1D).u32(privateWord); }
  Bytes Done() {
    WriteU32(&b[0], static_cast<uint32_t>(b.size()));
    WriteU32(&b[4], static_cast<uint32_t>(b.size()));
    return b;
  }
};

// Version-2 record: size, type, JSON index, name length, name, value.
void RecordV2(Writer& w, uint16_t type, uint16_t index, const std::string& name, const Bytes& value) {
  w.u32(static_cast<uint32_t>(9 + name.size() + value.size()))
      .u16(type)
      .u16(index)
      .u8(static_cast<uint8_t>(name.size()));
  w.str(name).b.insert(w.b.end(), value.begin(), value.end());
}
// Version-1 record: size, type, name length, name, value (no index).
void RecordV1(Writer& w, uint16_t type, const std::string& name, const Bytes& value) {
  w.u32(static_cast<uint32_t>(7 + name.size() + value.size())).u16(type).u8(static_cast<uint8_t>(name.size()));
  w.str(name).b.insert(w.b.end(), value.begin(), value.end());
}
Bytes I32(int32_t v) {
  Bytes b(4);
  WriteU32(b.data(), static_cast<uint32_t>(v));
  return b;
}
Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// ---------------------------------------------------------------------------------------------
// Reading the new block
// ---------------------------------------------------------------------------------------------

struct Record {
  uint16_t type;
  uint16_t index;
  std::string name;
  std::string value;
  bool checked;
};

// Every record of a version-2 block the engine wrote, checked field by field.
std::vector<Record> Records(const Bytes& block) {
  std::vector<Record> records;
  EXPECT_GE(block.size(), 48u);
  if (block.size() < 48) return records;
  EXPECT_EQ(ReadU32(&block[0]), block.size());
  EXPECT_EQ(ReadU32(&block[8]), 0x102u);
  EXPECT_EQ(ReadU32(&block[16]), 20u);
  EXPECT_EQ(ReadU32(&block[20]), kVersionTagV2);
  EXPECT_EQ(ReadU32(&block[36]), block.size());
  const size_t count = ReadU16(&block[32]);
  size_t at = 48 + (count + 7) / 8;
  for (size_t p = 0; p < count; ++p) {
    EXPECT_LE(at + 9, block.size());
    if (at + 9 > block.size()) break;
    const uint32_t size = ReadU32(&block[at]);
    const uint8_t nameLength = block[at + 8];
    EXPECT_GE(size, 9u + nameLength);
    EXPECT_LE(at + size, block.size());
    Record r;
    r.type = ReadU16(&block[at + 4]);
    r.index = ReadU16(&block[at + 6]);
    r.name.assign(reinterpret_cast<const char*>(&block[at + 9]), nameLength);
    r.value.assign(reinterpret_cast<const char*>(&block[at + 9 + nameLength]), size - 9 - nameLength);
    r.checked = (block[48 + p / 8] >> (p % 8)) & 1;
    records.push_back(r);
    at += size;
  }
  EXPECT_EQ(at, block.size());
  return records;
}

std::string IntValue(int32_t v) {
  const Bytes b = I32(v);
  return std::string(b.begin(), b.end());
}
std::string FloatValue(float f) {
  std::string s(4, '\0');
  std::memcpy(&s[0], &f, 4);
  return s;
}

// ---------------------------------------------------------------------------------------------
// The host
// ---------------------------------------------------------------------------------------------

struct FakeEditor {
  Host::mV mV{};
  Host::HostWord application = 1;
  std::u16string objectName;  // empty: request 6 answers 0
  int released = 0;
};
FakeEditor* editor = nullptr;

// The object's name as the host hands it over: a "STRW" value object whose routine table is
// called in the host's member convention. Only `release` may be called, on this very object.
Host::PropWStrLayout nameValue{};
int strayCalls = 0;

// GCC notes the host's member convention on plain functions under -Wattributes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
void KESTRUNE_THISCALL ReleaseValue(Host::PropValue* self) {
  if (self == reinterpret_cast<Host::PropValue*>(&nameValue))
    ++editor->released;
  else
    ++strayCalls;
}
Host::PropValue* KESTRUNE_THISCALL StrayDestroy(Host::PropValue* self, uint32_t) {
  ++strayCalls;
  return self;
}
Host::PropValue* KESTRUNE_THISCALL StrayClone(const Host::PropValue*) {
  ++strayCalls;
  return nullptr;
}
int KESTRUNE_THISCALL StrayEquals(const Host::PropValue*, const Host::PropValue*) {
  ++strayCalls;
  return 0;
}
uint32_t KESTRUNE_THISCALL NameClassCode(const Host::PropValue*) {
  return Host::kClassWStr;
}
uint32_t KESTRUNE_THISCALL StrayWriteTo(const Host::PropValue*, void*) {
  ++strayCalls;
  return 0;
}
#pragma GCC diagnostic pop
const Host::PropValueRoutines kValueRoutines{StrayDestroy, ReleaseValue,  StrayClone,
                                             StrayEquals,  NameClassCode, StrayWriteTo};

Host::HostWord KESTRUNE_HOSTCALL EditorRequest(Host::mV*, int number, void*, Host::HostWord a, Host::HostWord,
                                               Host::HostWord) {
  if (number == Host::kRequestPropertyValue && a == Host::kPropertyObjectName && !editor->objectName.empty()) {
    nameValue.routines = &kValueRoutines;
    nameValue.text = editor->objectName.data();
    return reinterpret_cast<Host::HostWord>(&nameValue);
  }
  return 0;
}

#if defined(_WIN32)
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif

// Name, Count (with a checkbox), On, Pick (five items), Ratio.
constexpr const char* kDescriptor = R"({"Properties":[
  {"Title":"Name","Type":"Editbox String","DefaultState":"none"},
  {"Title":"Count","Type":"Editbox Number","DefaultState":7,"CheckboxDefaultState":false},
  {"Title":"On","Type":"Checkbox","DefaultState":true},
  {"Title":"Pick","Type":"Combo Box","Items":["a","b","c","d","e"],"DefaultState":"a"},
  {"Title":"Ratio","Type":"Editbox Float","DefaultState":1.5}]})";

class PropertyUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::Instance().Install();
    editor = &fake;
    fake.mV.request = EditorRequest;
    root = QuilletTest::MakeTempDir("upgrade");
    std::filesystem::create_directories(root + kSeparator + "Extensions" + kSeparator + "Unicode");
    Platform::OverrideLibraryPath(
        QuilletTest::U16(root + kSeparator + "Extensions" + kSeparator + "Unicode" + kSeparator + "Quillet.mfx"));
    Setting("");
    Use(kDescriptor);
  }
  void TearDown() override {
    ResetSettingsForTesting();
    Platform::OverrideLibraryPath(u"");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    QuilletTest::ForgetFrameworkState();
    editor = nullptr;
  }
  void Setting(const std::string& value) {
    const std::string ini = root + kSeparator + "Extensions" + kSeparator + "Kestrune.ini";
    if (value.empty())
      std::filesystem::remove(ini);
    else
      QuilletTest::WriteFile(ini, "SmartPropertiesUpgradeBox=" + value + "\n");
    ResetSettingsForTesting();
  }
  // `json` is a language block's content, {"Properties": [...]}: it becomes the only block.
  void Use(const std::string& json) {
    QuilletTest::ForgetFrameworkState();
    const std::string block = json == "{}" ? std::string("}") : "," + json.substr(1);
    ASSERT_NE(QuilletTest::UseDescriptor(R"({"L":{"About":{"Name":"T"})" + block + "}"), nullptr);
    Recorder::Instance().Reset();
  }
  // Runs the engine as UpdateEditStructure does over `old` (null: a new object).
  UpgradeOutcome Upgrade(Bytes* old) {
    Recorder::Instance().Reset();
    // The host names its current application in the descriptor; only compared.
    fake.mV.editApplication = reinterpret_cast<void*>(fake.application);
    UpgradeInputs inputs = UpgradeInputsFor(QuilletTest::Published(), &fake.mV, old ? old->data() : nullptr);
    inputs.userConverter = GetUserConverter();
    inputs.upgradeExtraEditData = CountingExtra;
    extraCalls = 0;
    return UpgradeEditData(inputs);
  }
  static bool CountingExtra(Host::mV* mV, const void* oldData, void* newData) {
    ++extraCalls;
    return UpgradeExtraEditData(mV, oldData, newData);
  }
  static std::vector<QuilletTest::RecordedBox>& Boxes() { return Recorder::Instance().boxes; }

  FakeEditor fake;
  std::string root;
  static int extraCalls;
};
int PropertyUpgradeTest::extraCalls = 0;

// ---------------------------------------------------------------------------------------------
// Versions and hashes
// ---------------------------------------------------------------------------------------------

TEST_F(PropertyUpgradeTest, CurrentVersionComesBackUnchangedEvenWhenDamaged) {
  Bytes old = Writer().host(0x102, 0).u32(0xFFFFFFFF).Done();
  EXPECT_FALSE(Upgrade(&old).built);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PropertyUpgradeTest, NewerVersionWarnsAndKeepsTheOldData) {
  Bytes old = Writer().host(0x103, 20).Done();
  EXPECT_FALSE(Upgrade(&old).built);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Property update warning - Quillet");
  EXPECT_EQ(Boxes()[0].text,
            "Quillet MFA extension version 3 is greater than current Quillet ext version 2. Is the installed extension "
            "out of date?");
}

TEST_F(PropertyUpgradeTest, UnchangedVersionTwoPropertiesOnlyGetTheirVersionWord) {
  UpgradeOutcome fresh = Upgrade(nullptr);
  ASSERT_TRUE(fresh.built);
  Bytes old = fresh.block;
  WriteU32(&old[8], 0x101);  // written by version 1 of the extension, same properties
  Bytes expected = old;
  WriteU32(&expected[8], 0x102);
  EXPECT_FALSE(Upgrade(&old).built);
  EXPECT_EQ(old, expected);  // the version word and no other byte
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PropertyUpgradeTest, NoPropertiesAndNoOldDataGiveTheEmptyBlock) {
  Use("{}");
  UpgradeOutcome outcome = Upgrade(nullptr);
  ASSERT_TRUE(outcome.built);
  EXPECT_EQ(outcome.block.size(), 48u);
  EXPECT_EQ(ReadU16(&outcome.block[32]), 0);
  EXPECT_TRUE(Records(outcome.block).empty());
}

TEST_F(PropertyUpgradeTest, NewObjectGetsTheDefaultsAndNoSummary) {
  UpgradeOutcome outcome = Upgrade(nullptr);
  ASSERT_TRUE(outcome.built);
  const std::vector<Record> r = Records(outcome.block);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].value, "none");
  EXPECT_EQ(r[1].value, IntValue(7));
  EXPECT_FALSE(r[1].checked);
  EXPECT_TRUE(r[2].checked);
  EXPECT_EQ(r[3].value, "La");
  EXPECT_EQ(r[4].value, FloatValue(1.5f));
  EXPECT_TRUE(Boxes().empty());
}

// ---------------------------------------------------------------------------------------------
// Old data of each generation
// ---------------------------------------------------------------------------------------------

TEST_F(PropertyUpgradeTest, PreFrameworkDataGivesItsXmlThroughTheObjectsReader) {
  Use(R"({"Properties":[{"Title":"XML","Type":"Editbox String Multiline","DefaultState":" "}]})");
  //            offset  content
  Writer w;
  w.host(1, 0);          // 0   host header, private-data word 0
  w.u32(0).u32(0);       // 20  not read
  w.u32(8);              // 28  start of the text, from 28
  w.u32(8 + 8);          // 32  end of the text, from 28
  w.str("<a/>").u32(0);  // 36 the text, then NUL bytes up to the end offset
  Bytes old = w.Done();
  UpgradeOutcome outcome = Upgrade(&old);
  ASSERT_TRUE(outcome.built);
  const std::vector<Record> r = Records(outcome.block);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].value, std::string("<a/>\0", 5));
  EXPECT_EQ(extraCalls, 1);  // the old offset was not 20
  EXPECT_EQ(ReadU32(&outcome.block[12]), 0x1Du);
}

TEST_F(PropertyUpgradeTest, PreFrameworkTextRunningToTheEndOfTheBlockGetsItsTerminator) {
  Use(R"({"Properties":[{"Title":"XML","Type":"Editbox String Multiline","DefaultState":" "}]})");
  Writer w;
  w.host(1, 0).u32(0).u32(0).u32(8).u32(8 + 4).str("<b/>");  // no NUL before the block ends
  Bytes old = w.Done();
  UpgradeOutcome outcome = Upgrade(&old);
  ASSERT_TRUE(outcome.built);
  EXPECT_EQ(Records(outcome.block)[0].value, std::string("<b/>\0", 5));
}

TEST_F(PropertyUpgradeTest, PreFrameworkDataWithBadOffsetsFallsToTheDefault) {
  Use(R"({"Properties":[{"Title":"XML","Type":"Editbox String Multiline","DefaultState":" "}]})");
  for (int32_t start : {-1, 4, 100}) {
    SCOPED_TRACE(start);
    Writer w;
    w.host(1, 0).u32(0).u32(0).u32(static_cast<uint32_t>(start)).u32(start == 4 ? 2 : 200).str("<a/>");
    Bytes old = w.Done();
    UpgradeOutcome outcome = Upgrade(&old);
    ASSERT_TRUE(outcome.built);
    const std::vector<Record> r = Records(outcome.block);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].value, " ");
  }
}

// The framework's pre-smart data for kDescriptor.
Bytes PreSmartBlock(int32_t endOffset = -1) {
  Writer w;
  w.host(1, 0);        // 0   host header, private-data word 0
  w.u32(0);            // 20  end offset of the values (patched below)
  w.u8(0x06);          // 24  checkbox bits: Count (1) and On (2) ticked
  w.str("Bob").u8(0);  // 25  Name: text and one NUL
  w.u32(42);           //     Count: 4 bytes
                       //     On: nothing
  w.u32(2);            //     Pick: item index 2 ("c")
  w.f32(2.5f);         //     Ratio: 4 bytes
  Bytes b = w.Done();
  WriteU32(&b[20], static_cast<uint32_t>(endOffset < 0 ? static_cast<int32_t>(b.size()) : endOffset));
  return b;
}

TEST_F(PropertyUpgradeTest, PreSmartDataGivesEveryValueAndCheckbox) {
  Bytes old = PreSmartBlock();
  UpgradeOutcome outcome = Upgrade(&old);
  ASSERT_TRUE(outcome.built);
  const std::vector<Record> r = Records(outcome.block);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].value, "Bob");
  EXPECT_EQ(r[1].value, IntValue(42));
  EXPECT_TRUE(r[1].checked);
  EXPECT_TRUE(r[2].checked);
  EXPECT_EQ(r[3].value, "Lc");
  EXPECT_EQ(r[4].value, FloatValue(2.5f));
  EXPECT_TRUE(Boxes().empty());  // nothing reset: no summary with "for reset only"
}

TEST_F(PropertyUpgradeTest, PreSmartComboBoxesKeepTheLaterValuesInPlace) {
  // Pick sits at position 3; its stored index is read whatever the descriptor's item count, so
  // Ratio is read from its own bytes. An index without an item falls to the default.
  struct Case {
    const char* items;
    uint32_t stored;
    const char* pick;
  };
  const Case cases[] = {
      {R"(["a","b","c","d","e"])", 2, "Lc"},
      {R"(["a","b"])", 1, "Lb"},  // fewer items than Pick's position
      {R"(["a","b"])", 7, "La"},  // an index beyond the items: the default
      {"null", 0, "La"},          // no items at all: the default
  };
  Setting("for reset only");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    Use(std::string(R"({"Properties":[
      {"Title":"Name","Type":"Editbox String","DefaultState":"none"},
      {"Title":"Count","Type":"Editbox Number","DefaultState":7,"CheckboxDefaultState":false},
      {"Title":"On","Type":"Checkbox","DefaultState":true},
      {"Title":"Pick","Type":"Combo Box","Items":)") +
        c.items + R"(,"DefaultState":"a"},
      {"Title":"Ratio","Type":"Editbox Float","DefaultState":1.5}]})");
    Bytes old = PreSmartBlock();
    WriteU32(&old[25 + 4 + 4], c.stored);  // Pick's index, behind "Bob\0" and Count
    UpgradeOutcome outcome = Upgrade(&old);
    ASSERT_TRUE(outcome.built);
    const std::vector<Record> r = Records(outcome.block);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[3].value, c.pick);
    EXPECT_EQ(r[4].value, FloatValue(2.5f));
  }
}

TEST_F(PropertyUpgradeTest, PreSmartReaderGivesUpAtATextWithoutEnd) {
  Bytes old = PreSmartBlock(28);  // the values end inside "Bob", before its NUL
  UpgradeOutcome outcome = Upgrade(&old);
  ASSERT_TRUE(outcome.built);
  const std::vector<Record> r = Records(outcome.block);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].value, "none");
  EXPECT_EQ(r[1].value, IntValue(7));
  EXPECT_EQ(r[4].value, FloatValue(1.5f));
}

TEST_F(PropertyUpgradeTest, PreSmartEndOffsetOutsideTheBlockIsNotRead) {
  for (int32_t end : {19, 4000}) {
    SCOPED_TRACE(end);
    Bytes old = PreSmartBlock(end);
    UpgradeOutcome outcome = Upgrade(&old);
    // The legacy reader still joins (private word 0): the defaults come through.
    ASSERT_TRUE(outcome.built);
    EXPECT_EQ(Records(outcome.block)[0].value, "none");
  }
}

TEST_F(PropertyUpgradeTest, VersionOneSmartBlockConvertsWithSummary) {
  Setting("for reset only");
  Writer w;
  w.host(0x101, 20);                   // 0   host header
  w.str("1TSK").u32(1).u32(2);         // 20  tag, property-list hash, type-list hash
  w.u16(3).u16(0).u32(0);              // 32  propCount 3, zero, sizeBytes (not relied on)
  w.u8(0x02);                          // 40  checkbox bits: record 1 ticked
  RecordV1(w, 5, "Name", Text("v1"));  // 41  records with a 7-byte head
  RecordV1(w, 11, "count", I32(9));    //     a slider: compatible with a number
  RecordV1(w, 7, "Pick", Text("d"));   //     combo boxes had no list marker
  Bytes old = w.Done();
  fake.objectName = u"Inventory";
  UpgradeOutcome outcome = Upgrade(&old);
  ASSERT_TRUE(outcome.built);
  const std::vector<Record> r = Records(outcome.block);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].value, "v1");
  EXPECT_EQ(r[1].value, IntValue(9));
  EXPECT_TRUE(r[1].checked);
  EXPECT_TRUE(r[2].checked);  // default of the Checkbox
  EXPECT_EQ(r[3].value, "Ld");
  EXPECT_EQ(r[4].value, FloatValue(1.5f));
  EXPECT_EQ(fake.released, 1);
  EXPECT_EQ(strayCalls, 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Upgraded properties - Quillet");
  EXPECT_EQ(Boxes()[0].style, static_cast<unsigned>(Platform::BoxIconInformation));
  EXPECT_EQ(Boxes()[0].text,
            "Successfully copied 3 of Inventory (Quillet) object properties from ext version 1 to 2. Kestrune v1 smart "
            "properties were upgraded to v2.\n\nAlso set 2 properties to their default settings, namely:\n"
            "\u2022 Ratio\n\u2022 On");
}

// A version-2 block of another descriptor: Name, Count, Gone, On.
Bytes OtherVersionTwoBlock() {
  Writer w;
  w.host(0x101, 20);                      // 0   host header
  w.str("2TSK").u32(0x1234).u32(0x5678);  // 20  tag and hashes of another descriptor
  w.u16(4).u16(0).u32(0).u32(0).u32(0);   // 32  propCount 4, zero, sizeBytes, visibility, reserved
  w.u8(0x02);                             // 48  checkbox bits: Count (position 1) ticked only
  RecordV2(w, 5, 0, "Name", Text("Bob"));
  RecordV2(w, 6, 1, "Count", I32(42));
  RecordV2(w, 9, 2, "Gone", I32(5));
  RecordV2(w, 10, 3, "On", {});
  return w.Done();
}

TEST_F(PropertyUpgradeTest, RenamedReorderedAndRemovedPropertiesKeepTheirValuesAndCheckboxes) {
  Use(R"({"Properties":[
    {"Title":"Label","OldTitle":"Name","Type":"Editbox String Multiline","DefaultState":"d"},
    {"Title":"On","Type":"Checkbox","DefaultState":true},
    {"Title":"Count","Type":"Editbox Number","DefaultState":7,"CheckboxDefaultState":false}]})");
  Bytes old = OtherVersionTwoBlock();
  UpgradeOutcome outcome = Upgrade(&old);
  ASSERT_TRUE(outcome.built);
  const std::vector<Record> r = Records(outcome.block);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].name, "Label");
  EXPECT_EQ(r[0].value, "Bob");  // single-line text into multi-line text
  EXPECT_FALSE(r[1].checked);    // On was not ticked, whatever lies at its new position
  EXPECT_EQ(r[2].value, IntValue(42));
  EXPECT_TRUE(r[2].checked);  // Count's tick follows Count
  EXPECT_EQ(extraCalls, 0);   // the old offset was 20
}

TEST_F(PropertyUpgradeTest, TypeChangesFollowTheCompatibilityRules) {
  struct Case {
    uint16_t storedType;
    Bytes stored;
    const char* wantedType;
    std::string expected;  // the value of the new record
  };
  const Case cases[] = {
      {22, Text("multi"), "Editbox String", ""},  // multi-line into single-line: default
      {5, Text("one"), "Editbox String Multiline", "one"},
      {6, I32(3), "Editbox Float", FloatValue(3.0f)},    // converted by value
      {21, Bytes(4, 0), "Editbox Number", IntValue(0)},  // a float never into an integer: default 0
      {7, Text("Lx"), "Combo Box Icons", "Lx"},
      {6, Bytes(2, 0), "Editbox Number", IntValue(0)},  // a number of the wrong width: default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantedType);
    const std::string isNumber =
        std::string(c.wantedType).find("Number") != std::string::npos ? ",\"DefaultState\":0" : "";
    Use(std::string(R"({"Properties":[{"Title":"P","Type":")") + c.wantedType + "\"" + isNumber + "}]}");
    Writer w;
    w.host(0x101, 20).str("2TSK").u32(0).u32(0).u16(1).u16(0).u32(0).u32(0).u32(0).u8(0);
    RecordV2(w, c.storedType, 0, "p", c.stored);
    Bytes old = w.Done();
    UpgradeOutcome outcome = Upgrade(&old);
    ASSERT_TRUE(outcome.built);
    const std::vector<Record> r = Records(outcome.block);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].value, c.expected);
  }
}

// Every block the engine writes is read back by the smart reader to the same block.
TEST_F(PropertyUpgradeTest, RoundTripThroughTheSmartReader) {
  const char* descriptors[] = {
      kDescriptor,
      R"({"Properties":[{"Title":"T","Type":"Text"},{"Title":"F","Type":"Folder"},{"Title":"S","Type":"Size","DefaultState":[640,480.9]},
        {"Type":"FolderEnd"},{"Title":"I","Type":"Image List","NumImages":3},{"Title":"U","Type":"URL button","DefaultState":"http://x"},
        {"Title":"Sp","Type":"Edit spin float","DefaultState":-2.25},{"Title":"C","Type":"Color","DefaultState":255,"CheckboxDefaultState":true}]})",
  };
  for (const char* json : descriptors) {
    SCOPED_TRACE(json);
    Use(json);
    UpgradeOutcome fresh = Upgrade(nullptr);
    ASSERT_TRUE(fresh.built);
    Bytes old = fresh.block;
    WriteU32(&old[8], 0x101);
    WriteU32(&old[24], ~ReadU32(&old[24]));  // another layout's hash: every value is read
    UpgradeOutcome again = Upgrade(&old);
    ASSERT_TRUE(again.built);
    EXPECT_EQ(again.block, fresh.block);
  }
}

// ---------------------------------------------------------------------------------------------
// The summary box and its setting
// ---------------------------------------------------------------------------------------------

TEST_F(PropertyUpgradeTest, SummarySettingDecidesTheBox) {
  struct Case {
    const char* setting;
    bool resets;                // the old block lacks a property
    std::vector<size_t> boxes;  // boxes per upgrade of three objects, the third in another project
    bool iniError;
  };
  const Case cases[] = {
      {"always, once", false, {1, 0, 1}, false},
      {"always", false, {1, 1, 1}, false},
      {"for reset only", false, {0, 0, 0}, false},
      {"for reset only", true, {1, 1, 1}, false},
      {"for reset only, once", true, {1, 0, 1}, false},
      {"never", true, {0, 0, 0}, false},
      {"Never", true, {1, 0, 1}, true},
      {", once", true, {1, 0, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Setting(c.setting);
    for (size_t object = 0; object < 3; ++object) {
      fake.application = object == 2 ? 200 + static_cast<Host::HostWord>(&c - cases) : 100 + (&c - cases);
      Bytes old = PreSmartBlock(c.resets ? 41 - 4 : -1);  // without Ratio's bytes, Ratio is reset
      UpgradeOutcome outcome = Upgrade(&old);
      ASSERT_TRUE(outcome.built);
      size_t summaries = 0;
      for (const auto& box : Boxes()) {
        if (box.caption == "Upgraded properties - Quillet") ++summaries;
        if (box.caption == "Kestrune INI error - Quillet") {
          EXPECT_TRUE(c.iniError);
          EXPECT_EQ(box.text, "Couldn't understand \"SmartPropertiesUpgradeBox\" setting of \"" +
                                  std::string(c.setting) +
                                  "\". Valid values are \"always\", \"always, once\", \"for reset only\", \"for reset "
                                  "only, once\", and \"never\".");
        }
      }
      EXPECT_EQ(summaries, c.boxes[object]) << object;
    }
  }
}

TEST_F(PropertyUpgradeTest, AlwaysWithNothingResetSaysAllWereUpgraded) {
  Setting("always");
  Bytes old = PreSmartBlock();
  ASSERT_TRUE(Upgrade(&old).built);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            "Successfully upgraded all 5 of Quillet object properties from ext version 1 to version 2.");
}

TEST_F(PropertyUpgradeTest, OneResetPropertyIsSingular) {
  Setting("always");
  Bytes old = PreSmartBlock(41 - 4);
  ASSERT_TRUE(Upgrade(&old).built);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            "Successfully copied 4 of Quillet object properties from ext version 1 to 2.\n\nAlso set 1 property to "
            "their default settings, namely:\n\u2022 Ratio");
}

// Count's value and its checkbox both come from the descriptor: one property reset, listed once.
TEST_F(PropertyUpgradeTest, APropertyWhoseValueAndCheckboxAreResetCountsOnce) {
  Setting("always");
  Writer w;
  w.host(1, 0).u32(25).u8(0x00);  // pre-smart data with checkbox bits but no values
  Bytes old = w.Done();
  ASSERT_TRUE(Upgrade(&old).built);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            "Successfully copied 0 of Quillet object properties from ext version 1 to 2.\n\nAlso set 5 properties to "
            "their default settings, namely:\n\u2022 Name\n\u2022 Count\n\u2022 Pick\n\u2022 Ratio\n\u2022 On");
}

// ---------------------------------------------------------------------------------------------
// Faults built soundly
// ---------------------------------------------------------------------------------------------

// A default the descriptor reader cannot use is answered for that property only; the block
// still holds one record per property, and the size told to the host is the built size.
TEST_F(PropertyUpgradeTest, BadDefaultsKeepOneRecordEachAndTheSizeAgrees) {
  const std::string longText(4096, 'x');
  struct Case {
    std::string entry;
    std::string neutral;  // the value the faulty property then holds
  };
  const Case cases[] = {
      {R"({"Title":"N","Type":"Editbox Number"})", IntValue(0)},
      {R"({"Title":"N","Type":"Editbox Number","DefaultState":2147483648})", IntValue(0)},
      {R"({"Title":"T","Type":"Editbox String","DefaultState":")" + longText + "\"}", ""},
      {R"({"Title":"S","Type":"Size","DefaultState":[1]})", std::string(8, '\0')},
      {R"({"Title":"C","Type":"Combo Box","Items":"a","DefaultState":"a"})", "L"},
      {R"({"Title":"I","Type":"Image List","DefaultState":1})", std::string(2, '\0')},
      {R"({"Title":"F","Type":"Font"})", ""},
      {R"({"Title":"R","Type":"Editbox Float","DefaultState":"x"})", IntValue(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.substr(0, 80));
    Use(R"({"Properties":[)" + c.entry + R"(,{"Title":"After","Type":"Editbox String","DefaultState":"kept"}]})");
    const uint16_t size = GetEDITDATASizeFromJSON(QuilletTest::Published());
    Bytes host(size, 0);
    WriteU32(&host[0], size);
    Recorder::Instance().Reset();
    EXPECT_EQ(
        CreateObjectData(QuilletTest::Published(), &fake.mV, HostBlock::OfEditData(host.data()), GetUserConverter()),
        0);
    for (const auto& box : Boxes()) EXPECT_NE(box.caption, "EDITDATA size mismatch - Quillet");
    EXPECT_FALSE(Boxes().empty());  // the faulty default was reported
    const std::vector<Record> r = Records(host);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].value, c.neutral);
    EXPECT_EQ(r[1].value, "kept");  // the descriptor reader stayed for later properties
  }
}

TEST_F(PropertyUpgradeTest, DefaultEdgeValues) {
  Use(R"({"Properties":[{"Title":"N","Type":"Editbox Number","DefaultState":-2147483648},
    {"Title":"S","Type":"Size","DefaultState":[640,480.9]},{"Title":"I","Type":"Image List","NumImages":3},
    {"Title":"U","Type":"Editbox String","Case":"Upper","DefaultState":"abc"}]})");
  UpgradeOutcome outcome = Upgrade(nullptr);
  ASSERT_TRUE(outcome.built);
  const std::vector<Record> r = Records(outcome.block);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].value, IntValue(INT32_MIN));
  EXPECT_EQ(r[1].value, IntValue(640) + IntValue(480));
  EXPECT_EQ(r[2].value, std::string("\x03\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(r[3].value, "ABC");
}

TEST_F(PropertyUpgradeTest, NewObjectSizeLimit) {
  // 17 text properties titled "a".."q": 48 + 3 checkbox bytes + 17 * (9 + 1) = 221 bytes before
  // the texts, which are split since one default text holds at most 4095 bytes.
  for (size_t total : {size_t{65534}, size_t{65535}}) {
    SCOPED_TRACE(total);
    size_t left = total - 221;
    std::string entries;
    for (char title = 'a'; title <= 'q'; ++title) {
      const size_t take = std::min<size_t>(left, 4000);
      entries += std::string(title == 'a' ? "" : ",") + R"({"Title":")" + title +
                 R"(","Type":"Editbox String","DefaultState":")" + std::string(take, 'x') + "\"}";
      left -= take;
    }
    ASSERT_EQ(left, 0u);
    Use(R"({"Properties":[)" + entries + "]}");
    UpgradeOutcome outcome = Upgrade(nullptr);
    EXPECT_EQ(outcome.built, total < 65535);
    if (outcome.built) {
      EXPECT_EQ(outcome.block.size(), total);
    }
    if (!outcome.built) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].caption, "Properties too big - Quillet");
      EXPECT_EQ(Boxes()[0].text,
                "New EDITDATA was too big to store all the initial properties; needed 65535 bytes, but 65535 is the "
                "maximum possible.");
    }
  }
}

// A reader that hands out a value too large for a record.
class OversizedReader final : public PropertyReader {
 public:
  void Initialize(ConverterContext*, ReaderResult& result) override { result.SetConverted(nullptr, 0, nullptr, -1); }
  void ReadProperty(size_t, ReaderResult& result) override { result.SetConverted(big.data(), big.size(), nullptr, -1); }
  void ReadCheckbox(size_t, ReaderResult& result) override { result.status = ReaderStatus::Delegate; }
  std::vector<uint8_t> big = std::vector<uint8_t>(65535, 'x');
};

TEST_F(PropertyUpgradeTest, ValueTooLargeForARecordIsRefusedWithABox) {
  OversizedReader reader;
  UpgradeInputs inputs = UpgradeInputsFor(QuilletTest::Published(), &fake.mV, nullptr);
  inputs.userConverter = &reader;
  Recorder::Instance().Reset();
  UpgradeOutcome outcome = UpgradeEditData(inputs);
  ASSERT_TRUE(outcome.built);
  const std::vector<Record> r = Records(outcome.block);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].value, "none");
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes()[0].text,
            "UserConverter converter supplied 65535 bytes for property 0 (Name); a value holds at most 65534 bytes. "
            "Delegating.");
}

TEST_F(PropertyUpgradeTest, LongTitlesAreCutOnACharacterBoundary) {
  std::string title(253, 'a');
  title += "\xC3\xA9";  // a two-byte character across byte 254
  title += "tail";
  Use(R"({"Properties":[{"Title":")" + title + R"(","Type":"Editbox Number","DefaultState":1}]})");
  UpgradeOutcome outcome = Upgrade(nullptr);
  ASSERT_TRUE(outcome.built);
  const std::vector<Record> r = Records(outcome.block);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].name, std::string(253, 'a'));
  EXPECT_EQ(r[0].value, IntValue(1));
  // And the cut title finds its record again.
  Bytes old = outcome.block;
  WriteU32(&old[8], 0x101);
  WriteU32(&old[24], 0);
  WriteU32(&old[old.size() - 4], 77);
  UpgradeOutcome again = Upgrade(&old);
  ASSERT_TRUE(again.built);
  EXPECT_EQ(Records(again.block)[0].value, IntValue(77));
}

// Damaged version-2 blocks: a box, the descriptor defaults, and no read past the block.
TEST_F(PropertyUpgradeTest, DamagedSmartBlocksFallBackToDefaults) {
  struct Case {
    const char* what;
    size_t offset;   // where to patch
    uint32_t value;  // the 32-bit value written there (0xFFFFFFFF..: huge)
  };
  const Case cases[] = {
      {"private word beyond the block", 16, 5000},
      {"record size beyond the block", 49, 0x7FFFFFF0},
      {"record size zero", 49, 0},
      {"title longer than the record", 49 + 8, 0x000000FF},
      {"propCount beyond the records", 32, 40},
      // The hashes and counts at 28 and 32 must never pass for the object's pre-framework
      // text offsets: a small type-list hash with a matching count.
      {"type-list hash that looks like an offset", 28, 12},
  };
  Setting("for reset only");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use(kDescriptor);
    Bytes old = OtherVersionTwoBlock();
    if (c.offset == 49 + 8)
      old[c.offset] = static_cast<uint8_t>(c.value);
    else if (c.offset == 32)
      WriteU16(&old[c.offset], static_cast<uint16_t>(c.value));
    else
      WriteU32(&old[c.offset], c.value);
    if (c.offset == 28) WriteU16(&old[32], 40);  // the count reads as the text's end offset
    UpgradeOutcome outcome = Upgrade(&old);
    // The smart reader cannot walk the block and the object's reader finds no text offsets in
    // it: every property gets its default, and the summary names them.
    ASSERT_TRUE(outcome.built);
    const std::vector<Record> r = Records(outcome.block);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].value, "none");
    EXPECT_EQ(r[1].value, IntValue(7));
    EXPECT_EQ(r[3].value, "La");
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().caption, "Upgraded properties - Quillet");
    EXPECT_EQ(Boxes().back().text.rfind("Successfully copied 0 of Quillet object properties from ext version 1 to 2.", 0),
              0u)
        << Boxes().back().text;
    EXPECT_NE(Boxes().back().text.find("\u2022 Name\n"), std::string::npos);
  }
}

TEST_F(PropertyUpgradeTest, UpgradeThatWouldReachTheHostsLimitKeepsTheOldData) {
  // Pre-smart data for kDescriptor whose Name text nearly fills a block: the version-2 form
  // adds 48 + 1 + 5 x 9 bytes of headers and records plus the titles.
  struct Case {
    size_t textLength;
    bool built;
  };
  for (const Case c : {Case{65400, true}, Case{65480, false}}) {
    SCOPED_TRACE(c.textLength);
    Writer w;
    w.host(1, 0).u32(0).u8(0x06).str(std::string(c.textLength, 'x')).u8(0).u32(42).u32(2).f32(2.5f);
    Bytes old = w.Done();
    WriteU32(&old[20], static_cast<uint32_t>(old.size()));
    const Bytes before = old;
    UpgradeOutcome outcome = Upgrade(&old);
    EXPECT_EQ(outcome.built, c.built);
    if (c.built) {
      EXPECT_LT(outcome.block.size(), 65535u);
      continue;
    }
    EXPECT_EQ(old, before);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "EDITDATA too large! - Quillet");
  }
}

TEST_F(PropertyUpgradeTest, TruncatedOldBlocksNeverReadPastTheirEnd) {
  const Bytes blocks[] = {OtherVersionTwoBlock(), PreSmartBlock()};
  for (const Bytes& full : blocks) {
    for (size_t size = 20; size <= full.size(); ++size) {
      Bytes old(full.begin(), full.begin() + static_cast<long>(size));
      WriteU32(&old[0], static_cast<uint32_t>(size));
      UpgradeOutcome outcome = Upgrade(&old);
      if (outcome.built) Records(outcome.block);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The exports
// ---------------------------------------------------------------------------------------------

TEST_F(PropertyUpgradeTest, UpdateEditStructureHandsOverGlobalMemory) {
  Bytes old = PreSmartBlock();
  void* handle = UpdateEditStructure(&fake.mV, old.data());
  ASSERT_NE(handle, nullptr);
#if defined(_WIN32)
  // Fixed memory: the answer is the block's address, and it is its own handle.
  EXPECT_EQ(GlobalHandle(handle), static_cast<HGLOBAL>(handle));
  EXPECT_EQ(GlobalFlags(static_cast<HGLOBAL>(handle)) & GMEM_LOCKCOUNT, 0u);
#endif
  // The host reads the answer as the block itself, without locking it.
  const auto* bytes = static_cast<const uint8_t*>(handle);
  const Bytes block(bytes, bytes + ReadU32(bytes));
  Platform::GlobalMemoryFree(handle);
  EXPECT_EQ(Records(block)[0].value, "Bob");
  Bytes current = block;
  EXPECT_EQ(UpdateEditStructure(&fake.mV, current.data()), nullptr);
}

TEST_F(PropertyUpgradeTest, LoadObjectClearsTheVisibilitySlotOfVersionTwoBlocksOnly) {
  struct Case {
    const char* tag;
    uint32_t size;
    bool cleared;
  };
  const Case cases[] = {{"2TSK", 48, true}, {"1TSK", 48, false}, {"2TSK", 44, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.size));
    Bytes block(48, 0);
    WriteU32(&block[0], c.size);
    std::memcpy(&block[20], c.tag, 4);
    WriteU32(&block[40], 0xDEADBEEF);
    LoadObject(nullptr, u"x.mfa", reinterpret_cast<EDITDATA*>(block.data()), 0);
    EXPECT_EQ(ReadU32(&block[40]), c.cleared ? 0u : 0xDEADBEEFu);
  }
}

}  // namespace
