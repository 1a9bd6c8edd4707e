// The size of a new object's stored block, told to the host before it allocates the block. The
// size is that of the block the upgrade engine builds without old data, so the two agree by
// construction; the per-type walk remains for its reports (types without a known stored form)
// and for a descriptor too large to build.
#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_context.h"
#include "properties/descriptor/property_types.h"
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

uint16_t GetEDITDATASizeFromJSON(const PropertyContext& context) {
  const size_t count = context.Count();
  uint64_t size = kEmptyBlockSize + CheckboxBytes(count);
  for (size_t i = 0; i < count; ++i) {
    const Json::Value& entry = context.Entry(i);
    const TypeFacts facts = context.Facts(i);
    size += Layout::kRecordHeadSize;
    if (facts.IsStatic()) continue;
    size += std::min(entry["Title"].stringLength(), kMaxStoredTitleBytes);

    const Json::Value& defaultState = entry["DefaultState"];
    switch (facts.kind) {
      case StorageKind::Checkbox:
        break;
      case StorageKind::Text:
        size += defaultState.stringLength();
        break;
      case StorageKind::List:
        size += 1 + defaultState.stringLength();
        break;
      case StorageKind::Number:
      case StorageKind::Real:
      case StorageKind::Size:
        size += facts.Row().valueWidth;
        break;
      case StorageKind::Images:
        size += 2 + 2 * uint64_t{DefaultImageCount(entry)};
        break;
      case StorageKind::Static:
      case StorageKind::Font:
      case StorageKind::Custom:
      case StorageKind::Reserved: {
        const std::string typeText(context.TypeText(i));
        ErrorBox(u"GetEDITDATASizeFromJSON failed",
                 u"Calculation of edittime property size can't understand property type \"%s\". (%s)",
                 Platform::Utf8ToUtf16(typeText).c_str(), context.LanguageName().c_str());
        break;
      }
    }
  }
  const BuiltBlock built = BuildDefaultBlock(context, 0);
  if (built.status == BuildStatus::Ok) size = built.bytes.size();
  if (size >= kEditDataSizeLimit)
    ErrorBox(u"EDITDATA too large!",
             u"The JSON extension properties use more than %u bytes to store, and are too large for Fusion. (%s)",
             static_cast<unsigned>(kEditDataSizeLimit), context.LanguageName().c_str());
  return static_cast<uint16_t>(size & 0xFFFFu);
}

}  // namespace Kestrune::Properties
