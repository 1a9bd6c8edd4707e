// The size of a new object's stored block, told to the host before it allocates the block. The
// size is that of the block the upgrade engine builds without old data, so the two agree by
// construction; the per-type walk remains for its reports (types without a known stored form)
// and for a descriptor too large to build.
#include "core/framework_state.h"
#include "core/json_reader.h"
#include "services/process_facts.h"
#include "platform/platform.h"
#include "properties/edit_data.h"
#include "properties/property_types.h"
#include "services/messages.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Kestrune::Properties {

uint16_t DefaultImageCount(const Json::Value& entry) {
  const Json::Value& number = entry["NumImages"];
  double count = 0;
  if (number.type() == Json::Type::Integer)
    count = static_cast<double>(number.asInteger());
  else if (number.type() == Json::Type::Double)
    count = std::trunc(number.asDouble());
  if (!(count > 0)) return 0;  // negative, zero and NaN
  return static_cast<uint16_t>(std::min(count, 65535.0));
}

uint16_t GetEDITDATASizeFromProperties(const Json::Value& properties) {
  const size_t count = properties.type() == Json::Type::Array ? properties.length() : 0;
  uint64_t size = kEmptyBlockSize + CheckboxBytes(count);
  for (size_t i = 0; i < count; ++i) {
    const Json::Value& entry = properties[i];
    const std::string_view type = TypeTextOf(entry);
    size += Layout::kRecordHeadSize;
    const StoredValueKind kind = StoredValueKindOf(type);
    if (kind == StoredValueKind::None) continue;
    size += std::min(entry["Title"].stringLength(), kMaxStoredTitleBytes);

    const Json::Value& defaultState = entry["DefaultState"];
    switch (kind) {
      case StoredValueKind::Checkbox:
        break;
      case StoredValueKind::Text:
        size += defaultState.stringLength();
        break;
      case StoredValueKind::List:
        size += 1 + defaultState.stringLength();
        break;
      case StoredValueKind::Number:
      case StoredValueKind::Real:
        size += 4;
        break;
      case StoredValueKind::Size:
        size += 8;
        break;
      case StoredValueKind::Images:
        size += 2 + 2 * uint64_t{DefaultImageCount(entry)};
        break;
      case StoredValueKind::None:
      case StoredValueKind::Unknown: {
        const std::string typeText(type);
        ErrorBox(u"GetEDITDATASizeFromJSON failed",
                 u"Calculation of edittime property size can't understand property type \"%s\". (%s)",
                 Platform::Utf8ToUtf16(typeText).c_str(), CurrentLanguageName.c_str());
        break;
      }
    }
  }
  const BuiltBlock built = BuildDefaultBlock(properties, 0);
  if (built.status == BuildStatus::Ok) size = built.bytes.size();
  if (size >= kEditDataSizeLimit)
    ErrorBox(u"EDITDATA too large!",
             u"The JSON extension properties use more than %u bytes to store, and are too large for Fusion. (%s)",
             static_cast<unsigned>(kEditDataSizeLimit), CurrentLanguageName.c_str());
  return static_cast<uint16_t>(size & 0xFFFFu);
}

uint16_t GetEDITDATASizeFromJSON() {
  return GetEDITDATASizeFromProperties(CurrentLanguage()["Properties"]);
}

}  // namespace Kestrune::Properties
