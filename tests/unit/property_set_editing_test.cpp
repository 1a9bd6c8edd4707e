// Tests of editing property sets in a block: adding an entry (defaults, checkbox bits behind the
// set), deleting the shown entry (last, first, middle; a copy shorter than the others), showing
// another entry, and refused resizes, which must leave the block as it was.
#include "core/framework_state.h"
#include "core/json_reader.h"
#include "properties/block/edit_data.h"
#include "properties/grid/property_set_editing.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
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

constexpr uint32_t kId = 0x80000;
constexpr size_t kAdd = 0, kDelete = 1, kList = 2, kName = 3, kValue = 4, kFlag = 5, kAfter = 6;

// The run Name..Flag is the set; After follows it.
constexpr const char* kDescriptor = R"({"L":{"About":{"Name":"T"},"Properties":[
    {"Title":"Add","Type":"Edit button"},{"Title":"Delete","Type":"Edit button"},
    {"Title":"List","Type":"Combo Box"},
    {"Title":"Name","Type":"Editbox String","DefaultState":"new"},
    {"Title":"Value","Type":"Editbox Number","DefaultState":7},
    {"Title":"Flag","Type":"Checkbox","DefaultState":true},
    {"Title":"After","Type":"Checkbox","DefaultState":false}],
  "PropertySets":[{"SetName":"Things","AddButton":"Add","DeleteButton":"Delete","EntryList":"List",
    "EntryName":"Name","StartItem":"Name","EndItem":"Flag"}]}})";

class PropertySetEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::Instance().Install();
    ASSERT_NE(QuilletTest::UseDescriptor(kDescriptor), nullptr);
    ASSERT_EQ(SDK->properties.sets.size(), 1u);
    const BuiltBlock built = BuildDefaultBlock(QuilletTest::Published(), 0);
    ASSERT_EQ(built.status, BuildStatus::Ok);
    block = grid.Adopt(built.bytes);
    Recorder::Instance().Reset();
  }
  void TearDown() override { QuilletTest::ForgetFrameworkState(); }

  StoredBlockView View() const { return StoredBlockView(block, ReadU32(block)); }
  PropSetView Set() const {
    const RecordSearch list = FindRecordByJsonIndex(View(), kList, WalkForm::Editing);
    PropSetView set;
    EXPECT_TRUE(list.found && ReadPropSet(list.record, set));
    return set;
  }
  RecordSearch Shown(size_t jsonIndex) const { return FindRecordByJsonIndex(View(), jsonIndex, WalkForm::Editing); }
  std::string ShownName() const {
    const RecordSearch name = Shown(kName);
    EXPECT_TRUE(name.found);
    return std::string(reinterpret_cast<const char*>(name.record.value), name.record.valueSize);
  }
  bool ShownChecked(size_t jsonIndex) const { return View().CheckboxAt(Shown(jsonIndex).position); }
  void SetShownName(const std::string& name) {
    const BuiltBlock built = QuilletTest::WithValueAt(block, ReadU32(block), Shown(kName).position,
                                                      std::vector<uint8_t>(name.begin(), name.end()));
    ASSERT_EQ(built.status, BuildStatus::Ok);
    block = grid.Adopt(built.bytes);
  }
  void SetChecked(size_t position, bool on) {
    uint8_t& byte = block[View().checkboxOffset() + position / 8];
    byte = static_cast<uint8_t>(on ? byte | (1u << (position % 8)) : byte & ~(1u << (position % 8)));
  }
  void Select(uint16_t entry) { SelectAt(Shown(kList).record.offset, entry); }
  void SelectAt(size_t nameListOffset, uint16_t entry) {
    HostBlock host = grid.hostBlock();
    SelectSetEntry(QuilletTest::Published(), grid.mV(), host, nameListOffset, entry);
    block = host.bytes;
  }
  // Presses the button at `jsonIndex`; the block follows the host's resize.
  uint32_t Press(size_t jsonIndex) {
    HostBlock host = grid.hostBlock();
    const uint32_t answer = PropertySetButton(QuilletTest::Published(), grid.mV(), host, jsonIndex);
    EXPECT_EQ(host.bytes, grid.block());
    EXPECT_EQ(host.size, grid.size());  // a resize moves the size with the address
    block = host.bytes;
    return answer;
  }
  // The JSON indices of all records in stored order; every record must read back whole.
  std::vector<uint16_t> Records() const {
    const StoredBlockView view = View();
    EXPECT_EQ(view.sizeBytes(), ReadU32(block));
    std::vector<uint16_t> indices;
    for (size_t p = 0; p < view.propCount(); ++p) {
      const RecordSearch record = FindRecordByPosition(view, p);
      EXPECT_TRUE(record.found) << p;
      if (!record.found) break;
      indices.push_back(record.record.jsonIndex);
      if (p + 1 == view.propCount()) {
        EXPECT_EQ(record.record.offset + record.record.recordSize, view.sizeBytes());
      }
    }
    return indices;
  }
  // Three entries named e0, e1, e2, e2 shown.
  void MakeThreeEntries() {
    SetShownName("e0");
    for (const char* name : {"e1", "e2"}) {
      ASSERT_EQ(Press(kAdd), 1u);
      SetShownName(name);
    }
    grid.requests.clear();
    Recorder::Instance().Reset();
  }

  FakeGrid grid;
  uint8_t* block = nullptr;
};

TEST_F(PropertySetEditingTest, AddingAppendsACopyWithTheDefaultsAndShowsIt) {
  SetShownName("first");
  SetChecked(kFlag, false);
  SetChecked(kAfter, true);
  ASSERT_EQ(Press(kAdd), 1u);
  EXPECT_EQ(block, grid.block());
  EXPECT_TRUE(Recorder::Instance().boxes.empty());
  EXPECT_EQ(Records(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 3, 4, 5, 6}));
  EXPECT_EQ(Set().entryCount, 2);
  EXPECT_EQ(Set().selectedEntry, 1);
  EXPECT_EQ(ShownName(), "new");
  const RecordSearch value = Shown(kValue);
  ASSERT_EQ(value.record.valueSize, 4u);
  EXPECT_EQ(ReadU32(value.record.value), 7u);
  EXPECT_TRUE(ShownChecked(kFlag));   // the descriptor default of the new copy
  EXPECT_TRUE(ShownChecked(kAfter));  // moved with its record
  Select(0);
  EXPECT_EQ(ShownName(), "first");
  EXPECT_FALSE(ShownChecked(kFlag));

  // resize, then the run leaves and comes back, then the set's controls are refreshed
  ASSERT_GE(grid.requests.size(), 7u);
  EXPECT_EQ(grid.requests[0].number, 5);
  EXPECT_EQ(grid.requests[1].number, 3);
  EXPECT_EQ(grid.requests[1].ids, (std::vector<uint32_t>{kId + 3, kId + 4, kId + 5}));
  EXPECT_EQ(grid.requests[2].number, 1);
  EXPECT_EQ(grid.requests[2].ids, (std::vector<uint32_t>{kId + 3, kId + 4, kId + 5}));
  EXPECT_EQ(grid.requests[2].b, kId + 2);
  const std::pair<uint32_t, int> refreshed[] = {{kId + 0, 0}, {kId + 1, 0}, {kId + 2, 1}, {kId + 3, 1}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(grid.requests[3 + k].number, 4);
    EXPECT_EQ(grid.requests[3 + k].a, refreshed[k].first);
    EXPECT_EQ(grid.requests[3 + k].b, refreshed[k].second);
  }
}

TEST_F(PropertySetEditingTest, AddingAcrossACheckboxByteKeepsEveryBit) {
  SetChecked(kAfter, true);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Press(kAdd), 1u);
  EXPECT_EQ(View().propCount(), 19);
  EXPECT_TRUE(View().CheckboxAt(18));
  for (uint16_t e = 0; e < 5; ++e) {
    Select(e);
    EXPECT_TRUE(ShownChecked(kFlag)) << e;
  }
}

TEST_F(PropertySetEditingTest, DeletingShowsTheRightNeighbour) {
  struct Case {
    uint16_t shown;
    std::vector<std::string> left;
    uint16_t showsAfter;
  };
  const Case cases[] = {
      {2, {"e0", "e1"}, 1},  // the last: the one before it
      {0, {"e1", "e2"}, 0},  // the first: the new first
      {1, {"e0", "e2"}, 1},  // the middle: the one after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    SetUp();
    MakeThreeEntries();
    Select(c.shown);
    SetChecked(Shown(kFlag).position, false);  // only the deleted copy's box is off
    SetChecked(View().propCount() - 1, true);  // After
    ASSERT_EQ(Press(kDelete), 1u);
    EXPECT_EQ(Records(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 3, 4, 5, 6}));
    EXPECT_EQ(Set().entryCount, 2);
    EXPECT_EQ(Set().selectedEntry, c.showsAfter);
    EXPECT_TRUE(View().CheckboxAt(9));
    for (uint16_t e = 0; e < 2; ++e) {
      Select(e);
      EXPECT_EQ(ShownName(), c.left[e]);
      EXPECT_TRUE(ShownChecked(kFlag));
    }
    TearDown();
  }
}

TEST_F(PropertySetEditingTest, AddingAndDeletingLeaveTheHostHeaderAsTheHostWroteIt) {
  // The host's own words: an identifier, and a largest size the block once had.
  WriteU32(block + 12, 0xC0FFEE);
  WriteU32(block + 4, 50000);
  const std::vector<uint8_t> hostWords(block + 4, block + 20);
  for (uint32_t button : {kAdd, kAdd, kDelete}) {
    ASSERT_EQ(Press(button), 1u);
    EXPECT_EQ(ReadU32(block), grid.size());
    EXPECT_EQ(std::vector<uint8_t>(block + 4, block + 20), hostWords);
  }
  // A block that grows past the largest size it had: the host's new maximum stays.
  WriteU32(block + 4, 0);
  ASSERT_EQ(Press(kAdd), 1u);
  EXPECT_EQ(ReadU32(block + 4), ReadU32(block));
}

TEST_F(PropertySetEditingTest, TheLastEntryCannotBeDeleted) {
  const std::vector<uint8_t> before(block, block + ReadU32(block));
  EXPECT_EQ(Press(kDelete), 0u);
  EXPECT_EQ(std::vector<uint8_t>(block, block + ReadU32(block)), before);
  EXPECT_TRUE(grid.requests.empty());
}

TEST_F(PropertySetEditingTest, RefusedResizeLeavesTheBlockAsItWas) {
  MakeThreeEntries();
  Select(1);
  const std::vector<uint8_t> before(block, block + ReadU32(block));
  grid.requests.clear();
  grid.refuseResize = true;
  for (size_t button : {kAdd, kDelete}) {
    SCOPED_TRACE(button);
    Recorder::Instance().Reset();
    uint8_t* const address = block;
    EXPECT_EQ(Press(button), 0u);
    EXPECT_EQ(block, address);
    EXPECT_EQ(std::vector<uint8_t>(block, block + ReadU32(block)), before);
    ASSERT_EQ(Recorder::Instance().boxes.size(), 1u);
    EXPECT_EQ(Recorder::Instance().boxes[0].caption, "Property error - Quillet");
    EXPECT_EQ(Recorder::Instance().boxes[0].text.rfind("Couldn't resize EDITDATA to ", 0), 0u);
  }
}

TEST_F(PropertySetEditingTest, OtherButtonsChangeNothing) {
  EXPECT_EQ(Press(kName), 0u);
  EXPECT_EQ(Press(99), 0u);
  EXPECT_TRUE(grid.requests.empty());
}

TEST_F(PropertySetEditingTest, SelectingAnEntryTheSetLacksDoesNothing) {
  Select(1);
  EXPECT_EQ(Set().selectedEntry, 0);
  EXPECT_TRUE(grid.requests.empty());
  SelectAt(3, 0);  // not a record's start
  EXPECT_TRUE(grid.requests.empty());
}

// A copy may hold fewer records than the run has properties (a block from an older
// descriptor): the shown copy's own records are removed, not as many as the first one has.
TEST_F(PropertySetEditingTest, DeletingCountsTheShownCopy) {
  auto text = [](const char* s) { return std::vector<uint8_t>(s, s + std::char_traits<char>::length(s)); };
  std::vector<uint8_t> setValue = {'S', 2, 0, 5, 0, 3, 0, 3, 0, 1, 0, 'T', 'h', 'i', 'n', 'g', 's'};
  const std::vector<StoredRecord> records = {
      {4, 0, "", {}, false},
      {4, 1, "", {}, false},
      {7, 2, "List", setValue, false},
      {5, 3, "Name", text("short"), false},
      {10, 5, "Flag", {}, true},  // no Value record in this copy
      {5, 3, "Name", text("full"), false},
      {6, 4, "Value", {9, 0, 0, 0}, false},
      {10, 5, "Flag", {}, false},
      {10, 6, "After", {}, true},
  };
  const Json::Value& properties = CurrentLanguage()["Properties"];
  const PropertyHashes hashes = ComputePropertyHashes(properties);
  const BuiltBlock built = QuilletTest::BlockOfRecords(records, hashes.propertyListHash, hashes.typeListHash, 0);
  ASSERT_EQ(built.status, BuildStatus::Ok);
  block = grid.Adopt(built.bytes);
  ASSERT_EQ(ShownName(), "full");

  ASSERT_EQ(Press(kDelete), 1u);
  EXPECT_EQ(Records(), (std::vector<uint16_t>{0, 1, 2, 3, 5, 6}));
  EXPECT_EQ(ShownName(), "short");
  EXPECT_TRUE(ShownChecked(kFlag));
  EXPECT_TRUE(ShownChecked(kAfter));
  EXPECT_EQ(Set().entryCount, 1);
}

// Blocks come from project files: a name-list value or header that lies must not make an edit
// read or write outside the block; an edit either changes nothing or answers 1.
TEST_F(PropertySetEditingTest, HostileBlocksAreRefusedOrEditedInBounds) {
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>& bytes, size_t setValue);
    uint32_t addAnswer, deleteAnswer;
  };
  const Case cases[] = {
      {"no entries", [](std::vector<uint8_t>& b, size_t v) { WriteU16(b.data() + v + 1, 0); }, 0, 0},
      {"selected entry beyond the copies", [](std::vector<uint8_t>& b, size_t v) { WriteU16(b.data() + v + 9, 9); }, 1,
       0},
      {"item marker", [](std::vector<uint8_t>& b, size_t v) { b[v] = 'L'; }, 0, 0},
      {"last index beyond the descriptor",
       [](std::vector<uint8_t>& b, size_t v) { WriteU16(b.data() + v + 3, 0xFFFF); }, 0, 0},
      {"more entries than copies", [](std::vector<uint8_t>& b, size_t v) { WriteU16(b.data() + v + 1, 40); }, 0, 1},
      // A counted record that does not fit: the block cannot be rewritten record by record.
      {"last record cut off",
       [](std::vector<uint8_t>& b, size_t) {
         b.resize(b.size() - 10);
         WriteU32(b.data(), static_cast<uint32_t>(b.size()));
         WriteU32(b.data() + kSmartHeaderOffset + Layout::kSizeBytes, static_cast<uint32_t>(b.size()));
       },
       0, 0},
  };
  for (const Case& c : cases) {
    for (size_t button : {kAdd, kDelete}) {
      SCOPED_TRACE(std::string(c.name) + (button == kAdd ? " add" : " delete"));
      SetUp();
      MakeThreeEntries();
      std::vector<uint8_t> bytes(block, block + ReadU32(block));
      c.damage(bytes, static_cast<size_t>(Shown(kList).record.value - block));
      block = grid.Adopt(bytes);
      const uint32_t answer = Press(button);
      EXPECT_EQ(answer, button == kAdd ? c.addAnswer : c.deleteAnswer);
      if (answer == 0) {
        EXPECT_EQ(std::vector<uint8_t>(block, block + grid.size()), bytes);
      }
      TearDown();
    }
  }
}

}  // namespace
