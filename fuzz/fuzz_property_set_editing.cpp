// libFuzzer target for editing property sets in a stored block from a project file: add,
// delete and select in the order the input gives, on a block that is either the input's bytes
// or a block of three entries with the input's bytes XORed into it.
//
// Input: byte 0 picks the block (even: the bytes after the operations; odd: the built block,
// patched), bytes 1-4 are operations (0 add, 1 delete, 2 and above: select entry op - 2), the
// rest the block bytes or patch. The host's size word always tells the true size. Checks,
// aborting on any violation:
// - an edit that answers 0 leaves every byte of the block as it was;
// - an edit of a block that read back whole leaves a block that reads back whole: version 2,
//   sizeBytes equal to the size word, every record within propCount found, the last ending at
//   sizeBytes.
#include "core/framework_state.h"
#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/grid/property_set_editing.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
#include "support/fake_grid.h"
#include "support/test_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace Kestrune::Properties;

void Check(bool condition) {
  if (!condition) std::abort();
}

int QuietBox(void*, void*, const char16_t*, const char16_t*, unsigned) {
  return Kestrune::Platform::AnswerOk;
}

constexpr size_t kAdd = 0, kDelete = 1, kList = 2;

const char kDescriptor[] = R"({"L":{"About":{"Name":"F"},"Properties":[
    {"Title":"Add","Type":"Edit button"},{"Title":"Delete","Type":"Edit button"},
    {"Title":"List","Type":"Combo Box"},
    {"Title":"Name","Type":"Editbox String","DefaultState":"new"},
    {"Title":"Value","Type":"Editbox Number","DefaultState":7},
    {"Title":"Flag","Type":"Checkbox","DefaultState":true},
    {"Title":"After","Type":"Checkbox","DefaultState":false}],
  "PropertySets":[{"SetName":"Things","AddButton":"Add","DeleteButton":"Delete","EntryList":"List",
    "EntryName":"Name","StartItem":"Name","EndItem":"Flag"}]}})";

// A block with three entries of the set, built through the buttons themselves.
const std::vector<uint8_t>& ThreeEntries() {
  static const std::vector<uint8_t> block = [] {
    QuilletTest::FakeGrid grid;
    grid.Adopt(BuildDefaultBlock(QuilletTest::Published(), 0).bytes);
    for (int i = 0; i < 2; ++i) {
      HostBlock host = grid.hostBlock();
      Check(PropertySetButton(QuilletTest::Published(), grid.mV(), host, kAdd) == 1);
    }
    return std::vector<uint8_t>(grid.block(), grid.block() + grid.size());
  }();
  return block;
}

bool ReadsBackWhole(const uint8_t* block, size_t size) {
  const StoredBlockView view(block, size);
  if (view.version() != BlockVersion::V2 || view.sizeBytes() != size) return false;
  size_t end = view.firstRecordOffset();
  for (size_t p = 0; p < view.propCount(); ++p) {
    const RecordSearch record = FindRecordByPosition(view, p);
    if (!record.found) return false;
    end = record.record.offset + record.record.recordSize;
  }
  return end == view.sizeBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    Kestrune::Platform::InstallSink({QuietBox, nullptr, nullptr, nullptr});
    Check(QuilletTest::UseDescriptor(kDescriptor) != nullptr);
    return true;
  }();
  (void)ready;
  if (size < 5) return 0;

  std::vector<uint8_t> bytes;
  if (data[0] % 2 == 0) {
    bytes.assign(data + 5, data + size);
  } else {
    bytes = ThreeEntries();
    for (size_t k = 5; k < size; ++k) bytes[(k - 5) % bytes.size()] ^= data[k];
  }
  if (bytes.size() < 4) return 0;
  WriteU32(bytes.data(), static_cast<uint32_t>(bytes.size()));

  QuilletTest::FakeGrid grid;
  uint8_t* block = grid.Adopt(bytes);
  for (size_t op = 1; op < 5; ++op) {
    const std::vector<uint8_t> before(block, block + grid.size());
    const bool wasWhole = ReadsBackWhole(block, grid.size());
    uint32_t changed = 0;
    HostBlock host = grid.hostBlock();
    if (data[op] <= kDelete) {
      changed = PropertySetButton(QuilletTest::Published(), grid.mV(), host, data[op] == 0 ? kAdd : kDelete);
      block = host.bytes;
      Check(block == grid.block() && host.size == grid.size());
    } else {
      const RecordSearch list = FindRecordByJsonIndex(host.View(), kList, WalkForm::Editing);
      if (list.found)
        SelectSetEntry(QuilletTest::Published(), grid.mV(), host, list.record.offset,
                       static_cast<uint16_t>(data[op] - 2));
      changed = 1;  // selecting writes the shown entry
    }
    if (changed == 0) Check(std::vector<uint8_t>(block, block + grid.size()) == before);
    if (wasWhole) Check(ReadsBackWhole(block, grid.size()));
  }
  return 0;
}
