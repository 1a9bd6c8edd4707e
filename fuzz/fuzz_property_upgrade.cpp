// libFuzzer target for the property upgrade engine, whose old data comes from project files
// and whose descriptor comes from extension authors. An input is either a whole old EDITDATA
// (converted for a fixed descriptor), or a descriptor's language-block JSON, a zero byte, and
// an old EDITDATA (converted for that descriptor, after the start-up's set and list checks).
//
// The old data is copied into a heap block of exactly its size with its size word set to that
// size, so any read past the end trips AddressSanitizer. Checks, aborting on any violation:
// - every built block is a valid version-2 block: size word and sizeBytes equal its size, one
//   record per descriptor property in order, each record inside the block;
// - a new object's block (no old data) is below 65535 bytes, and its size is what the size
//   computation tells the host;
// - for the fixed descriptor, a built block read back by the engine gives the same values and
//   the same checkboxes.
#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_context.h"
#include "properties/descriptor/property_data.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block.h"
#include "properties/upgrade/upgrade_engine.h"
#include "xml_object/legacy_prop_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace Kestrune;
using namespace Kestrune::Properties;

void Check(bool condition) {
  if (!condition) std::abort();
}

int QuietBox(void*, void*, const char16_t*, const char16_t*, unsigned) {
  return Platform::AnswerOk;
}

const Json::Value& FixedLanguage() {
  static const char text[] = R"({"Properties": [
    {"Title":"XML","Type":"Editbox String Multiline","DefaultState":" "},
    {"Title":"Enabled","Type":"Checkbox","DefaultState":true},
    {"Title":"Quality","Type":"Combo Box","Items":["Low","High"],"DefaultState":"Low"},
    {"Title":"Count","Type":"Editbox Number","DefaultState":3,"CheckboxDefaultState":false},
    {"Title":"Label","OldTitle":"Name","Type":"Editbox String","DefaultState":"x"},
    {"Title":"Heading","Type":"Text"},
    {"Title":"Area","Type":"Size","DefaultState":[4,5]},
    {"Title":"Ratio","Type":"Edit spin float","DefaultState":0.5},
    {"Title":"Pictures","Type":"Image List","NumImages":2}]})";
  static const Json::Value* root = [] {
    Platform::InstallSink({QuietBox, nullptr, nullptr, nullptr});
    return Json::Parse(nullptr, text, sizeof text - 1, nullptr, 0);
  }();
  return *root;
}

void CheckBlock(const std::vector<uint8_t>& block, size_t count) {
  Check(block.size() >= kEmptyBlockSize);
  Check(ReadU32(&block[Layout::kSizeWord]) == block.size());
  Check(ReadU32(&block[kSmartHeaderOffset + Layout::kSizeBytes]) == block.size());
  Check(ReadU16(&block[kSmartHeaderOffset + Layout::kPropCount]) == count);
  StoredBlockView view(block.data(), block.size());
  Check(view.readable());
  size_t at = view.firstRecordOffset();
  for (size_t i = 0; i < count; ++i) {
    RecordView record;
    Check(view.RecordAt(at, record));
    Check(record.jsonIndex == i);
    at += record.recordSize;
  }
  Check(at == block.size());
}

UpgradeOutcome Run(const Json::Value& properties, const PropertyData& data, std::vector<uint8_t>* old) {
  UpgradeInputs inputs;
  inputs.oldEditData = old ? old->data() : nullptr;
  inputs.oldSize = old ? old->size() : 0;
  inputs.properties = &properties;
  inputs.propertyData = &data;
  inputs.userConverter = GetUserConverter();
  inputs.upgradeExtraEditData = UpgradeExtraEditData;
  return UpgradeEditData(inputs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const Json::Value& fixed = FixedLanguage();
  const Json::Value* parsed = nullptr;
  const Json::Value* language = &fixed;
  const uint8_t* oldBytes = bytes;
  size_t oldSize = size;
  if (size > 0 && bytes[0] == '{') {
    const void* zero = std::memchr(bytes, 0, size);
    const size_t jsonSize = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes) : size;
    parsed = Json::Parse(nullptr, reinterpret_cast<const char*>(bytes), jsonSize, nullptr, 0);
    if (!parsed) return 0;
    language = parsed;
    oldBytes = bytes + jsonSize + (zero ? 1 : 0);
    oldSize = size - jsonSize - (zero ? 1 : 0);
  }
  const Json::Value& properties = (*language)["Properties"];
  PropertyData data;
  BuildPropertyData(data, *language, u"fuzz");
  const size_t count = properties.type() == Json::Type::Array ? properties.length() : 0;

  // A new object's block.
  UpgradeOutcome fresh = Run(properties, data, nullptr);
  if (fresh.built) {
    CheckBlock(fresh.block, count);
    Check(fresh.block.size() < 65535);
    // The size told to the host comes from the same build (sets need the published state).
    if (data.sets.empty()) Check(GetEDITDATASizeFromJSON(PropertyContext(properties, nullptr, u"fuzz")) == fresh.block.size());
  }

  // The old data, as the host hands it over (its size word is its size).
  if (oldSize >= Layout::kHostHeaderSize) {
    std::vector<uint8_t> old(oldBytes, oldBytes + oldSize);
    WriteU32(old.data(), static_cast<uint32_t>(old.size()));
    UpgradeOutcome upgraded = Run(properties, data, &old);
    if (upgraded.built) {
      CheckBlock(upgraded.block, count);
      if (language == &fixed) {
        std::vector<uint8_t> again = upgraded.block;
        WriteU32(&again[Layout::kExtVersion], 0x101);
        WriteU32(&again[kSmartHeaderOffset + Layout::kPropertyListHash], 0);
        UpgradeOutcome reread = Run(properties, data, &again);
        Check(reread.built);
        // Equal but for the checkbox bits of properties without a checkbox, which carry nothing.
        Check(reread.block.size() == upgraded.block.size());
        const size_t bits = kEmptyBlockSize;
        for (size_t i = 0; i < reread.block.size(); ++i)
          if (i != Layout::kMaxSizeWord && (i < Layout::kMaxSizeWord || i >= Layout::kMaxSizeWord + 4) && i != bits &&
              i != bits + 1)
            Check(reread.block[i] == upgraded.block[i]);
        const uint8_t withCheckbox = 0x02 | 0x08;  // Enabled and Count
        Check((reread.block[bits] & withCheckbox) == (upgraded.block[bits] & withCheckbox));
      }
    }
  }
  Json::Release(parsed);
  return 0;
}
