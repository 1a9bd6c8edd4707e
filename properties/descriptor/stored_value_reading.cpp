/*
 * Classifies a record's value by the storage kind its type id maps to in kPropertyTypes. Each kind
 * checks the size its form needs; a failed check leaves the switch and is tagged Misfit, while
 * kinds without a readable form are Opaque. Bytes and length start as the whole value, so Misfit
 * and Opaque results still expose every byte.
 */
#include "properties/descriptor/stored_value_reading.h"

#include "properties/descriptor/property_types.h"

#include <cstring>

namespace Kestrune::Properties {

StoredValue ReadStoredValue(const RecordView& record) {
  // An id past the table maps to Reserved, which no case names, so it reads as Opaque.
  const StorageKind kind =
      record.typeId < PropertyTypeCount ? kPropertyTypes[record.typeId].kind : StorageKind::Reserved;
  const uint8_t* v = record.value;
  const size_t n = record.valueSize;
  StoredValue value;
  value.bytes = v;
  value.length = n;
  switch (kind) {
    case StorageKind::Text:
      value.form = StoredValueForm::Text;
      return value;
    case StorageKind::Number:
      if (n != 4) break;
      value.form = StoredValueForm::Integer;
      value.numbers[0] = static_cast<int32_t>(ReadU32(v));
      return value;
    case StorageKind::Real: {
      if (n != 4) break;
      const uint32_t bits = ReadU32(v);
      static_assert(sizeof(float) == 4, "IEEE single");
      std::memcpy(&value.real, &bits, 4);
      value.form = StoredValueForm::Real;
      return value;
    }
    case StorageKind::Size:
      if (n != 8) break;
      value.form = StoredValueForm::Size;
      value.numbers[0] = static_cast<int32_t>(ReadU32(v));
      value.numbers[1] = static_cast<int32_t>(ReadU32(v + 4));
      return value;
    case StorageKind::List:
      // A leading item marker is dropped from bytes and length; anything else must parse as a
      // property set, or it is a Misfit.
      if (n >= 1 && v[0] == kListMarkerItem) {
        value.form = StoredValueForm::ListItem;
        value.bytes = v + 1;
        value.length = n - 1;
        return value;
      }
      if (ReadPropSet(record, value.set)) {
        value.form = StoredValueForm::PropSet;
        return value;
      }
      break;
    case StorageKind::Images:
      // A 16-bit count, then that many 16-bit ids: a count of 3 needs exactly 2 + 6 = 8 bytes.
      if (n < 2 || n != 2 + 2 * size_t{ReadU16(v)}) break;
      value.form = StoredValueForm::Images;
      value.bytes = v + 2;
      value.imageCount = ReadU16(v);
      return value;
    case StorageKind::Static:
    case StorageKind::Checkbox:
      if (n != 0) break;
      value.form = StoredValueForm::Empty;
      return value;
    default:
      value.form = StoredValueForm::Opaque;
      return value;
  }
  value.form = StoredValueForm::Misfit;
  return value;
}

}  // namespace Kestrune::Properties
