// The identifier array the image-list editor fills has exactly `maximum` slots (after the count
// slot); the maximum is clamped to what a record can store, stored identifiers beyond it are
// not copied in, and a count handed back is checked against it before any identifier is read.
#include "properties/grid/image_list_editing.h"

#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/grid/change_property_value.h"
#include "services/messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Kestrune::Properties {
namespace {

// An integer, or a real number truncated toward zero (held to the 64-bit range); else 0.
int64_t JsonInt64OrZero(const Json::Value& value) {
  if (value.type() == Json::Type::Integer) return value.asInteger();
  if (value.type() != Json::Type::Double) return 0;
  const double number = std::trunc(value.asDouble());
  if (std::isnan(number)) return 0;
  if (number <= -9223372036854775808.0) return INT64_MIN;
  if (number >= 9223372036854775808.0) return INT64_MAX;
  return static_cast<int64_t>(number);
}

// A count or dimension as the host takes it: the number as an unsigned 32-bit value, at least 1.
uint32_t AtLeastOne(int64_t number) {
  const uint32_t value = static_cast<uint32_t>(static_cast<uint64_t>(number));
  return value < 2 ? 1 : value;
}

bool IsTrue(const Json::Value& value) {
  return value.type() == Json::Type::Boolean && value.asBool();
}

std::u16string Wide(const Json::Value& text) {
  if (text.type() != Json::Type::String) return std::u16string();
  return Platform::Utf8ToUtf16(text.asString(), text.stringLength());
}

// The titles of "ImageTitles" one after the other, and the table pointing at them.
struct TitleTable {
  std::u16string texts;
  std::vector<const char16_t*> pointers;
};
void BuildTitleTable(const Json::Value& titles, TitleTable& table) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < titles.length(); ++i) {
    starts.push_back(table.texts.size());
    table.texts += Wide(titles[i]);
    table.texts.push_back(u'\0');
  }
  for (size_t start : starts) table.pointers.push_back(table.texts.data() + start);
  table.pointers.push_back(nullptr);
}

}  // namespace

ImageEditorSettings ReadImageEditorSettings(const Json::Value& entry) {
  ImageEditorSettings settings;
  const int64_t largest = std::max(JsonInt64OrZero(entry["NumImages"]), JsonInt64OrZero(entry["MaxNumImages"]));
  settings.maximum = std::min(AtLeastOne(largest), kMaxImagesPerProperty);
  const Json::Value& size = entry["ImageSize"];
  if (size.type() == Json::Type::Array) {
    settings.width = AtLeastOne(JsonInt64OrZero(size[size_t{0}]));
    settings.height = AtLeastOne(JsonInt64OrZero(size[size_t{1}]));
  }
  const struct {
    const char* key;
    uint32_t bits;
  } flags[] = {{"FixedImageSize", Host::ImageOptionFixedSize},
               {"HotSpotAndActionPoint", Host::ImageOptionHotSpot | Host::ImageOptionActionPoint},
               {"16Colors", Host::ImageOption16Colors},
               {"FixedNumOfImages", Host::ImageOptionFixedCount},
               {"NoTransparentColor", Host::ImageOptionNoTransparentColour},
               {"NoAlphaChannel", Host::ImageOptionNoAlpha},
               {"AllowEmpty", Host::ImageOptionAllowEmpty}};
  for (const auto& flag : flags)
    if (IsTrue(entry[flag.key])) settings.options |= flag.bits;
  if (settings.maximum == 1) settings.options |= Host::ImageOptionFixedCount;
  return settings;
}

uint32_t EditImageListProperty(const PropertyContext& context, Host::mV* mV, HostBlock& block, size_t jsonIndex,
                               const RecordView& record, const Json::Value& entry) {
  if (mV == nullptr) return 0;
  const ImageEditorSettings settings = ReadImageEditorSettings(entry);
  const std::u16string caption = Wide(entry["WindowTitle"]);
  const char16_t* shownCaption = caption.empty() ? nullptr : caption.c_str();
  // The identifiers the record really holds, whatever its count word claims.
  const size_t storedCount =
      record.valueSize >= 2 ? std::min<size_t>(ReadU16(record.value), (record.valueSize - 2) / 2) : 0;

  if (settings.maximum == 1) {
    if (mV->editImage == nullptr) return 0;
    Host::SingleImageRequest request{};
    request.size = sizeof request;
    request.caption = shownCaption;
    request.image = storedCount > 0 ? ReadU16(record.value + 2) : 0;
    request.options = settings.options;
    request.width = settings.width;
    request.height = settings.height;
    const int answer = mV->editImage(block.bytes, &request, mV->window);
    if (answer == 1) {
      uint8_t value[4];
      WriteU16(value, 1);
      WriteU16(value + 2, request.image);
      ChangePropertyValue(context, mV, block, jsonIndex, value, sizeof value);
    }
    return static_cast<uint32_t>(answer);
  }

  if (mV->editImageList == nullptr) return 0;
  TitleTable titles;
  const Json::Value& imageTitles = entry["ImageTitles"];
  if (imageTitles.type() == Json::Type::Array) BuildTitleTable(imageTitles, titles);
  // Slot 0 takes the count afterwards, so the new value is the array from slot 0 on.
  std::vector<uint16_t> slots;
  try {
    slots.assign(static_cast<size_t>(settings.maximum) + 1, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const size_t copied = std::min<size_t>(storedCount, settings.maximum);
  for (size_t i = 0; i < copied; ++i) slots[i + 1] = ReadU16(record.value + 2 + 2 * i);

  Host::ImageListRequest request{};
  request.size = sizeof request;
  request.caption = shownCaption;
  request.count = static_cast<uint32_t>(copied);
  request.maximum = settings.maximum;
  request.images = slots.data() + 1;
  request.titles = titles.pointers.empty() ? nullptr : titles.pointers.data();
  request.options = settings.options;
  request.width = settings.width;
  request.height = settings.height;
  const int answer = mV->editImageList(block.bytes, &request, mV->window);
  if (answer != 1) return static_cast<uint32_t>(answer);
  if (request.count > settings.maximum) {
    ErrorBox(u"Property error", u"The image editor answered %u images for at most %u; the images were not changed.",
             static_cast<unsigned>(request.count), static_cast<unsigned>(settings.maximum));
    return 0;
  }
  std::vector<uint8_t> value(2 + 2 * static_cast<size_t>(request.count));
  WriteU16(value.data(), static_cast<uint16_t>(request.count));
  for (size_t i = 0; i < request.count; ++i) WriteU16(value.data() + 2 + 2 * i, slots[i + 1]);
  ChangePropertyValue(context, mV, block, jsonIndex, value.data(), value.size());
  return static_cast<uint32_t>(answer);
}

}  // namespace Kestrune::Properties
