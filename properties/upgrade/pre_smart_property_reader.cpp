// Pre-smart values: texts end in one NUL byte, numbers and floats take 4 bytes, sizes 8, combo
// boxes a 4-byte item index; the other types store nothing. Every read stays before the end
// offset, which itself must lie inside the block.
#include "properties/upgrade/pre_smart_property_reader.h"

#include "core/json_reader.h"
#include "properties/upgrade/json_property_reader.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block.h"
#include "services/messages.h"

#include <cstring>
#include <string>

namespace Kestrune::Properties {
namespace {

constexpr size_t kEndOffsetWord = 20;
constexpr size_t kCheckboxBits = 24;

}  // namespace

void PreSmartPropertyReader::Initialize(ConverterContext* context, ReaderResult& result) {
  context_ = context;
  cursor_ = end_ = checkboxBits_ = nullptr;
  nextIndex_ = 0;
  lastCheckboxIndex_ = -1;
  result.status = ReaderStatus::Excluded;
  const uint8_t* old = context->oldEditData;
  const size_t size = context->oldSize;
  if (!old || size < kCheckboxBits || ReadU32(old + Layout::kPrivateDataWord) != 0) return;
  const int32_t endOffset = static_cast<int32_t>(ReadU32(old + kEndOffsetWord));
  const size_t checkboxBytes = CheckboxBytes(context->PropertyCount());
  // The end offset and the checkbox bits must lie inside the block.
  if (endOffset < 20 || static_cast<size_t>(endOffset) > size || kCheckboxBits + checkboxBytes > size) return;
  checkboxBits_ = old + kCheckboxBits;
  end_ = old + endOffset;
  cursor_ = checkboxBits_ + checkboxBytes;
  if (cursor_ > end_) cursor_ = end_;
  lastCheckboxIndex_ = static_cast<long>(8 * checkboxBytes) - 1;
  result.SetConverted(nullptr, 0, nullptr, -1);
}

int PreSmartPropertyReader::CheckboxState(size_t index) const {
  if (static_cast<long>(index) > lastCheckboxIndex_) return -1;
  return (checkboxBits_[index / 8] >> (index % 8)) & 1;
}

void PreSmartPropertyReader::GiveUp(size_t index, ReaderResult& result) {
  cursor_ = end_ = nullptr;
  lastCheckboxIndex_ = static_cast<long>(index) - 1;
  result.status = ReaderStatus::Excluded;
}

PreSmartPropertyReader::Step PreSmartPropertyReader::Value(size_t index, ReaderResult* answer) {
  const Json::Value& entry = (*context_->jsonProperties)[index];
  const uint16_t id = ClassifyTypeText(TypeTextOf(entry)).typeId;
  const size_t remaining = static_cast<size_t>(end_ - cursor_);
  const int checkbox = CheckboxState(index);
  if (remaining == 0) {
    if (id != TypeCheckbox) return Step::GiveUp;
    if (answer) {
      if (checkbox < 0) return Step::GiveUp;
      answer->SetConverted(nullptr, 0, nullptr, checkbox);
    }
    return Step::Done;
  }
  auto fixed = [&](size_t width) {
    if (remaining < width) return Step::GiveUp;
    if (answer) answer->SetConverted(cursor_, width, nullptr, checkbox);
    cursor_ += width;
    return Step::Done;
  };
  if (id == TypeStartItem) return Step::GiveUp;  // a text that names no type: nothing can follow
  switch (kPropertyTypes[id].kind) {
    case StorageKind::Text: {
      const void* nul = std::memchr(cursor_, 0, remaining);
      if (!nul) {
        VerboseLog(u"PreSmartPropertyReader: Couldn't find end of string for ID %zu. Killing use of converter.\n",
                   index);
        return Step::GiveUp;
      }
      const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - cursor_);
      if (answer) answer->SetConverted(length ? cursor_ : nullptr, length, nullptr, checkbox);
      cursor_ += length + 1;
      return Step::Done;
    }
    case StorageKind::Number:
    case StorageKind::Real:
    case StorageKind::Size:
      return fixed(kPropertyTypes[id].valueWidth);
    case StorageKind::List: {
      // A combo box always stored its 4-byte item index: it is passed over whatever the
      // descriptor now lists, so the values after it keep their place. An index the items no
      // longer hold falls to the descriptor's default.
      if (remaining < 4) return Step::GiveUp;
      const Json::Value& items = entry["Items"];
      const uint32_t item = ReadU32(cursor_);
      if (items.type() != Json::Type::Array || item >= items.length()) {
        if (answer) answer->status = ReaderStatus::Delegate;
        cursor_ += 4;
        return Step::Delegate;
      }
      if (answer) {
        const Json::Value& text = items[static_cast<size_t>(item)];
        std::string value = "L";
        value.append(text.asString(), text.stringLength());
        void* copy = CopyValue(value.data(), value.size());
        if (!copy) {
          answer->SetError(u"PreSmartPropertyReader: out of memory for property %zu.", index);
          return Step::Done;
        }
        answer->SetConverted(copy, value.size(), FreeCopiedValue, checkbox);
      }
      cursor_ += 4;
      return Step::Done;
    }
    case StorageKind::Checkbox:
      if (answer) answer->SetConverted(nullptr, 0, nullptr, checkbox);
      return Step::Done;
    default:  // static, reserved, font, custom, image list: nothing stored
      if (answer) answer->status = ReaderStatus::Delegate;
      return Step::Delegate;
  }
}

void PreSmartPropertyReader::ReadProperty(size_t index, ReaderResult& result) {
  if (!cursor_) {
    result.status = ReaderStatus::Excluded;
    return;
  }
  if (nextIndex_ > index) {  // already passed: the values are read in descriptor order only
    result.status = ReaderStatus::Delegate;
    return;
  }
  while (nextIndex_ < index) {
    if (Value(nextIndex_, nullptr) == Step::GiveUp) {
      GiveUp(nextIndex_, result);
      nextIndex_ = index + 1;
      return;
    }
    ++nextIndex_;
  }
  if (Value(index, &result) == Step::GiveUp) {
    result.Release();
    result.Clear();
    GiveUp(index, result);
  }
  ++nextIndex_;
}

void PreSmartPropertyReader::ReadCheckbox(size_t index, ReaderResult& result) {
  if (static_cast<long>(index) > lastCheckboxIndex_) {
    result.status = ReaderStatus::Excluded;
    return;
  }
  result.SetConverted(nullptr, 0, nullptr, CheckboxState(index));
}

}  // namespace Kestrune::Properties
