// The object's own reader joins the chain for any block long enough to hold its two text
// offsets, so that a damaged block of a later generation still has two readers and falls to the
// descriptor's defaults. In such a block the words at 28 and 32 are a hash and a count, not text
// offsets: the offsets are accepted only when the text lies behind them and outside the
// smart-property header the block's private-data word names.
#include "xml_object/legacy_prop_reader.h"

#include "properties/block/stored_block.h"

#include <cstdlib>
#include <cstring>

namespace Kestrune {
namespace {

constexpr size_t kArea = 28;
constexpr int32_t kFirstTextOffset = 8;  // the text follows the two offset words

}  // namespace

void QuilletLegacyPropReader::Initialize(Properties::ConverterContext* context, Properties::ReaderResult& result) {
  usable_ = false;
  area_ = nullptr;
  areaSize_ = 0;
  const uint8_t* old = context->oldEditData;
  const size_t size = context->oldSize;
  if (!old || size <= kArea || size - kArea < 8) {
    result.status = Properties::ReaderStatus::Excluded;
    return;
  }
  area_ = old + kArea;
  areaSize_ = size - kArea;
  smartHeader_ = Properties::ReadU32(old + Properties::Layout::kPrivateDataWord);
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
  if (start < kFirstTextOffset || end < start || static_cast<size_t>(end) > areaSize_ || OverlapsSmartHeader(start, end)) {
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

bool QuilletLegacyPropReader::OverlapsSmartHeader(int32_t start, int32_t end) const {
  if (smartHeader_ == 0) return false;
  const size_t headerEnd = static_cast<size_t>(smartHeader_) + Properties::Layout::kHeaderSizeV2;
  const size_t textStart = kArea + static_cast<size_t>(start), textEnd = kArea + static_cast<size_t>(end);
  return textStart < headerEnd && textEnd > smartHeader_;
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
