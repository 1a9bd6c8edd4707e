// Stored smart blocks are outside input: the header, the checkbox bits and every record head,
// title and value are checked against the readable size before the first read, once, in
// Initialize; later reads use only the checked record list.
//
// A record whose value does not have its type's fixed width is not used (the property falls to
// its default), a stored integer read into a float property is converted by value, and a
// property set's name list is brought back to one entry, since only the first stored copy of a
// set is matched by title.
#include "properties/upgrade/smart_property_reader.h"

#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/upgrade/json_property_reader.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
#include "services/messages.h"

#include <cstring>
#include <string>

namespace Kestrune::Properties {
namespace {

std::string_view TextOf(const Json::Value& value) {
  return std::string_view(value.asString(), value.stringLength());
}

bool IsIntegerTypeId(uint16_t id) {
  return id == TypeEditboxNumber || id == TypeEditSlider || id == TypeEditSpin;
}

}  // namespace

void SmartPropertyReader::Initialize(ConverterContext* context, ReaderResult& result) {
  context_ = context;
  records_.clear();
  names_ = TitleIndex();
  result.status = ReaderStatus::Excluded;
  const uint8_t* old = context->oldEditData;
  const size_t size = context->oldSize;
  if (!old || size < Layout::kHostHeaderSize) return;
  const uint32_t privateWord = ReadU32(old + Layout::kPrivateDataWord);
  if (privateWord == 0 || privateWord >= ReadU32(old + Layout::kSizeWord)) return;
  const size_t offset = context->oldPropertiesOffset;
  if (offset == 0 || offset > size || size - offset < Layout::kHeaderSizeV1) return;
  const uint32_t tag = ReadU32(old + offset);
  if (tag != kVersionTagV1 && tag != kVersionTagV2) return;
  versionOne_ = tag == kVersionTagV1;
  const size_t headerSize = versionOne_ ? Layout::kHeaderSizeV1 : Layout::kHeaderSizeV2;
  const size_t headSize = versionOne_ ? Layout::kRecordHeadSizeV1 : Layout::kRecordHeadSize;
  const size_t nameLengthField = versionOne_ ? Layout::kRecordNameLengthV1 : Layout::kRecordNameLength;
  const size_t count = ReadU16(old + offset + Layout::kPropCount);
  checkboxOffset_ = offset + headerSize;
  size_t at = checkboxOffset_ + CheckboxBytes(count);
  if (size - offset < headerSize || at > size) {
    result.SetError(u"SmartPropertyReader: failed to read Data for property %zu / %zu.\n", size_t{0}, count);
    return;
  }
  records_.reserve(count);
  for (size_t position = 0; position < count; ++position) {
    bool valid = size - at >= headSize;
    uint32_t recordSize = 0;
    uint8_t nameLength = 0;
    if (valid) {
      recordSize = ReadU32(old + at + Layout::kRecordSize);
      nameLength = old[at + nameLengthField];
      valid = recordSize >= headSize + nameLength && recordSize <= size - at;
    }
    if (!valid) {
      records_.clear();
      result.SetError(u"SmartPropertyReader: failed to read Data for property %zu / %zu.\n", position, count);
      return;
    }
    const size_t valueOffset = at + headSize + nameLength;
    records_.push_back(
        {ReadU16(old + at + Layout::kRecordTypeId), at + headSize, nameLength, valueOffset, at + recordSize - valueOffset});
    at += recordSize;
  }
  std::vector<std::string_view> names;
  names.reserve(records_.size());
  for (const Record& record : records_)
    names.emplace_back(reinterpret_cast<const char*>(old + record.nameOffset), record.nameLength);
  names_ = TitleIndex(std::move(names));
  result.SetConverted(nullptr, 0, nullptr, -1);
}

int SmartPropertyReader::Checkbox(size_t position) const {
  return (context_->oldEditData[checkboxOffset_ + position / 8] >> (position % 8)) & 1;
}

long SmartPropertyReader::Match(size_t index, uint16_t& wanted) const {
  const Json::Value& entry = (*context_->jsonProperties)[index];
  const int id = FindPropertyTypeId(TypeTextOf(entry));
  if (id < 1) return -2;
  wanted = static_cast<uint16_t>(id);
  const auto compatible = [this, wanted](size_t k) { return AreTypesCompatible(records_[k].typeId, wanted); };
  const std::string_view oldTitle = TextOf(entry["OldTitle"]);
  if (!oldTitle.empty()) {
    const long found = names_.First(oldTitle, compatible);
    if (found >= 0) return found;
  }
  const std::string title = IsStaticType(TypeTextOf(entry)) ? std::string() : std::string(TextOf(entry["Title"]));
  if (title.empty()) return -1;
  // Titles longer than a record holds were stored cut; the first record with either form wins.
  const long byTitle = names_.First(title, compatible);
  const std::string storedTitle = RecordTitle(entry);
  const long byStoredTitle = storedTitle == title ? -1 : names_.First(storedTitle, compatible);
  if (byTitle < 0) return byStoredTitle;
  return byStoredTitle < 0 || byTitle < byStoredTitle ? byTitle : byStoredTitle;
}

void SmartPropertyReader::ReadProperty(size_t index, ReaderResult& result) {
  const Json::Value& entry = (*context_->jsonProperties)[index];
  uint16_t wanted = 0;
  const long match = Match(index, wanted);
  if (match == -2) {
    const std::string type(TypeTextOf(entry));
    result.SetError(
        u"SmartPropertyReader: failed to read Data for property %zu. Type ID in JSON %s could not be converted to "
        u"ID.\n",
        index, Platform::Utf8ToUtf16(type).c_str());
    return;
  }
  if (match < 0) {
    VerboseLog(
        u"SmartPropertyReader: property ID %zu couldn't be found by title \"%hs\" or old title \"%hs\". Passing "
        u"it on for reset.\n",
        index, entry["Title"].asString(), entry["OldTitle"].asString());
    result.status = ReaderStatus::Delegate;
    return;
  }
  const Record& record = records_[static_cast<size_t>(match)];
  const uint8_t* value = context_->oldEditData + record.valueOffset;
  const int checkbox = Checkbox(static_cast<size_t>(match));
  const bool storedList = IsListTypeId(record.typeId);

  if (const PropertySetDescriptor* set = context_->SetOfNameList(index)) {
    converted_ = NewSetNameListValue(*set);
    result.SetConverted(converted_.data(), converted_.size(), nullptr, checkbox);
    return;
  }
  if (storedList && !versionOne_ && record.valueSize > 0 && value[0] == kListMarkerSet) {
    result.status = ReaderStatus::Delegate;  // a set's name list that is an ordinary list now
    return;
  }
  switch (kPropertyTypes[wanted].kind) {
    case StorageKind::Number:
    case StorageKind::Real:
      if (record.valueSize != 4) break;
      if (kPropertyTypes[wanted].kind == StorageKind::Real && IsIntegerTypeId(record.typeId)) {
        converted_ = EncodeFloatValue(static_cast<float>(static_cast<int32_t>(ReadU32(value))));
        result.SetConverted(converted_.data(), 4, nullptr, checkbox);
      } else {
        result.SetConverted(value, 4, nullptr, checkbox);
      }
      return;
    case StorageKind::Size:
      if (record.valueSize != 8) break;
      result.SetConverted(value, 8, nullptr, checkbox);
      return;
    case StorageKind::Images:
      if (record.valueSize < 2 || record.valueSize != 2 + 2 * size_t{ReadU16(value)}) break;
      result.SetConverted(value, record.valueSize, nullptr, checkbox);
      return;
    case StorageKind::List:
      if (versionOne_) {  // version 1 stored the item text without the list marker
        converted_.assign(1, kListMarkerItem);
        converted_.insert(converted_.end(), value, value + record.valueSize);
        result.SetConverted(converted_.data(), converted_.size(), nullptr, checkbox);
        return;
      }
      if (record.valueSize == 0 || value[0] != kListMarkerItem) break;
      result.SetConverted(value, record.valueSize, nullptr, checkbox);
      return;
    default:
      result.SetConverted(record.valueSize ? value : nullptr, record.valueSize, nullptr, checkbox);
      return;
  }
  result.status = ReaderStatus::Delegate;  // a value of the wrong width for its type
}

void SmartPropertyReader::ReadCheckbox(size_t index, ReaderResult& result) {
  // The checkbox belongs to the property, not to its position: the same match as the value.
  uint16_t wanted = 0;
  const long match = Match(index, wanted);
  if (match < 0) {
    result.status = ReaderStatus::Delegate;
    return;
  }
  result.SetConverted(nullptr, 0, nullptr, Checkbox(static_cast<size_t>(match)));
}

}  // namespace Kestrune::Properties
