// ReaderResult's fill routines, LocateProperties and the type compatibility of stored records.
#include "properties/upgrade/property_reader.h"

#include "core/json_reader.h"
#include "properties/block/stored_block.h"
#include "services/messages.h"
#include "services/wide_format.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace Kestrune::Properties {

// Counts entries only when "Properties" is an array; a missing descriptor or any other JSON type
// gives 0, so every loop over the properties runs zero times.
size_t ConverterContext::PropertyCount() const {
  return jsonProperties && jsonProperties->type() == Json::Type::Array ? jsonProperties->length() : 0;
}

// Without property data there are no sets, so no property is a set's name list.
const PropertySetDescriptor* ConverterContext::SetOfNameList(size_t index) const {
  return propertyData ? propertyData->SetOfNameList(index) : nullptr;
}

// An out-of-range checkbox state only raises the box: the value, its release routine and the bad
// state are all still stored and the status is Converted. The size is narrowed to 32 bits.
void ReaderResult::SetConverted(const void* value, size_t size, FreeDataRoutine release, int checkbox) {
  if (checkbox < -1 || checkbox > 1) ErrorBox(u"Checkbox error", u"Checkbox state of %i is invalid.", checkbox);
  status = ReaderStatus::Converted;
  data = value;
  dataSize = static_cast<uint32_t>(size);
  freeData = release;
  checkboxState = checkbox;
}

void ReaderResult::SetError(const char16_t* format, ...) {
  // Owned by the reader side; lives until the next error answer. Readers run on the editor
  // thread only.
  static char16_t buffer[2048];
  va_list args;
  va_start(args, format);
  // The capacity passed is the element count (2048 UTF-16 units), not the byte size of the buffer.
  FormatWideV(buffer, sizeof buffer / sizeof buffer[0], format, args);
  va_end(args);
  status = ReaderStatus::ErrorDelegate;
  message = buffer;
}

// Only `freeData` is cleared, so a second Release frees nothing even though `data` still points at
// the freed bytes.
void ReaderResult::Release() {
  if (freeData && data) freeData(data);
  freeData = nullptr;
}

void* CopyValue(const void* bytes, size_t size) {
  // A zero-size copy still allocates one byte, so an empty value succeeds with a non-null pointer
  // and only allocation failure returns null.
  void* copy = std::malloc(size ? size : 1);
  if (copy && size) std::memcpy(copy, bytes, size);
  return copy;
}

void FreeCopiedValue(const void* data) {
  std::free(const_cast<void*>(data));
}

size_t LocateProperties(const uint8_t* editData, size_t size) {
  if (size < Layout::kHostHeaderSize) return kSmartHeaderOffset;
  const uint32_t totalSize = ReadU32(editData + Layout::kSizeWord);
  size_t offset = ReadU32(editData + Layout::kPrivateDataWord);
  // The offset is checked against the block's own size word, not against `size`; the tag read
  // below therefore checks `size` separately.
  if (offset < kSmartHeaderOffset || offset > totalSize) {
    WarningBox(u"Old Kestrune props",
               u"Kestrune smart props offset not found. Falling back to default. Resetting properties recommended.");
    offset = kSmartHeaderOffset;
  }
  // `offset <= size` is tested before `size - offset`, so the unsigned subtraction cannot wrap.
  const bool tagReadable = offset <= size && size - offset >= 4;
  const uint32_t tag = tagReadable ? ReadU32(editData + offset) : 0;
  if (tag != kVersionTagV1 && tag != kVersionTagV2) {
    ErrorBox(u"Kestrune offset invalid",
             u"Kestrune smart properties was not found in edittime data. The MFA is likely corrupt.");
    // With a size word of 100 and a 28-byte version-2 header, the fallback is 72. A size word too
    // small for that falls back to the smart header offset.
    offset = totalSize > Layout::kHeaderSizeV2 && totalSize - Layout::kHeaderSizeV2 > kSmartHeaderOffset
                 ? totalSize - Layout::kHeaderSizeV2
                 : kSmartHeaderOffset;
  }
  return offset;
}

bool AreTypesCompatible(uint16_t stored, uint16_t wanted) {
  auto among = [](uint16_t id, std::initializer_list<uint16_t> ids) {
    for (uint16_t candidate : ids)
      if (candidate == id) return true;
    return false;
  };
  // The relation is not symmetric. A stored 26 may supply a wanted 22, but a stored 22 supplies
  // only 22; a stored 6 may supply 21 or 27, while a stored 21 cannot supply 6.
  if (stored == wanted) return true;
  if (among(stored, {5, 16, 19, 26}) && among(wanted, {22, 26, 5, 16, 19})) return true;
  if (among(stored, {7, 20, 24}) && among(wanted, {7, 20, 24})) return true;
  if (among(stored, {6, 11, 12}) && among(wanted, {6, 11, 12})) return true;
  return among(stored, {21, 27, 6, 12, 11}) && among(wanted, {21, 27});
}

}  // namespace Kestrune::Properties
