// The legacy reader only serves data without a smart-property block (private-data word 0):
// a smart block's bytes at 28 and 32 are hashes and counts, not text offsets.
#include "xml_object/legacy_prop_reader.h"

#include "properties/stored_block.h"

#include <cstdlib>
#include <cstring>

namespace Kestrune {
namespace {

constexpr size_t kArea = 28;

}  // namespace

void QuilletLegacyPropReader::Initialize(Properties::ConverterContext* context, Properties::ReaderResult& result) {
  usable_ = false;
  area_ = nullptr;
  areaSize_ = 0;
  const uint8_t* old = context->oldEditData;
  const size_t size = context->oldSize;
  if (!old || size <= kArea || size - kArea < 8 ||
      Properties::ReadU32(old + Properties::Layout::kPrivateDataWord) != 0) {
    result.status = Properties::ReaderStatus::Excluded;
    return;
  }
  area_ = old + kArea;
  areaSize_ = size - kArea;
  usable_ = true;
  result.SetConverted(nullptr, 0, nullptr, -1);
}

void QuilletLegacyPropReader::ReadProperty(size_t index, Properties::ReaderResult& result) {
  if (!usable_) {
    result.status = Properties::ReaderStatus::Excluded;
    return;
  }
  if (index != 0) {  // the object had one property, "XML"
    result.status = Properties::ReaderStatus::Delegate;
    return;
  }
  const int32_t start = static_cast<int32_t>(Properties::ReadU32(area_));
  const int32_t end = static_cast<int32_t>(Properties::ReadU32(area_ + 4));
  if (start < 0 || end < start || static_cast<size_t>(end) > areaSize_) {
    usable_ = false;
    result.status = Properties::ReaderStatus::Excluded;
    return;
  }
  const char* text = reinterpret_cast<const char*>(area_ + start);
  size_t length = static_cast<size_t>(end - start);
  if (const void* nul = std::memchr(text, 0, length))
    length = static_cast<size_t>(static_cast<const char*>(nul) - text);
  // The text and one terminating NUL, as the object's pre-framework data held it.
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy) {
    result.SetError(u"Out of memory while converting legacy XML property.");
    return;
  }
  std::memcpy(copy, text, length);  // the text may end at the area's end, without a NUL
  copy[length] = '\0';
  result.SetConverted(copy, length + 1, Properties::FreeCopiedValue, -1);
}

void QuilletLegacyPropReader::ReadCheckbox(size_t, Properties::ReaderResult& result) {
  result.status = Properties::ReaderStatus::Delegate;
}

Properties::PropertyReader* GetUserConverter() {
  static QuilletLegacyPropReader reader;
  return &reader;
}

bool UpgradeExtraEditData(Host::mV*, const void* oldEditData, void* newEditData) {
  return oldEditData != nullptr && newEditData != nullptr;
}

}  // namespace Kestrune
