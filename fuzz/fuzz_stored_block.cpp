// libFuzzer target for stored edit-time blocks, which come from project files: arbitrary bytes
// are viewed as a whole EDITDATA, walked by position, JSON index (both forms) and title, read
// as the run-time read does, and rewritten with one value replaced.
//
// The bytes are copied into a heap block of exactly their size, so any read past the end trips
// AddressSanitizer. Checks, aborting on any violation:
// - a readable view's records start after its header and end at or before the readable size;
// - every record a walk finds lies wholly inside the view and carries what was asked for
//   (its position below propCount, its JSON index, its title);
// - replacing the first record's value gives a readable block of the new size holding the new
//   value and the same number of records.
#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_context.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
#include "support/stored_block_edits.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Kestrune::Properties;

void Check(bool condition) {
  if (!condition) std::abort();
}

int QuietBox(void*, void*, const char16_t*, const char16_t*, unsigned) {
  return Kestrune::Platform::AnswerOk;
}

// The descriptor the run-time reads consult: one property of each kind a read handles.
const Kestrune::Json::Value& Properties() {
  static const char text[] = R"({"Properties": [
    {"Title":"XML","Type":"Editbox String Multiline","DefaultState":" "},
    {"Title":"Enabled","Type":"Checkbox"},
    {"Title":"Quality","Type":"Combo Box","DefaultState":"Low"},
    {"Title":"Count","Type":"Editbox Number"},
    {"Title":"Name","Type":"Editbox String"},
    {"Title":"Heading","Type":"Text"}]})";
  static const Kestrune::Json::Value* root = [] {
    Kestrune::Platform::InstallSink({QuietBox, nullptr, nullptr, nullptr});
    return Kestrune::Json::Parse(nullptr, text, sizeof text - 1, nullptr, 0);
  }();
  return (*root)["Properties"];
}

void CheckRecord(const StoredBlockView& view, const RecordView& record) {
  Check(record.offset >= view.firstRecordOffset());
  Check(record.recordSize >= Layout::kRecordHeadSize + record.nameLength);
  Check(record.offset + record.recordSize <= view.end());
  Check(record.value + record.valueSize == view.data() + record.offset + record.recordSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Kestrune::Json::Value& properties = Properties();
  std::vector<uint8_t> block(data, data + size);
  const StoredBlockView view(block.data(), block.size());
  if (view.readable()) {
    Check(view.firstRecordOffset() >= view.checkboxOffset());
    Check(view.firstRecordOffset() <= view.end() && view.end() <= size);
  }

  for (size_t position = 0; position < 64; ++position) {
    const RecordSearch search = FindRecordByPosition(view, position);
    if (!search.found) continue;
    Check(position < view.propCount() && search.position == position);
    CheckRecord(view, search.record);
    const NameSearch byName =
        FindJsonIndexByName(view, reinterpret_cast<const char*>(search.record.name), search.record.nameLength);
    Check(byName.found && byName.position <= position && byName.record.nameLength == search.record.nameLength);
  }
  for (size_t jsonIndex = 0; jsonIndex < 8; ++jsonIndex) {
    for (WalkForm form : {WalkForm::Editing, WalkForm::ReadOnly}) {
      const RecordSearch search = FindRecordByJsonIndex(view, jsonIndex, form);
      if (!search.found) continue;
      Check(search.record.jsonIndex == jsonIndex && search.position < view.propCount());
      CheckRecord(view, search.record);
      if (search.hasNameList) CheckRecord(view, search.nameList);
    }
  }

  for (const char* title : {"XML", "Enabled", "Quality", "Count", "Name", "Heading"})
    GetPropertyStrWithin(PropertyContext(properties, nullptr, u"fuzz"), block.data(), block.size(), title, std::strlen(title));

  const std::vector<uint8_t> value = {'L', 'n', 'e', 'w'};
  const BuiltBlock replaced = QuilletTest::WithValueAt(block.data(), block.size(), 0, value);
  if (replaced.status == BuildStatus::Ok) {
    const StoredBlockView after(replaced.bytes.data(), replaced.bytes.size());
    Check(after.version() == BlockVersion::V2 && after.propCount() == view.propCount());
    Check(after.sizeBytes() == replaced.bytes.size());
    const RecordSearch first = FindRecordByPosition(after, 0);
    Check(first.found && first.record.valueSize == value.size() &&
          std::memcmp(first.record.value, value.data(), value.size()) == 0);
  }
  return 0;
}
