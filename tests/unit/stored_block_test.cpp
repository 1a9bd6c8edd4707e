// Tests of the stored edit-time block: the shipped descriptor's block byte for byte, the size
// computation against the block the defaults build, the value encodings, the type predicates
// and hashes, the look-ups by position, JSON index (property sets) and title, their reports,
// hostile blocks, the block writer, and CreateObjectData with its resize path.
//
// Blocks under test live in heap vectors of exactly their size, so a read past the end trips
// AddressSanitizer.
#include "core/json_reader.h"
#include "services/process_facts.h"
#include "host/host_interface.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
#include "properties/block/stored_block_model.h"
#include "support/test_support.h"
#include "support/fresh_process_test.h"
#include "support/json_tree.h"
#include "support/stored_block_edits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Kestrune;
using namespace Kestrune::Properties;
using QuilletTest::Recorder;

namespace {

using Bytes = std::vector<uint8_t>;

using QuilletTest::JsonTree;
using QuilletTest::ParseJsonTree;

// A descriptor {"Properties": [entries]}.
JsonTree Descriptor(const std::string& entries) {
  // Wraps comma-separated entry objects in a top-level "Properties" array. An empty string gives
  // an empty array.
  return ParseJsonTree("{\"Properties\": [" + entries + "]}");
}

// Copies the string's bytes unchanged, without a terminator, so a value's size equals the text's
// length.
Bytes Utf8Bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// The value of a RuntimePropSet.
Bytes SetValue(uint16_t entryCount, uint16_t last, uint16_t first, uint16_t nameJson, uint16_t selected,
               const std::string& name) {
  // The value starts with 'S' and five 16-bit words at offsets 1, 3, 5, 7 and 9, followed by the
  // name with no length and no terminator. With "Set", this makes 11 + 3 = 14 bytes.
  Bytes v(11);
  v[0] = 'S';
  WriteU16(&v[1], entryCount);
  WriteU16(&v[3], last);
  WriteU16(&v[5], first);
  WriteU16(&v[7], nameJson);
  WriteU16(&v[9], selected);
  v.insert(v.end(), name.begin(), name.end());
  return v;
}

Bytes Build(const std::vector<StoredRecord>& records) {
  // The builder's last argument becomes the identifier word at byte 12, as the writer test reads
  // back. The check is EXPECT, not ASSERT, so a failed build still hands back its bytes and the
  // caller's own checks report the damage.
  BuiltBlock built = QuilletTest::BlockOfRecords(records, 1, 2, 0x11223344);
  EXPECT_EQ(built.status, BuildStatus::Ok);
  return built.bytes;
}

// Three plain records: json 0 "Alpha" text "a", json 1 "Beta" number 7, json 2 "Gamma" text "ccc".
Bytes ThreeRecords() {
  // The block is 48 header bytes, then 1 checkbox byte, then records of 9 + 5 + 1 = 15 ("Alpha"),
  // 9 + 4 + 4 = 17 ("Beta") and 9 + 5 + 3 = 17 ("Gamma") bytes, so 98 bytes in all. Only Beta's
  // checkbox bit (bit 1) is set.
  return Build({{TypeEditboxString, 0, "Alpha", Utf8Bytes("a"), false},
                {TypeEditboxNumber, 1, "Beta", EncodeInt32Value(7), true},
                {TypeEditboxString, 2, "Gamma", Utf8Bytes("ccc"), false}});
}

// The record index answers every JSON index as the editing walk does.
void ExpectIndexAnswersAsTheWalk(const StoredBlockView& view, size_t indices) {
  // The index is built once and then asked for every JSON index from 0 to indices - 1, including
  // ones no record carries. Positions and offsets are compared as well as found/not found, so an
  // index that finds a different record with the same JSON index still fails.
  const RecordIndex index(view);
  for (size_t n = 0; n < indices; ++n) {
    SCOPED_TRACE(testing::Message() << "indexed json " << n);
    const RecordSearch walked = FindRecordByJsonIndex(view, n, WalkForm::Editing);
    const RecordSearch found = index.Find(n);
    EXPECT_EQ(found.found, walked.found);
    EXPECT_EQ(found.position, walked.position);
    EXPECT_EQ(found.record.offset, walked.record.offset);
    EXPECT_EQ(found.hasNameList, walked.hasNameList);
    EXPECT_EQ(found.nameList.offset, walked.nameList.offset);
  }
}

// Each test starts in a fresh process state. The message boxes the code raises are recorded rather
// than shown, and Boxes() exposes their captions and texts.
class StoredBlockTest : public QuilletTest::FreshProcessTest {
 protected:
  static std::vector<QuilletTest::RecordedBox>& Boxes() { return Recorder::Instance().boxes; }
};

// ---------------------------------------------------------------------------------------------
// The shipped descriptor and the worked example
// ---------------------------------------------------------------------------------------------

TEST_F(StoredBlockTest, ShippedDescriptorBuildsTheEightySixByteBlock) {
  // The shipped descriptor comes from the library's own resources. `data` points into that
  // resource and is only read.
  const void* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(Platform::FindLibraryResource(u"TAVI", 102, data, size), Platform::ResourceStatus::Found);
  JsonTree root = ParseJsonTree(std::string(static_cast<const char*>(data), size));
  ASSERT_TRUE(root);
  // Only the "UK English" language's Properties are used. It holds two entries: the XML text and
  // the "Keep whitespace" checkbox.
  const Json::Value& properties = (*root)["UK English"]["Properties"];
  ASSERT_EQ(properties.length(), 2u);

  // The first record is 13 = 9 + 3 ("XML") + 1 (value " ") bytes, and the second is 24 = 9 + 15
  // ("Keep whitespace") bytes with no value. So 48 + 1 + 13 + 24 = 86.
  const Bytes expected = {86,   0,    0,    0,    86,   0,    0,    0,    0x02, 0x01, 0,   0,   0x44,
                          0x33, 0x22, 0x11, 20,   0,    0,    0,           // host header
                          '2',  'T',  'S',  'K',                           // versionTag
                          0xF4, 0x59, 0xBE, 0xAB, 0xDD, 0x8A, 0x52, 0x3B,  // the two descriptor hashes
                          2,    0,    0,    0,    86,   0,    0,    0,    0,    0,    0,   0,   0,
                          0,    0,    0,  // propCount, zero, sizeBytes, slot, reserved
                          0x00,           // checkbox bits: "Keep whitespace" unchecked
                          13,   0,    0,    0,    22,   0,    0,    0,    3,    'X',  'M', 'L', 0x20,
                          24,   0,    0,    0,    10,   0,    1,    0,    15,   'K',  'e', 'e', 'p',
                          ' ',  'w',  'h',  'i',  't',  'e',  's',  'p',  'a',  'c',  'e'};
  // Checks the table itself, so a dropped or extra byte in the literal fails here rather than
  // looking like a builder fault.
  ASSERT_EQ(expected.size(), 86u);
  // The identifier 0x11223344 passed here is what fills bytes 12..15 of the table.
  BuiltBlock built = BuildDefaultBlock(QuilletTest::ContextOver(properties), 0x11223344);
  ASSERT_EQ(built.status, BuildStatus::Ok);
  EXPECT_EQ(built.bytes, expected);
  // The size computation and the built block must agree, or the host would be handed a block of
  // the wrong size.
  EXPECT_EQ(GetEDITDATASizeFromJSON(QuilletTest::ContextOver(properties)), 86);

  // CreateObjectData over a host block of the right size keeps the host's identifier word.
  Bytes host(86, 0xEE);
  WriteU32(&host[0], 86);
  WriteU32(&host[12], 0x11223344);
  EXPECT_EQ(CreateObjectData(QuilletTest::ContextOver(properties), nullptr, HostBlock::OfEditData(host.data())), 0);
  // The whole host block must equal the table, including the identifier word that was written into
  // it beforehand.
  EXPECT_EQ(host, expected);
  EXPECT_TRUE(Boxes().empty());
}

// ---------------------------------------------------------------------------------------------
// Size computation, checked against the block the defaults build
// ---------------------------------------------------------------------------------------------

struct SizeCase {
  const char* what;
  std::string entries;
  unsigned expectedSize;
  // The caption is compared only when set. Otherwise the case demands that no box appeared at all.
  const char* expectedBox;  // caption of the one box expected, or null for none
};

// An empty descriptor costs 48 bytes, plus one checkbox byte per started group of eight
// properties, plus at least 9 per record. Static types such as Text and Folder store neither name
// nor value. Image List values run 8, 6 and 2 bytes for counts 3, 2.9 and -4. Titles stop at 254
// bytes. Texts that only begin like a type are sized by that prefix: "Bb" costs 9 + 2 and "C"
// costs 9 + 1.
TEST_F(StoredBlockTest, SizeComputationMatchesTheDefaultBlock) {
  const std::string title300(300, 't');
  std::string nine;
  for (int i = 0; i < 9; ++i)
    nine += std::string(i ? "," : "") + R"({"Title":"C)" + std::to_string(i) + R"(","Type":"Checkbox"})";
  const SizeCase cases[] = {
      {"no properties", "", 48, nullptr},
      {"Text costs 9", R"({"Title":"Shown","Type":"Text","DefaultState":"hello"})", 48 + 1 + 9, nullptr},
      {"Folder and FolderEnd cost 9", R"({"Title":"F","Type":"Folder"},{"Type":"FolderEnd"})", 48 + 1 + 18, nullptr},
      {"Checkbox Enabled costs 16", R"({"Title":"Enabled","Type":"Checkbox","DefaultState":true})", 48 + 1 + 16,
       nullptr},
      {"combo without default", R"({"Title":"Q","Type":"Combo Box","Items":["a"]})", 48 + 1 + 9 + 1 + 1, nullptr},
      {"combo with default", R"({"Title":"Q","Type":"combo box icons","DefaultState":"Medium"})", 48 + 1 + 9 + 1 + 7,
       nullptr},
      {"Image List NumImages 3", R"({"Title":"Img","Type":"Image List","NumImages":3})", 48 + 1 + 9 + 3 + 8, nullptr},
      {"Image List NumImages 2.9 truncated", R"({"Title":"Img","Type":"Image List","NumImages":2.9})",
       48 + 1 + 9 + 3 + 6, nullptr},
      {"Image List NumImages negative", R"({"Title":"Img","Type":"Image List","NumImages":-4})", 48 + 1 + 9 + 3 + 2,
       nullptr},
      {"title of 300 bytes counts 254",
       R"({"Title":")" + title300 + R"(","Type":"Editbox String","DefaultState":"ab"})", 48 + 1 + 9 + 254 + 2, nullptr},
      {"string prefix type and non-string default",
       R"({"Title":"S","Type":"EDITBOX STRING MULTILINE","DefaultState":5})", 48 + 1 + 9 + 1, nullptr},
      {"numbers, reals and size", R"({"Title":"N","Type":"Editbox Number","DefaultState":5},
          {"Title":"F","Type":"Edit spin float","DefaultState":1.5},{"Title":"Z","Type":"Size","DefaultState":[640,480]})",
       48 + 1 + 3 * 10 + 4 + 4 + 8, nullptr},
      {"nine properties need two checkbox bytes", nine, 48 + 2 + 9 * (9 + 2), nullptr},
      {"Font has no known size", R"({"Title":"Face","Type":"Font"})", 48 + 1 + 9 + 4,
       "GetEDITDATASizeFromJSON failed - Quillet"},
      {"string element", R"("oops")", 48 + 1 + 9, "GetEDITDATASizeFromJSON failed - Quillet"},
      // Texts that name no type but begin like one are sized by their prefix (no box), and stored
      // with type id 0 and no value.
      {"prefix-only type texts", R"({"Title":"A","Type":"FolderX"},{"Title":"Bb","Type":"Editbox StringX","DefaultState":"abc"},
          {"Title":"C","Type":"Combo BoxY","DefaultState":"de"})",
       48 + 1 + 9 + 11 + 10, nullptr},
  };
  // Each case is checked three ways: the computed size, the boxes raised, and the block the
  // defaults build (its length, propCount and sizeBytes). This keeps computation and writer from
  // drifting apart.
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Boxes accumulate across cases, so the recorder is cleared before each one.
    Recorder::Instance().Reset();
    JsonTree root = Descriptor(c.entries);
    ASSERT_TRUE(root);
    const Json::Value& properties = (*root)["Properties"];
    EXPECT_EQ(GetEDITDATASizeFromJSON(QuilletTest::ContextOver(properties)), c.expectedSize);
    if (c.expectedBox) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].caption, c.expectedBox);
    } else {
      EXPECT_TRUE(Boxes().empty());
    }
    // The default block is built even for cases whose size computation raised a box, such as Font,
    // and its build must still succeed at the same size.
    BuiltBlock built = BuildDefaultBlock(QuilletTest::ContextOver(properties), 0);
    ASSERT_EQ(built.status, BuildStatus::Ok);
    EXPECT_EQ(built.bytes.size(), c.expectedSize);
    StoredBlockView view(built.bytes.data(), built.bytes.size());
    EXPECT_EQ(view.propCount(), properties.length());
    EXPECT_EQ(view.sizeBytes(), c.expectedSize);
  }
}

// The unknown-type message quotes the type text and names the language, which is "<default>" here.
TEST_F(StoredBlockTest, SizeMessagesNameTheTypeAndTheLimit) {
  JsonTree font = Descriptor(R"({"Title":"Face","Type":"Font"})");
  GetEDITDATASizeFromJSON(QuilletTest::ContextOver((*font)["Properties"]));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            "Calculation of edittime property size can't understand property type \"Font\". (<default>)");

  Recorder::Instance().Reset();
  // 18 texts of 4000 bytes (one default text holds at most 4095) titled "a".."r".
  std::string entries;
  // Eighteen properties need 3 checkbox bytes. The total is 48 + 3 + 18 × (9 + 1) + 18 × 4000 =
  // 72231, which is returned wrapped to 16 bits as 72231 − 65536 = 6695, along with the too-large
  // box.
  for (char title = 'a'; title <= 'r'; ++title)
    entries += std::string(title == 'a' ? "" : ",") + R"({"Title":")" + title +
               R"(","Type":"Editbox String","DefaultState":")" + std::string(4000, 'x') + "\"}";
  JsonTree large = Descriptor(entries);
  EXPECT_EQ(GetEDITDATASizeFromJSON(QuilletTest::ContextOver((*large)["Properties"])), (48 + 3 + 18 * 10 + 18 * 4000) % 65536);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "EDITDATA too large! - Quillet");
  EXPECT_EQ(
      Boxes()[0].text,
      "The JSON extension properties use more than 65535 bytes to store, and are too large for Fusion. (<default>)");
}

// ---------------------------------------------------------------------------------------------
// Default values, predicates and hashes
// ---------------------------------------------------------------------------------------------

TEST_F(StoredBlockTest, DefaultRecordsEncodeEachTypeAsStored) {
  // Positions 0..8 cover one default of each storage kind. Nine properties need two checkbox
  // bytes, so records begin at 50.
  const std::string title300(300, 'T');
  JsonTree root = Descriptor(R"(
    {"Title":"Heading","Type":"Text","DefaultState":"shown only"},
    {"Title":"Count","Type":"Editbox Number","DefaultState":-2},
    {"Title":"Scale","Type":"Editbox Float","DefaultState":0.5},
    {"Title":"Area","Type":"Size","DefaultState":[640,480]},
    {"Title":"Quality","Type":"Combo Box","Items":["Low","High"]},
    {"Title":"Frames","Type":"Image List","NumImages":3},
    {"Title":"Path","Type":"Editbox File","DefaultState":"C:\\x","CheckboxDefaultState":true},
    {"Title":")" + title300 +
                             R"(","Type":"Editbox String"},
    {"Title":"Enabled","Type":"Checkbox","DefaultState":true})");
  ASSERT_TRUE(root);
  BuiltBlock built = BuildDefaultBlock(QuilletTest::ContextOver((*root)["Properties"]), 0);
  ASSERT_EQ(built.status, BuildStatus::Ok);
  StoredBlockView view(built.bytes.data(), built.bytes.size());
  ASSERT_EQ(view.propCount(), 9);
  EXPECT_EQ(view.firstRecordOffset(), 48u + 2u);

  struct Expected {
    uint16_t typeId;
    std::string name;
    Bytes value;
    bool checked;
  };
  // These are the encodings traced: -2 is stored as FE FF FF FF; 0.5 as 00 00 00 3F; 640 × 480 as
  // 0x280 and 0x1E0; the combo's value is the single byte 'L'. The 300-byte title is stored cut to
  // 254 bytes, and Text keeps no name.
  const Expected expected[] = {
      {TypeText, "", {}, false},
      {TypeEditboxNumber, "Count", {0xFE, 0xFF, 0xFF, 0xFF}, false},
      {TypeEditboxFloat, "Scale", {0x00, 0x00, 0x00, 0x3F}, false},
      {TypeSize, "Area", {0x80, 0x02, 0, 0, 0xE0, 0x01, 0, 0}, false},
      {TypeComboBox, "Quality", {'L'}, false},
      {TypeImageList, "Frames", {3, 0, 0, 0, 0, 0, 0, 0}, false},
      {TypeEditboxFile, "Path", Utf8Bytes("C:\\x"), true},
      {TypeEditboxString, std::string(254, 'T'), {}, false},
      {TypeCheckbox, "Enabled", {}, true},  // position 8: bit 0 of the second checkbox byte
  };
  for (size_t p = 0; p < 9; ++p) {
    SCOPED_TRACE(p);
    RecordSearch search = FindRecordByPosition(view, p);
    ASSERT_TRUE(search.found);
    const RecordView& r = search.record;
    EXPECT_EQ(r.typeId, expected[p].typeId);
    EXPECT_EQ(r.jsonIndex, p);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.name), r.nameLength), expected[p].name);
    EXPECT_EQ(Bytes(r.value, r.value + r.valueSize), expected[p].value);
    EXPECT_EQ(view.CheckboxAt(p), expected[p].checked);
  }
  // Position p lives in byte 48 + p / 8 at bit p % 8. Position 6 gives 0x40 in byte 48, and
  // position 8 gives 0x01 in byte 49.
  EXPECT_EQ(built.bytes[48], 0x40);  // position 6 ("Path")
  EXPECT_EQ(built.bytes[49], 0x01);  // position 8 ("Enabled")
}

// The predicates' answers are part of stored sizes and hashes: each text keeps the answers the
// prefix rules always gave, and its classification (type id and storage kind) agrees with them.
TEST(PropertyTypes, PredicatesFollowNamesAndPrefixesWithoutCase) {
  using K = StorageKind;
  struct Case {
    const char* type;
    bool isStatic, staticOrCheckbox, string, stringOrCombo;
    int id;           // by exact name
    uint16_t typeId;  // what records store
    StorageKind kind;
  };
  const Case cases[] = {
      {"Text", true, true, false, false, 1, 1, K::Static},
      {"FOLDEREND", true, true, false, false, 3, 3, K::Static},
      {"Folder of mine", true, true, false, false, -1, 0, K::Static},
      {"Folde", false, false, false, false, -1, 0, K::Reserved},
      {"edit button", true, true, false, false, 4, 4, K::Static},
      {"Group", true, true, false, false, 14, 14, K::Static},
      {"Checkbox", false, true, false, false, 10, 10, K::Checkbox},
      {"Checkboxes", false, false, false, false, -1, 0, K::Reserved},
      {"Editbox String", false, false, true, true, 5, 5, K::Text},
      {"editbox string multiline", false, false, true, true, 22, 22, K::Text},
      {"Editbox StringX", false, false, true, true, -1, 0, K::Text},
      {"URL button", false, false, true, true, 25, 25, K::Text},
      {"Combo Box Icons", false, false, false, true, 24, 24, K::List},
      {"combo boxes", false, false, false, true, -1, 0, K::List},
      {"Edit spin float", false, false, false, false, 27, 27, K::Real},
      {"Color", false, false, false, false, 9, 9, K::Number},
      {"Size", false, false, false, false, 8, 8, K::Size},
      {"Image List", false, false, false, false, 23, 23, K::Images},
      {"Font", false, false, false, false, 17, 17, K::Font},
      {"Custom", false, false, false, false, 18, 18, K::Custom},
      {"CustomThing", false, false, false, false, -1, 18, K::Custom},
      {"!List button", false, false, false, false, 15, 15, K::Reserved},
      {"!Start item", false, false, false, false, -1, 0, K::Reserved},
      {"", false, false, false, false, -1, 0, K::Reserved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(IsStaticType(c.type), c.isStatic);
    EXPECT_EQ(IsStaticOrCheckboxType(c.type), c.staticOrCheckbox);
    EXPECT_EQ(IsStringType(c.type, false), c.string);
    EXPECT_EQ(IsStringType(c.type, true), c.stringOrCombo);
    EXPECT_EQ(FindPropertyTypeId(c.type), c.id);
    const TypeFacts facts = ClassifyTypeText(c.type);
    EXPECT_EQ(facts.typeId, c.typeId);
    EXPECT_EQ(facts.kind, c.kind);
  }
}

// A row's name classifies to that row with the row's kind, so for every type named exactly the
// per-index facts and the row agree; and a row's fixed width is its neutral value's size.
TEST(PropertyTypes, EveryRowNameClassifiesToItsOwnRow) {
  // Row 0 is skipped; every named row from 1 up must classify back to its own id and kind. A
  // valueWidth of 0 marks a row without a fixed width, so only fixed-width rows are compared with
  // their neutral size.
  for (uint16_t id = 1; id < PropertyTypeCount; ++id) {
    const PropertyTypeInfo& row = kPropertyTypes[id];
    SCOPED_TRACE(row.name);
    const TypeFacts facts = ClassifyTypeText(row.name);
    EXPECT_EQ(facts.typeId, id);
    EXPECT_EQ(facts.kind, row.kind);
    if (row.valueWidth != 0) {
      EXPECT_EQ(row.neutralSize, row.valueWidth);
    }
    // List kind and IsListTypeId must agree in both directions.
    EXPECT_EQ(row.kind == StorageKind::List, IsListTypeId(id));
  }
}

TEST(PropertyTypes, HashesSkipStaticEntriesAndIgnoreTitleCase) {
  // Hashes only the Properties array of the wrapped entries. The tree is freed on return, but the
  // hashes are plain values.
  auto hashes = [](const std::string& entries) {
    JsonTree root = Descriptor(entries);
    return ComputePropertyHashes((*root)["Properties"]);
  };
  // Over "bb|0 | c|0 | d|0 | e|18 | " and "0|0|0|18|": a static prefix is skipped, other texts
  // count by their exact name only ("CustomThing" is 0, "Custom" 18).
  const PropertyHashes prefixes =
      hashes(R"({"Title":"A","Type":"FolderX"},{"Title":"Bb","Type":"Editbox StringX"},{"Title":"C","Type":"Combo BoxY"},
                {"Title":"D","Type":"CustomThing"},{"Title":"E","Type":"Custom"})");
  // These fixed constants pin the exact text fed to the hash, so any change to what is skipped or
  // how a type is counted shows up here.
  EXPECT_EQ(prefixes.propertyListHash, 0xBB6182DCu);
  EXPECT_EQ(prefixes.typeListHash, 0x0A425364u);
  // A tree without a "Properties" member is hashed too, and both hashes must come out as the same
  // constant.
  JsonTree none = ParseJsonTree("{}");
  PropertyHashes empty = ComputePropertyHashes((*none)["Properties"]);
  EXPECT_EQ(empty.propertyListHash, 0x811C9DC5u);
  EXPECT_EQ(empty.typeListHash, 0x811C9DC5u);

  PropertyHashes xml = hashes(R"({"Title":"XML","Type":"Editbox String Multiline"})");
  EXPECT_EQ(xml.propertyListHash, 0x1FE5730Au);  // over "xml|22 | "
  EXPECT_EQ(xml.typeListHash, 0x73ECE99Bu);      // over "22|"
  // The static Text and Group entries are skipped, and the title "xml" is hashed the same as
  // "XML", so both hashes equal those of the lone XML entry.
  PropertyHashes withStatic =
      hashes(R"({"Title":"Heading","Type":"Text"},{"Title":"xml","Type":"Editbox String Multiline"},
                                        {"Title":"Box","Type":"Group"})");
  EXPECT_EQ(withStatic.propertyListHash, xml.propertyListHash);
  EXPECT_EQ(withStatic.typeListHash, xml.typeListHash);
  // A new title changes only the property-list hash, because the type-list hash covers type ids
  // alone.
  PropertyHashes renamed = hashes(R"({"Title":"XMLs","Type":"Editbox String Multiline"})");
  EXPECT_NE(renamed.propertyListHash, xml.propertyListHash);
  EXPECT_EQ(renamed.typeListHash, xml.typeListHash);
}

// ---------------------------------------------------------------------------------------------
// Look-ups
// ---------------------------------------------------------------------------------------------

TEST_F(StoredBlockTest, NameLookupIsCaseSensitiveAndExactInLength) {
  const Bytes block = ThreeRecords();
  StoredBlockView view(block.data(), block.size());
  // A hit reports both the record's JSON index and its position, which agree here because
  // ThreeRecords stores JSON indices in order.
  EXPECT_TRUE(FindJsonIndexByName(view, "Gamma", 5).found);
  EXPECT_EQ(FindJsonIndexByName(view, "Gamma", 5).jsonIndex, 2);
  EXPECT_EQ(FindJsonIndexByName(view, "Beta", 4).position, 1u);
  // Names must match byte for byte and in length: a different case, a prefix or a longer name all
  // miss.
  EXPECT_FALSE(FindJsonIndexByName(view, "gamma", 5).found);
  EXPECT_FALSE(FindJsonIndexByName(view, "Gam", 3).found);
  EXPECT_FALSE(FindJsonIndexByName(view, "Gammas", 6).found);

  // The block built from a descriptor keeps the title's case ("XML"), so a lower-case search
  // misses here as well.
  JsonTree root = Descriptor(R"({"Title":"XML","Type":"Editbox String Multiline","DefaultState":" "})");
  BuiltBlock xml = BuildDefaultBlock(QuilletTest::ContextOver((*root)["Properties"]), 0);
  StoredBlockView xmlView(xml.bytes.data(), xml.bytes.size());
  EXPECT_FALSE(FindJsonIndexByName(xmlView, "xml", 3).found);
  EXPECT_TRUE(FindJsonIndexByName(xmlView, "XML", 3).found);
  EXPECT_TRUE(Boxes().empty());

  // The reporting form names the caller and the title.
  EXPECT_FALSE(FindJsonIndexByName(u"SomeCaller", xmlView, "xml", 3).found);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Fatal error - Quillet");
  EXPECT_EQ(Boxes()[0].text, "SomeCaller() error; property name \"xml\" does not exist.\n");
}

// A property set "Entries" (json 1) of three copies of json 2 ("Name") and 3 ("Value"), between
// json 0 and json 4.
Bytes SetBlock(uint16_t selectedEntry, uint16_t entryCount = 3) {
  // Positions run: 0 Mode, 1 Entries, then the copies in pairs from position 2, then After. The
  // set value names JSON 2..3 as the copied span. With three copies, After sits at position 8.
  std::vector<StoredRecord> records = {
      {TypeEditboxNumber, 0, "Mode", EncodeInt32Value(1), false},
      {TypeComboBox, 1, "Entries", SetValue(entryCount, 3, 2, 2, selectedEntry, "Set"), false},
  };
  const char* names[] = {"A", "B", "C"};
  for (uint16_t copy = 0; copy < entryCount; ++copy) {
    // Copy names cycle through A, B, C, and each Value holds its copy number.
    records.push_back({TypeEditboxString, 2, "Name", Utf8Bytes(names[copy % 3]), false});
    records.push_back({TypeEditboxNumber, 3, "Value", EncodeInt32Value(copy), false});
  }
  records.push_back({TypeEditboxString, 4, "After", Utf8Bytes("z"), false});
  return Build(records);
}

// Copy k of JSON j lies at position 2 + 2k + (j − 2). With selected 2, JSON 2 is at 6 and JSON 3
// at 7; with selected 1, JSON 3 is at 5. JSON 4 comes after the set and is at 8 whatever is
// selected.
TEST_F(StoredBlockTest, JsonIndexWalkGoesToTheSelectedCopyOfASet) {
  struct Case {
    uint16_t selectedEntry;
    size_t jsonIndex;
    size_t expectedPosition;
    bool expectNameList;
  };
  const Case cases[] = {
      {2, 2, 6, true},  {2, 3, 7, true},  {0, 2, 2, true},  {1, 3, 5, true},
      {0, 4, 8, false}, {1, 4, 8, false}, {2, 4, 8, false},  // after the set: same record for any selection
      {2, 0, 0, false}, {2, 1, 1, false},
  };
  for (const Case& c : cases) {
    for (WalkForm form : {WalkForm::Editing, WalkForm::ReadOnly}) {
      SCOPED_TRACE(testing::Message() << "selected " << c.selectedEntry << " json " << c.jsonIndex << " form "
                                      << (form == WalkForm::Editing ? "editing" : "read-only"));
      const Bytes block = SetBlock(c.selectedEntry);
      StoredBlockView view(block.data(), block.size());
      RecordSearch search = FindRecordByJsonIndex(view, c.jsonIndex, form);
      ASSERT_TRUE(search.found);
      EXPECT_EQ(search.position, c.expectedPosition);
      EXPECT_EQ(search.record.jsonIndex, c.jsonIndex);
      EXPECT_EQ(search.hasNameList, c.expectNameList);
      if (c.expectNameList) {
        // For a record inside the set, the name list found is the Entries record, which carries
        // JSON 1.
        EXPECT_EQ(search.nameList.jsonIndex, 1);
      }
    }
    const Bytes block = SetBlock(c.selectedEntry);
    // Checks the record index against the editing walk for JSON 0..5 under each selection.
    ExpectIndexAnswersAsTheWalk(StoredBlockView(block.data(), block.size()), 6);
  }
  // A set without entries has no copies: the walk moves on past its name list.
  const Bytes empty = SetBlock(0, 0);
  StoredBlockView view(empty.data(), empty.size());
  EXPECT_EQ(FindRecordByJsonIndex(view, 4, WalkForm::Editing).position, 2u);
  EXPECT_EQ(FindRecordByJsonIndex(view, 4, WalkForm::ReadOnly).position, 2u);
  EXPECT_FALSE(FindRecordByJsonIndex(view, 2, WalkForm::Editing).found);
}

// The descriptor names four properties, but the block stores only JSON 0..2 with propCount 3. Beta
// is a Checkbox in the descriptor: read-only access finds no value to read and stays silent, while
// editing access finds the record.
TEST_F(StoredBlockTest, InternalDataAtAnswersAndReportsEachOutcome) {
  JsonTree root = Descriptor(R"({"Title":"Alpha","Type":"Editbox String"},{"Title":"Beta","Type":"Checkbox"},
                            {"Title":"Gamma","Type":"Editbox String"},{"Title":"Delta","Type":"Editbox String"})");
  const Json::Value& properties = (*root)["Properties"];
  JsonTree notArray = ParseJsonTree(R"({"Properties": {"Title":"Alpha"}})");
  // Json 3 has no record although three are stored.
  const Bytes block = ThreeRecords();
  StoredBlockView view(block.data(), block.size());

  struct Case {
    const char* what;
    const Json::Value* properties;
    size_t number;
    bool isJsonIndex;
    WalkForm form;
    LookupStatus status;
    const char* caption;  // null: nothing reported
    const char* text;
  };
  const Case cases[] = {
      {"found by json index", &properties, 2, true, WalkForm::ReadOnly, LookupStatus::Found, nullptr, nullptr},
      {"found by position", &properties, 1, false, WalkForm::Editing, LookupStatus::Found, nullptr, nullptr},
      {"checkbox read-only: silent", &properties, 1, true, WalkForm::ReadOnly, LookupStatus::NoValueToRead, nullptr,
       nullptr},
      {"checkbox editing: found", &properties, 1, true, WalkForm::Editing, LookupStatus::Found, nullptr, nullptr},
      {"json index beyond propCount", &properties, 5, true, WalkForm::Editing, LookupStatus::InvalidNumber,
       "Fatal error - Quillet", "Looking up invalid prop ID 5 (is JSON index = yes).\n"},
      {"position beyond propCount", &properties, 3, false, WalkForm::Editing, LookupStatus::InvalidNumber,
       "Fatal error - Quillet", "Looking up invalid prop ID 3 (is JSON index = no).\n"},
      {"properties not an array, editing", &(*notArray)["Properties"], 0, true, WalkForm::Editing,
       LookupStatus::PropertiesNotValid, "Premature function call - Quillet",
       "Internal_DataAt() called for prop ID 0 without Kestrune_Props for language <default> being valid."},
      {"properties not an array, read-only", &(*notArray)["Properties"], 0, true, WalkForm::ReadOnly,
       LookupStatus::PropertiesNotValid, "Premature function call - Quillet",
       "Internal_DataAt() const called for prop ID 0 without JSON properties being valid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder::Instance().Reset();
    RecordLookup lookup = Internal_DataAt(QuilletTest::ContextOver(*c.properties), view, c.number, c.isJsonIndex, c.form);
    EXPECT_EQ(lookup.status, c.status);
    if (c.status == LookupStatus::Found) {
      // A found record must answer to the number asked for: its JSON index or its position,
      // depending on the mode of the look-up.
      EXPECT_EQ(c.isJsonIndex ? lookup.search.record.jsonIndex : lookup.search.position, c.number);
    }
    if (c.caption) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].caption, c.caption);
      EXPECT_EQ(Boxes()[0].text, c.text);
    } else {
      EXPECT_TRUE(Boxes().empty());
    }
  }

  // A json index below propCount that no record carries.
  Recorder::Instance().Reset();
  // Only JSON 0 and 2 are stored. Asking for 1 walks past both records, and the box names the last
  // one hit (2 of 2).
  const Bytes gap = Build({{TypeEditboxString, 0, "Alpha", {}, false}, {TypeEditboxString, 2, "Gamma", {}, false}});
  StoredBlockView gapView(gap.data(), gap.size());
  RecordLookup missing = Internal_DataAt(QuilletTest::ContextOver(properties), gapView, 1, true, WalkForm::Editing);
  EXPECT_EQ(missing.status, LookupStatus::NotFound);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Couldn't find property of JSON ID 1, hit property 2 of 2 stored.\n");
}

// ---------------------------------------------------------------------------------------------
// Hostile blocks
// ---------------------------------------------------------------------------------------------

// Offsets in ThreeRecords(): records at 49 ("Alpha", 15 bytes), 64 ("Beta", 17), 81 ("Gamma", 17).
constexpr size_t kSecondRecord = 64;

struct HostileCase {
  const char* what;
  void (*damage)(Bytes& block);
  bool readable;
  // Only a prefix of records may survive damage. Position n must be found exactly when n <
  // reachable.
  size_t reachable;  // records still found: json index = position = 0 .. reachable - 1
  size_t available;  // 0: the whole vector
};

// The fields damaged are propCount at byte 32, sizeBytes at 36, the version tag at 20, and a
// record's name length at its byte 8. propCount 0xFFFF would need 8192 checkbox bytes, so the
// block is unreadable. sizeBytes of 74 ends inside Beta (64..81), so only Alpha remains.
TEST_F(StoredBlockTest, HostileBlocksEndWalksAsNotFound) {
  const HostileCase cases[] = {
      {"recordSize 0", [](Bytes& b) { WriteU32(&b[kSecondRecord], 0); }, true, 1, 0},
      {"recordSize below 9", [](Bytes& b) { WriteU32(&b[kSecondRecord], 8); }, true, 1, 0},
      {"recordSize past sizeBytes", [](Bytes& b) { WriteU32(&b[kSecondRecord], 0x7FFFFFF0); }, true, 1, 0},
      {"recordSize wrapping the offset", [](Bytes& b) { WriteU32(&b[kSecondRecord], 0xFFFFFFFF); }, true, 1, 0},
      {"name length past the record", [](Bytes& b) { b[kSecondRecord + 8] = 200; }, true, 1, 0},
      {"propCount larger than the records", [](Bytes& b) { WriteU16(&b[32], 8); }, true, 3, 0},
      {"propCount smaller than the records", [](Bytes& b) { WriteU16(&b[32], 2); }, true, 2, 0},
      {"propCount whose checkbox bytes do not fit", [](Bytes& b) { WriteU16(&b[32], 0xFFFF); }, false, 0, 0},
      {"sizeBytes below the header", [](Bytes& b) { WriteU32(&b[36], 30); }, false, 0, 0},
      {"sizeBytes cutting the second record", [](Bytes& b) { WriteU32(&b[36], kSecondRecord + 10); }, true, 1, 0},
      {"unknown version tag", [](Bytes& b) { b[20] = '3'; }, false, 0, 0},
      {"version-1 tag: records not walked", [](Bytes& b) { b[20] = '1'; }, true, 0, 0},
      {"readable size cutting the second record", [](Bytes&) {}, true, 1, kSecondRecord + 10},
      {"readable size cutting the header", [](Bytes&) {}, false, 0, 30},
  };
  const char* names[] = {"Alpha", "Beta", "Gamma"};
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes block = ThreeRecords();
    c.damage(block);
    // The vector is shortened to exactly the readable bytes so that any read beyond them lands
    // outside the allocation.
    if (c.available) block.resize(c.available);  // exactly the readable bytes: ASan sees overreads
    StoredBlockView view(block.data(), block.size());
    EXPECT_EQ(view.readable(), c.readable);
    // Asks for 8 JSON indices, past the three stored, so not-found answers are compared too.
    ExpectIndexAnswersAsTheWalk(view, 8);
    for (size_t n = 0; n < 8; ++n) {
      SCOPED_TRACE(n);
      const bool reachable = n < c.reachable;
      EXPECT_EQ(FindRecordByJsonIndex(view, n, WalkForm::Editing).found, reachable);
      EXPECT_EQ(FindRecordByJsonIndex(view, n, WalkForm::ReadOnly).found, reachable);
      EXPECT_EQ(FindRecordByPosition(view, n).found, reachable);
      // Name look-ups are checked only for the three stored names.
      if (n < 3) {
        EXPECT_EQ(FindJsonIndexByName(view, names[n], std::strlen(names[n])).found, reachable);
      }
    }
  }
  // A JSON index stored twice: the first record carrying it answers.
  Bytes twice = ThreeRecords();
  WriteU16(&twice[kSecondRecord + Layout::kRecordJsonIndex], 2);
  ExpectIndexAnswersAsTheWalk(StoredBlockView(twice.data(), twice.size()), 4);
}

// Only one copy is stored, at position 3 for JSON 3, and no record carries JSON 4, so JSON 4 is
// never found. A 4-byte value is shorter than the 11-byte set header. Selected 9 lies beyond the
// copies. When last comes before first, only the editing walk gives up.
TEST_F(StoredBlockTest, HostileSetValuesEndTheWalk) {
  struct Case {
    const char* what;
    Bytes value;
    bool foundEditing;   // is record 3 found by the editing walk ...
    bool foundReadOnly;  // ... and by the read-only walk (which skips only the first copy)
  };
  const Case cases[] = {
      {"set value cut short", {'S', 3, 0, 3}, false, false},
      {"selected entry beyond the copies", SetValue(3, 3, 2, 2, 9, "Set"), false, false},
      {"last before first", SetValue(3, 1, 2, 2, 1, "Set"), false, true},
      {"huge entry count", SetValue(0xFFFF, 3, 2, 2, 0, "Set"), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = Build({{TypeEditboxNumber, 0, "Mode", EncodeInt32Value(1), false},
                           {TypeComboBox, 1, "Entries", c.value, false},
                           {TypeEditboxString, 2, "Name", Utf8Bytes("A"), false},
                           {TypeEditboxNumber, 3, "Value", EncodeInt32Value(0), false}});
    StoredBlockView view(damaged.data(), damaged.size());
    for (WalkForm form : {WalkForm::Editing, WalkForm::ReadOnly}) {
      EXPECT_TRUE(FindRecordByJsonIndex(view, 1, form).found);
      EXPECT_FALSE(FindRecordByJsonIndex(view, 4, form).found);
      // Inside the set: at most the one copy there is, never a record beyond the block.
      RecordSearch inside = FindRecordByJsonIndex(view, 3, form);
      EXPECT_EQ(inside.found, form == WalkForm::Editing ? c.foundEditing : c.foundReadOnly);
      if (inside.found) {
        EXPECT_EQ(inside.position, 3u);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The block writer
// ---------------------------------------------------------------------------------------------

TEST_F(StoredBlockTest, ReplacingAValueMovesTheFollowingRecordsAndTheSizes) {
  // 98 = 49 + 15 + 17 + 17, the size traced for ThreeRecords.
  const Bytes block = ThreeRecords();
  ASSERT_EQ(block.size(), 98u);

  // Alpha's value grows from 1 to 11 bytes, so the block grows by 10 to 108. The size word, the
  // maximum-size word and sizeBytes all follow, while the identifier at byte 12 is kept.
  BuiltBlock grown = QuilletTest::WithValueOf(block.data(), block.size(), "Alpha", Utf8Bytes("<a>text</a>"));
  ASSERT_EQ(grown.status, BuildStatus::Ok);
  ASSERT_EQ(grown.bytes.size(), 108u);
  StoredBlockView view(grown.bytes.data(), grown.bytes.size());
  EXPECT_EQ(ReadU32(&grown.bytes[0]), 108u);
  EXPECT_EQ(ReadU32(&grown.bytes[4]), 108u);
  EXPECT_EQ(view.sizeBytes(), 108u);
  EXPECT_EQ(view.storedPropertyListHash(), ~1u);
  EXPECT_EQ(ReadU32(&grown.bytes[12]), 0x11223344u);
  RecordSearch alpha = FindRecordByJsonIndex(view, 0, WalkForm::Editing);
  ASSERT_TRUE(alpha.found);
  // 9 header bytes + 5 for "Alpha" + 11 for the new value.
  EXPECT_EQ(alpha.record.recordSize, 9u + 5u + 11u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(alpha.record.value), alpha.record.valueSize), "<a>text</a>");
  RecordSearch gamma = FindRecordByJsonIndex(view, 2, WalkForm::Editing);
  ASSERT_TRUE(gamma.found);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gamma.record.value), gamma.record.valueSize), "ccc");
  // Beta's checkbox bit survives the move of the following records.
  EXPECT_TRUE(view.CheckboxAt(1));

  // Shrinking keeps the maximum-size word at the largest size the block had.
  BuiltBlock shrunk = QuilletTest::WithValueAt(grown.bytes.data(), grown.bytes.size(), 2, {});
  ASSERT_EQ(shrunk.status, BuildStatus::Ok);
  EXPECT_EQ(shrunk.bytes.size(), 105u);
  EXPECT_EQ(ReadU32(&shrunk.bytes[0]), 105u);
  EXPECT_EQ(ReadU32(&shrunk.bytes[4]), 108u);

  // Writes that cannot happen report no record for a differently cased name or for position 3 of
  // 3. A 40-byte view is shorter than the 48-byte header, so it is unreadable and no bytes come
  // back.
  EXPECT_EQ(QuilletTest::WithValueOf(block.data(), block.size(), "alpha", {}).status, BuildStatus::RecordNotFound);
  EXPECT_EQ(QuilletTest::WithValueAt(block.data(), block.size(), 3, {}).status, BuildStatus::RecordNotFound);
  EXPECT_EQ(QuilletTest::WithValueAt(block.data(), 40, 0, {}).status, BuildStatus::BlockUnreadable);
  EXPECT_TRUE(QuilletTest::WithValueAt(block.data(), 40, 0, {}).bytes.empty());
}

// Every change of a block goes model -> writer, so a model read and written again must give
// back the very bytes: the host's words, the grid's visibility slot, checkbox bits and the
// bytes the size covers after the records. A record that does not fit makes the block
// unreadable as a model, so nothing is rewritten from half a block.
TEST(StoredBlockModel, ReadingAndWritingAgainKeepsEveryByte) {
  // Non-default values are placed in the maximum-size word, version, visibility slot and reserved
  // word, so a writer that rebuilt defaults could not pass by chance.
  Bytes block = ThreeRecords();
  WriteU32(&block[Layout::kMaxSizeWord], 500);
  WriteU32(&block[Layout::kExtVersion], 0x102);
  WriteU32(&block[kSmartHeaderOffset + Layout::kVisibilitySlot], 0xCAFEF00Du);
  WriteU32(&block[kSmartHeaderOffset + Layout::kReserved], 0x01020304u);
  // Two extra bytes are covered by both the size word and sizeBytes, so the model must keep them
  // as its tail.
  Bytes withTail = block;
  withTail.insert(withTail.end(), {0xEE, 0xEF});
  WriteU32(&withTail[Layout::kSizeWord], static_cast<uint32_t>(withTail.size()));
  WriteU32(&withTail[kSmartHeaderOffset + Layout::kSizeBytes], static_cast<uint32_t>(withTail.size()));
  struct Case {
    const char* name;
    const Bytes& bytes;
  };
  for (const Case& c : {Case{"records only", block}, Case{"with bytes after the records", withTail}}) {
    SCOPED_TRACE(c.name);
    StoredBlockModel model;
    ASSERT_TRUE(ReadStoredBlockModel(c.bytes.data(), c.bytes.size(), ModelEnd::Described, model));
    EXPECT_EQ(model.records.size(), 3u);
    EXPECT_TRUE(model.records[1].checked);
    const BuiltBlock again = BuildStoredBlock(model);
    ASSERT_EQ(again.status, BuildStatus::Ok);
    EXPECT_EQ(again.bytes, c.bytes);
  }

  // The described size ends before the readable bytes: only the readable end keeps the rest.
  Bytes longer = block;
  longer.push_back(0x55);
  StoredBlockModel described, readable;
  ASSERT_TRUE(ReadStoredBlockModel(longer.data(), longer.size(), ModelEnd::Described, described));
  ASSERT_TRUE(ReadStoredBlockModel(longer.data(), longer.size(), ModelEnd::Readable, readable));
  EXPECT_TRUE(described.tail.empty());
  EXPECT_EQ(readable.tail, Bytes{0x55});

  // The block is one byte short, with sizeBytes lowered to match, so Gamma no longer fits and the
  // model read must fail rather than keep half a block.
  Bytes cut(block.begin(), block.end() - 1);
  WriteU32(&cut[kSmartHeaderOffset + Layout::kSizeBytes], static_cast<uint32_t>(cut.size()));
  StoredBlockModel broken;
  EXPECT_FALSE(ReadStoredBlockModel(cut.data(), cut.size(), ModelEnd::Readable, broken));
  EXPECT_FALSE(ReadStoredBlockModel(block.data(), 40, ModelEnd::Readable, broken));
}

// A name of 256 bytes cannot be stored, and 65536 records exceed a 16-bit propCount. With no
// records at all, the block is the bare 48-byte header and needs no checkbox byte.
TEST(StoredBlockBuilder, RefusesRecordsTheLayoutCannotHold) {
  StoredBlockModel model;
  model.records = {StoredRecord{TypeEditboxString, 0, std::string(256, 'n'), {}, false}};
  EXPECT_EQ(BuildStoredBlock(model).status, BuildStatus::NameTooLong);
  model.records.assign(65536, StoredRecord{});
  EXPECT_EQ(BuildStoredBlock(model).status, BuildStatus::TooManyRecords);
  model.records.clear();
  BuiltBlock empty = BuildStoredBlock(model);
  ASSERT_EQ(empty.status, BuildStatus::Ok);
  EXPECT_EQ(empty.bytes.size(), 48u);
  StoredBlockView view(empty.bytes.data(), empty.bytes.size());
  EXPECT_TRUE(view.readable());
  EXPECT_EQ(view.propCount(), 0);
  EXPECT_EQ(view.firstRecordOffset(), 48u);
}

// ---------------------------------------------------------------------------------------------
// CreateObjectData and the resize request
// ---------------------------------------------------------------------------------------------

struct ResizeFake {
  Host::mV mV{};
  int calls = 0;
  int number = 0;
  void* editData = nullptr;
  Host::HostWord first = 0, newSize = 0, third = -1;
  Bytes resized;
  bool refuse = false;
};
// Lets FakeRequest reach the current iteration's fake. It is set before each call and cleared
// afterwards.
ResizeFake* resizeFake = nullptr;

// Keeps the arguments of the call. Unless refusing, it hands back a new buffer of b bytes filled
// with 0xCD, so any byte the code fails to fill would show in the comparison.
Host::HostWord KESTRUNE_HOSTCALL FakeRequest(Host::mV*, int number, void* editData, Host::HostWord a, Host::HostWord b,
                                             Host::HostWord c) {
  ResizeFake& f = *resizeFake;
  ++f.calls;
  f.number = number;
  f.editData = editData;
  f.first = a;
  f.newSize = b;
  f.third = c;
  if (f.refuse) return 0;
  f.resized.assign(static_cast<size_t>(b), 0xCD);
  return reinterpret_cast<Host::HostWord>(f.resized.data());
}

// The descriptor needs 48 + 1 + 9 + 3 + 1 = 62 bytes, but the host offers 70. So the code must
// request a block of 62 and report the mismatch, whether the request is granted or refused.
TEST_F(StoredBlockTest, SizeMismatchResizesTheHostBlockAndStillFillsIt) {
  JsonTree root = Descriptor(R"({"Title":"XML","Type":"Editbox String Multiline","DefaultState":" "})");
  const Json::Value& properties = (*root)["Properties"];
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refused" : "granted");
    Recorder::Instance().Reset();
    ResizeFake fake;
    fake.mV.request = FakeRequest;
    fake.refuse = refuse;
    resizeFake = &fake;
    Bytes host(70, 0);
    WriteU32(&host[0], 70);
    WriteU32(&host[12], 0xABCD);

    EXPECT_EQ(CreateObjectData(QuilletTest::ContextOver(properties), &fake.mV, HostBlock::OfEditData(host.data())),
              refuse ? -1 : 0);
    ASSERT_EQ(fake.calls, 1);
    EXPECT_EQ(fake.number, 5);
    EXPECT_EQ(fake.editData, host.data());
    EXPECT_EQ(fake.first, reinterpret_cast<Host::HostWord>(host.data()));
    EXPECT_EQ(fake.newSize, 62);
    EXPECT_EQ(fake.third, 0);
    ASSERT_GE(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "EDITDATA size mismatch - Quillet");
    EXPECT_EQ(
        Boxes()[0].text,
        "Fusion provided an EDITDATA of 70 bytes, Props sizeBytes is 62, but GetEDITDATASizeFromJSON calculation was "
        "62 bytes expected.\nThis is a Kestrune bug!");
    if (refuse) {
      ASSERT_EQ(Boxes().size(), 2u);
      EXPECT_EQ(Boxes()[1].caption, "Initialisation failure - Quillet");
      EXPECT_EQ(Boxes()[1].text, "Initialising extension failed: error 12.");
    } else {
      EXPECT_EQ(Boxes().size(), 1u);
      // The new block must be the default block carrying the host's identifier 0xABCD, copied over
      // from the old block.
      BuiltBlock expected = BuildDefaultBlock(QuilletTest::ContextOver(properties), 0xABCD);
      EXPECT_EQ(fake.resized, expected.bytes);
    }
    // The fake is local to this iteration, so the pointer is cleared before the fake goes out of
    // scope.
    resizeFake = nullptr;
  }
}

}  // namespace
