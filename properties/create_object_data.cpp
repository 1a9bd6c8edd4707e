// A new object's stored block: one record per descriptor property, in descriptor order, holding
// the descriptor defaults, written over the host's freshly allocated block. Property sets are
// not built yet: a "PropertySets" block in the descriptor is not consulted, so every combo box
// gets an ordinary list value.
#include "core/framework_state.h"
#include "core/json_reader.h"
#include "host/host_interface.h"
#include "properties/edit_data.h"
#include "properties/property_types.h"
#include "services/messages.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Kestrune::Properties {
namespace {

constexpr int kResizeRequest = 5;
constexpr int kInitialisationErrorResize = 12;

// An integer as is, a real number truncated toward zero, both held to the 32-bit range;
// anything else 0.
int32_t DefaultInt32(const Json::Value& number) {
  double value = 0;
  if (number.type() == Json::Type::Integer) {
    const int64_t integer = number.asInteger();
    return static_cast<int32_t>(std::clamp<int64_t>(integer, INT32_MIN, INT32_MAX));
  }
  if (number.type() != Json::Type::Double) return 0;
  value = std::trunc(number.asDouble());
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// A number held to the float range (a double beyond it has no float value).
float DefaultFloat(const Json::Value& number) {
  const double value = number.asDouble();
  if (std::isnan(value)) return 0.0f;
  return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

std::string StringOf(const Json::Value& value) {
  return std::string(value.asString(), value.stringLength());
}

StoredRecord DefaultRecord(const Json::Value& entry, size_t jsonIndex) {
  const std::string_view type = TypeTextOf(entry);
  const StoredValueKind kind = StoredValueKindOf(type);
  const int typeId = FindPropertyTypeId(type);
  const Json::Value& defaultState = entry["DefaultState"];

  StoredRecord record;
  record.typeId = static_cast<uint16_t>(typeId < 0 ? TypeStartItem : typeId);
  record.jsonIndex = static_cast<uint16_t>(jsonIndex);
  record.checked = kind == StoredValueKind::Checkbox ? defaultState.asBool() : entry["CheckboxDefaultState"].asBool();
  if (kind == StoredValueKind::None) return record;

  const Json::Value& title = entry["Title"];
  record.name.assign(title.asString(), std::min(title.stringLength(), kMaxStoredTitleBytes));
  switch (kind) {
    case StoredValueKind::Text: {
      const std::string text = StringOf(defaultState);
      record.value.assign(text.begin(), text.end());
      break;
    }
    case StoredValueKind::List:
      record.value = EncodeListItemValue(StringOf(defaultState));
      break;
    case StoredValueKind::Number:
      record.value = EncodeInt32Value(DefaultInt32(defaultState));
      break;
    case StoredValueKind::Real:
      record.value = EncodeFloatValue(DefaultFloat(defaultState));
      break;
    case StoredValueKind::Size:
      record.value = EncodeSizeValue(DefaultInt32(defaultState[0]), DefaultInt32(defaultState[1]));
      break;
    case StoredValueKind::Images:
      record.value = EncodeImageListValue(DefaultImageCount(entry));
      break;
    case StoredValueKind::None:
    case StoredValueKind::Checkbox:
    case StoredValueKind::Unknown:
      break;
  }
  return record;
}

}  // namespace

std::vector<StoredRecord> DefaultRecords(const Json::Value& properties) {
  std::vector<StoredRecord> records;
  const size_t count = properties.type() == Json::Type::Array ? properties.length() : 0;
  records.reserve(count);
  for (size_t i = 0; i < count; ++i) records.push_back(DefaultRecord(properties[i], i));
  return records;
}

BuiltBlock BuildDefaultBlock(const Json::Value& properties, uint32_t identifier) {
  const size_t count = properties.type() == Json::Type::Array ? properties.length() : 0;
  if (count > UINT16_MAX) {
    BuiltBlock refused;
    refused.status = BuildStatus::TooManyRecords;
    return refused;
  }
  const PropertyHashes hashes = ComputePropertyHashes(properties);
  return BuildStoredBlock(DefaultRecords(properties), hashes.propertyListHash, hashes.typeListHash, identifier);
}

int CreateObjectDataFromProperties(const Json::Value& properties, Host::mV* mV, void* editData) {
  if (editData == nullptr) return -1;
  uint8_t* hostBlock = static_cast<uint8_t*>(editData);
  const uint32_t identifier = ReadU32(hostBlock + Layout::kIdentifierWord);
  const BuiltBlock built = BuildDefaultBlock(properties, identifier);
  if (built.status != BuildStatus::Ok) return -1;

  const size_t sizeBytes = built.bytes.size();
  const uint32_t hostSize = ReadU32(hostBlock + Layout::kSizeWord);
  if (hostSize == sizeBytes) {
    std::memcpy(hostBlock, built.bytes.data(), sizeBytes);
    return 0;
  }

  ErrorBox(u"EDITDATA size mismatch",
           u"Fusion provided an EDITDATA of %zu bytes, Props sizeBytes is %zu, but GetEDITDATASizeFromJSON calculation "
           u"was %hu bytes expected.\nThis is a Kestrune bug!",
           static_cast<size_t>(hostSize), sizeBytes, static_cast<unsigned>(GetEDITDATASizeFromProperties(properties)));
  void* resized = nullptr;
  if (mV != nullptr && mV->request != nullptr)
    resized =
        reinterpret_cast<void*>(mV->request(mV, kResizeRequest, editData, reinterpret_cast<Host::HostWord>(editData),
                                            static_cast<Host::HostWord>(sizeBytes), 0));
  if (resized == nullptr) {
    ErrorBox(u"Initialisation failure", u"Initialising extension failed: error %d.", kInitialisationErrorResize);
    return -1;
  }
  std::memcpy(resized, built.bytes.data(), sizeBytes);
  return 0;
}

int CreateObjectData(Host::mV* mV, void* editData) {
  return CreateObjectDataFromProperties(CurrentLanguage()["Properties"], mV, editData);
}

}  // namespace Kestrune::Properties
