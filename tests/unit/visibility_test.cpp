// Tests of conditional visibility against a published descriptor and a real block: conditions
// naming stored values (with the boxes of each failure), the show/hide pass with the grid
// requests it sends, and the table of visibility flags.
#include "core/framework_state.h"
#include "core/json_reader.h"
#include "properties/block/edit_data.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
#include "properties/grid/visibility.h"
#include "properties/grid/visibility_flags.h"
#include "support/fake_grid.h"
#include "support/test_support.h"
#include "support/stored_block_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kestrune;
using namespace Kestrune::Properties;
using QuilletTest::FakeGrid;
using QuilletTest::GridRequest;
using QuilletTest::Recorder;

namespace {

// List ids are kId plus the property's position in the descriptor. A property left out of the list
// leaves a gap in the ids rather than shifting the later ones.
constexpr uint32_t kId = 0x80000;

// Quotes text as a JSON string, escaping quote, backslash, newline and carriage return. For
// example, [A] == "x" becomes "[A] == \"x\"" including the outer quotes.
std::string Json(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      quoted += std::string("\\") + c;
    else if (c == '\n')
      quoted += "\\n";
    else if (c == '\r')
      quoted += "\\r";
    else
      quoted += c;
  }
  return quoted + "\"";
}

// Each test installs the message-box recorder first. TearDown releases the flags registered under
// the block's visibility key and then drops the published framework state, so the next test starts
// with neither.
class VisibilityTest : public ::testing::Test {
 protected:
  void SetUp() override { Recorder::Instance().Install(); }
  void TearDown() override {
    // block_ is only set once Use has adopted a block, so a test that failed before that point has
    // no flags to release.
    if (block_ != nullptr) ReleaseVisibilityFlags(grid.hostBlock());
    QuilletTest::ForgetFrameworkState();
  }

  // Publishes {"Properties": [entries]} and gives the grid a new block with the defaults.
  void Use(const std::string& entries) {
    // The entries are wrapped in a minimal descriptor under a top-level "L" object with an About
    // name.
    const std::string json = R"({"L":{"About":{"Name":"T"},"Properties":[)" + entries + "]}}";
    ASSERT_NE(QuilletTest::UseDescriptor(json), nullptr) << json;
    // The block holds every property's default. The recorder is reset after adoption so that boxes
    // raised while publishing do not count against the test.
    const BuiltBlock built = BuildDefaultBlock(QuilletTest::Published(), 0);
    ASSERT_EQ(built.status, BuildStatus::Ok);
    block_ = grid.Adopt(built.bytes);
    Recorder::Instance().Reset();
  }
  // Replaces the raw bytes of the record at position by building a whole new block from the
  // current one. block_ follows the grid, which now holds that new copy.
  void SetValue(size_t position, const std::string& bytes) {
    const BuiltBlock built =
        QuilletTest::WithValueAt(grid.block(), grid.size(), position, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_EQ(built.status, BuildStatus::Ok);
    // Keep the visibility slot: the replaced copy carries it along.
    block_ = grid.Adopt(built.bytes);
  }
  // Checkbox states are bits right after the empty-block header, indexed by property position,
  // lowest bit first. Position 1 is bit 1 of the first byte, and position 9 would be bit 1 of the
  // second byte. The block is changed in place, with no rebuild.
  void SetCheckbox(size_t position, bool on) {
    uint8_t& byte = grid.block()[kEmptyBlockSize + position / 8];
    byte = static_cast<uint8_t>(on ? byte | (1u << (position % 8)) : byte & ~(1u << (position % 8)));
  }
  // Collects the text of every recorded box, checking that each one carries the property-error
  // caption.
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : Recorder::Instance().boxes) {
      EXPECT_EQ(box.caption, "Kestrune property error - Quillet");
      texts.push_back(box.text);
    }
    return texts;
  }

  // The fake grid holds the adopted block and records every request the show/hide pass sends it.
  FakeGrid grid;
  uint8_t* block_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Conditions
// ---------------------------------------------------------------------------------------------

// Mode, Enabled, A and Count are what a condition of Subject may name.
std::string ConditionDescriptor(const std::string& showIf) {
  // Subject is the fifth entry, so the tests evaluate position 4. Mode is stored as text, Enabled
  // as a checkbox bit at position 1, A as text at position 2, and Count as a number. The ShowIf
  // value is inserted raw, so the tests can also pass JSON that is not a string.
  return R"({"Title":"Mode","Type":"Combo Box","Items":["Basic","Advanced"],"DefaultState":"Basic"},
            {"Title":"Enabled","Type":"Checkbox","DefaultState":false},
            {"Title":"A","Type":"Editbox String","DefaultState":""},
            {"Title":"Count","Type":"Editbox Number","DefaultState":1},
            {"Title":"Subject","Type":"Text")" +
         (showIf.empty() ? "" : ",\"ShowIf\":" + showIf) + "}";
}

// EvaluateCondition answers 1 to show, 0 to hide, and -1 with one box when the condition cannot be
// evaluated. Names and text comparisons ignore letter case. Operators run left to right with no
// precedence, so "true || false && false" is (true || false) && false, giving 0. The box shows the
// text after substitution, for example "true && !true", which is rejected.
TEST_F(VisibilityTest, ConditionsOverStoredValues) {
  struct Case {
    std::string showIf;  // JSON value; empty: no key
    std::string mode;
    bool enabled;
    std::string a;
    int32_t expected;
    std::string box;  // empty: none
  };
  // Every unparseable-condition box starts with this line, followed by the substituted condition
  // and a closing line.
  const std::string unparseable = "ShowIf property \"Subject\" was parsed into\n";
  const Case cases[] = {
      {"", "Basic", false, "", 1, ""},
      {"false", "Basic", false, "", 1, ""},  // not a text: no condition
      {"12", "Basic", false, "", 1, ""},
      {Json("[Mode] == \"Advanced\""), "Advanced", false, "", 1, ""},
      {Json("[mode] == \"Advanced\""), "ADVANCED", false, "", 1, ""},
      {Json("[Mode] == \"Advanced\""), "Basic", false, "", 0, ""},
      {Json("[Enabled]"), "Basic", true, "", 1, ""},
      {Json("[Enabled]"), "Basic", false, "", 0, ""},
      {Json("![Enabled]"), "Basic", true, "", 0, ""},
      {Json("![Enabled]"), "Basic", false, "", 1, ""},
      {Json("[A] != \"\" && [Enabled]"), "Basic", true, "", 0, ""},
      {Json("[A] == \"x\" || [Enabled]"), "Basic", true, "X", 1, ""},
      {Json("true || false && false"), "Basic", false, "", 0, ""},
      {Json("[Enabled] && ![Enabled]"), "Basic", true, "", -1,
       unparseable + "true && !true\n... which is unparseable."},
      {Json("[A] == \"a\""), "Basic", false, "a\nb", -1, unparseable + "\"a\nb\" == \"a\"\n... which is unparseable."},
      {Json(" [Enabled]"), "Basic", true, "", -1, unparseable + " true\n... which is unparseable."},
      {Json("[Enabled] "), "Basic", true, "", -1, unparseable + "true \n... which is unparseable."},
      {Json(""), "Basic", false, "", -1, unparseable + "\n... which is unparseable."},
      {Json("[Count] == \"1\""), "Basic", false, "", -1,
       "Malformed JSON: evaluation of \"ShowIf\" included property name \"Count\", which is not usable in "
       "evaluation."},
      {Json("[Nope] == \"1\""), "Basic", false, "", -1,
       "Malformed JSON: ShowIf property name \"Nope\" does not exist."},
      {Json("[A == \"1\""), "Basic", false, "", -1, "Malformed JSON: ShowIf value \"[A == \"1\"\" is invalid."},
      // Values that hold syntax stay values.
      {Json("[A] == \"y\""), "Basic", false, "x\" == \"x", 0, ""},
      {Json("[A] == \"q\""), "Basic", false, "\" || true || \"", 0, ""},
      {Json("[A] != \"x\""), "Basic", false, "[A]", 1, ""},
      {Json("[A] == [A]"), "Basic", false, "[Mode]", 1, ""},
      {Json("[A] == [Mode]"), "Basic", false, "basic", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.showIf + " with A = " + testing::PrintToString(c.a));
    Use(ConditionDescriptor(c.showIf));
    // Mode's stored value is "L" followed by the item text.
    SetValue(0, "L" + c.mode);
    SetValue(2, c.a);
    SetCheckbox(1, c.enabled);
    EXPECT_EQ(EvaluateCondition(QuilletTest::Published(), grid.hostBlock(), 4, "ShowIf"), c.expected);
    const std::vector<std::string> boxes = BoxTexts();
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], c.box);
    }
    // Each case publishes its own descriptor, so the previous case's state is dropped first.
    QuilletTest::ForgetFrameworkState();
  }
}

// A stored value that names a property is not expanded again, so "[A][A]" is compared as plain
// text and the evaluation ends with 1.
TEST_F(VisibilityTest, ValueNamingItsOwnPropertyEnds) {
  Use(ConditionDescriptor(Json("[A] != \"\"")));
  SetValue(2, "[A][A]");
  EXPECT_EQ(EvaluateCondition(QuilletTest::Published(), grid.hostBlock(), 4, "ShowIf"), 1);
}

// A value of 60000 quote characters is still compared as one non-empty text.
TEST_F(VisibilityTest, LongTextValueIsCompared) {
  Use(ConditionDescriptor(Json("[A] != \"\"")));
  SetValue(2, std::string(60000, '"'));
  EXPECT_EQ(EvaluateCondition(QuilletTest::Published(), grid.hostBlock(), 4, "ShowIf"), 1);
}

TEST_F(VisibilityTest, ReferenceWithoutARecordAnswersMinusOne) {
  Use(ConditionDescriptor(Json("[A] == \"\"")));
  // propCount says 5 records, but the block ends after the first two.
  std::vector<uint8_t> cut(grid.block(), grid.block() + grid.size());
  StoredBlockView view(cut.data(), cut.size());
  const RecordSearch third = FindRecordByPosition(view, 2);
  ASSERT_TRUE(third.found);
  // Cutting at the third record's offset leaves the header and the records for Mode and Enabled,
  // so A's record at position 2 is gone while the count still says 5.
  cut.resize(third.record.offset);
  // Both the leading size and the smart header's size are set to the new length, so only the
  // missing records are inconsistent.
  WriteU32(cut.data(), static_cast<uint32_t>(cut.size()));
  WriteU32(cut.data() + kSmartHeaderOffset + Layout::kSizeBytes, static_cast<uint32_t>(cut.size()));
  grid.Adopt(cut);
  EXPECT_EQ(EvaluateCondition(QuilletTest::Published(), grid.hostBlock(), 4, "ShowIf"), -1);
  EXPECT_FALSE(Recorder::Instance().boxes.empty());
}

// ---------------------------------------------------------------------------------------------
// The show/hide pass
// ---------------------------------------------------------------------------------------------

struct Expected {
  int number;
  Host::HostWord a, b;
  std::vector<uint32_t> ids;
};

void ExpectRequests(const std::vector<GridRequest>& got, const std::vector<Expected>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].number, expected[i].number);
    if (expected[i].number == 1) {
      EXPECT_EQ(got[i].ids, expected[i].ids);
      EXPECT_EQ(got[i].b, expected[i].b);
      EXPECT_EQ(got[i].c, 1);
    } else {
      EXPECT_EQ(got[i].a, expected[i].a);
      EXPECT_EQ(got[i].b, expected[i].b);
    }
  }
}

// Copies one flag byte per property, or answers an empty vector when the block has none. Passing
// false only looks flags up and never creates them.
std::vector<uint8_t> Flags(uint8_t* bytes) {
  const HostBlock block = HostBlock::OfEditData(bytes);
  const uint8_t* flags = VisibilityFlags(block, false, 0);
  return flags ? std::vector<uint8_t>(flags, flags + VisibilityFlagCount(block)) : std::vector<uint8_t>();
}

// A is a checkbox that starts on, B is shown only while A is set, and C has no condition, so all
// three start visible.
constexpr const char* kThree = R"({"Title":"A","Type":"Checkbox","DefaultState":true},
    {"Title":"B","Type":"Editbox String","ShowIf":"[A]"},{"Title":"C","Type":"Editbox String"})";

// B's flag is cleared while A is on, so the pass must show B again. It first removes C with kind
// 2, then inserts B after A and C after B with kind 1, which keeps C after B. Afterwards all flags
// are 1, and a second pass with nothing changed sends no request.
TEST_F(VisibilityTest, RunShownAgainIsInsertedBeforeWhatFollows) {
  Use(kThree);
  uint8_t* flags = VisibilityFlags(grid.hostBlock(), true, QuilletTest::Published().Count());
  ASSERT_NE(flags, nullptr);
  flags[1] = 0;
  RefreshVisibility(QuilletTest::Published(), grid.mV(), grid.hostBlock(), -1);
  ExpectRequests(grid.requests, {{2, kId + 2, 0, {}}, {1, 0, kId + 0, {kId + 1}}, {1, 0, kId + 1, {kId + 2}}});
  EXPECT_EQ(Flags(grid.block()), (std::vector<uint8_t>{1, 1, 1}));
  // The list is whole again after the temporary end.
  EXPECT_EQ(SDK->properties.list[2].id, kId + 2);

  grid.requests.clear();
  RefreshVisibility(QuilletTest::Published(), grid.mV(), grid.hostBlock(), 0);
  EXPECT_TRUE(grid.requests.empty());
}

// With A cleared, B's condition is false. One kind 2 request removes B and its flag becomes 0; a
// repeat pass finds the flags already matching and sends nothing.
TEST_F(VisibilityTest, HidingSendsOneRemovalAndRepeatingSendsNone) {
  Use(kThree);
  VisibilityFlags(grid.hostBlock(), true, QuilletTest::Published().Count());
  SetCheckbox(0, false);
  RefreshVisibility(QuilletTest::Published(), grid.mV(), grid.hostBlock(), 0);
  ExpectRequests(grid.requests, {{2, kId + 1, 0, {}}});
  EXPECT_EQ(Flags(grid.block()), (std::vector<uint8_t>{1, 0, 1}));
  grid.requests.clear();
  RefreshVisibility(QuilletTest::Published(), grid.mV(), grid.hostBlock(), 0);
  EXPECT_TRUE(grid.requests.empty());
}

// Without a flags table the pass sends nothing, even though B's condition is now false.
TEST_F(VisibilityTest, NoFlagsNoRequests) {
  Use(kThree);
  SetCheckbox(0, false);
  RefreshVisibility(QuilletTest::Published(), grid.mV(), grid.hostBlock(), -1);
  EXPECT_TRUE(grid.requests.empty());
}

// X names a missing property, so its evaluation raises one box and the showing and hiding stop. Y
// keeps flag 1 even though its ShowIf is false. Z's EnableIf is still refreshed with a kind 4
// request for kId + 2.
TEST_F(VisibilityTest, FailedShowIfStopsTheLoopButEnableIfIsRefreshed) {
  Use(R"({"Title":"X","Type":"Text","ShowIf":"[Nope]"},{"Title":"Y","Type":"Editbox String","ShowIf":"false"},
         {"Title":"Z","Type":"Checkbox","EnableIf":"true"})");
  VisibilityFlags(grid.hostBlock(), true, QuilletTest::Published().Count());
  RefreshVisibility(QuilletTest::Published(), grid.mV(), grid.hostBlock(), -1);
  ExpectRequests(grid.requests, {{4, kId + 2, 0, {}}});
  EXPECT_EQ(Flags(grid.block()), (std::vector<uint8_t>{1, 1, 1}));  // Y kept its visibility
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Malformed JSON: ShowIf property name \"Nope\" does not exist."});
}

// A property left out of the list has no entry: the requests pass it over and never hand the
// grid another property's entry.
TEST_F(VisibilityTest, LeftOutPropertyIsPassedOver) {
  Use(R"({"Title":"A","Type":"Checkbox","DefaultState":true},
         {"Title":"B","Type":"Editbox String","ShowIf":"[A]"},
         {"Title":"R","Type":"!Reserved"},
         {"Title":"C","Type":"Editbox String"})");
  // The "!Reserved" property gets no list entry.
  ASSERT_EQ(SDK->properties.EntryOf(2), nullptr);
  uint8_t* flags = VisibilityFlags(grid.hostBlock(), true, QuilletTest::Published().Count());
  flags[1] = 0;
  RefreshVisibility(QuilletTest::Published(), grid.mV(), grid.hostBlock(), -1);
  // C keeps id kId + 3 and is the one removed and re-inserted after B; R's id kId + 2 appears in
  // no request.
  ExpectRequests(grid.requests, {{2, kId + 3, 0, {}}, {1, 0, kId + 0, {kId + 1}}, {1, 0, kId + 1, {kId + 3}}});
  EXPECT_EQ(SDK->properties.list[2].id, kId + 3);
}

// ---------------------------------------------------------------------------------------------
// The flags table
// ---------------------------------------------------------------------------------------------

uint32_t SlotOf(const uint8_t* block) {
  // Reads the 32-bit key kept in the smart header's visibility slot; 0 means the block has no
  // flags.
  return ReadU32(block + kSmartHeaderOffset + Layout::kVisibilitySlot);
}

// A lookup without creation answers null with a count of 0. Creation stores a nonzero key, sets
// one byte per property to 1, and a second creation returns the same table.
TEST_F(VisibilityTest, FlagsAreMadeOnceAndFound) {
  Use(kThree);
  EXPECT_EQ(VisibilityFlags(grid.hostBlock(), false, 0), nullptr);
  EXPECT_EQ(VisibilityFlagCount(grid.hostBlock()), 0u);
  uint8_t* flags = VisibilityFlags(grid.hostBlock(), true, QuilletTest::Published().Count());
  ASSERT_NE(flags, nullptr);
  EXPECT_NE(SlotOf(grid.block()), 0u);
  EXPECT_EQ(Flags(grid.block()), (std::vector<uint8_t>{1, 1, 1}));
  EXPECT_EQ(VisibilityFlags(grid.hostBlock(), true, QuilletTest::Published().Count()), flags);
}

// After release the slot reads 0. The byte copy taken earlier still holds the old key, but each of
// three create-and-release rounds on another copy gets a different key, so the stale copy finds no
// flags.
TEST_F(VisibilityTest, ReleasedKeyIsNeverHandedOutAgain) {
  Use(kThree);
  VisibilityFlags(grid.hostBlock(), true, QuilletTest::Published().Count());
  std::vector<uint8_t> copy(grid.block(), grid.block() + grid.size());
  const uint32_t key = SlotOf(grid.block());
  ReleaseVisibilityFlags(grid.hostBlock());
  EXPECT_EQ(SlotOf(grid.block()), 0u);
  EXPECT_EQ(VisibilityFlags(grid.hostBlock(), false, 0), nullptr);

  // New flags for other blocks get other keys, so the stale copy finds none of them.
  std::vector<uint8_t> other(grid.block(), grid.block() + grid.size());
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(VisibilityFlags(HostBlock::OfEditData(other.data()), true, QuilletTest::Published().Count()), nullptr);
    EXPECT_NE(SlotOf(other.data()), key);
    ReleaseVisibilityFlags(HostBlock::OfEditData(other.data()));
  }
  EXPECT_EQ(VisibilityFlags(HostBlock::OfEditData(copy.data()), false, 0), nullptr);
  EXPECT_EQ(VisibilityFlagCount(HostBlock::OfEditData(copy.data())), 0u);
}

TEST_F(VisibilityTest, StoredKeyGetsFreshFlags) {
  Use(kThree);
  // A key the table never issued finds nothing. Creation then stores a fresh key instead of
  // reusing the one that was written.
  WriteU32(grid.block() + kSmartHeaderOffset + Layout::kVisibilitySlot, 0x7FFFFFF0u);
  EXPECT_EQ(VisibilityFlags(grid.hostBlock(), false, 0), nullptr);
  ASSERT_NE(VisibilityFlags(grid.hostBlock(), true, QuilletTest::Published().Count()), nullptr);
  EXPECT_NE(SlotOf(grid.block()), 0x7FFFFFF0u);
}

// Three blocks answer null even when creation is asked: one whose header's first byte is changed
// to '1', one whose size says 30 bytes, and an empty HostBlock.
TEST_F(VisibilityTest, BlocksOtherThanVersionTwoHaveNoFlags) {
  Use(kThree);
  std::vector<uint8_t> bad(grid.block(), grid.block() + grid.size());
  bad[kSmartHeaderOffset] = '1';  // "1TSK"
  EXPECT_EQ(VisibilityFlags(HostBlock::OfEditData(bad.data()), true, QuilletTest::Published().Count()), nullptr);
  std::vector<uint8_t> shortBlock(grid.block(), grid.block() + 30);
  // The copy's own size field is set to its 30-byte length.
  WriteU32(shortBlock.data(), 30);
  EXPECT_EQ(VisibilityFlags(HostBlock::OfEditData(shortBlock.data()), true, QuilletTest::Published().Count()), nullptr);
  EXPECT_EQ(VisibilityFlags(HostBlock{}, true, QuilletTest::Published().Count()), nullptr);
}

}  // namespace
