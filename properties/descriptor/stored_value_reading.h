// What a record's value holds, read by the rules of its type's stored form: the one reading of
// stored values, which the one printer of stored blocks (stored_block_printer.h) formats, so that
// a width, a marker or a set field is read in one place.
//
// Pure: relies only on the C++ standard library, the layout in stored_block.h and the type table
// of property_types.h (the host simulator compiles this file into itself).
#pragma once

#include "properties/block/stored_block.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune::Properties {

enum class StoredValueForm : uint8_t {
  Text,      // text: `bytes`, `length`
  Integer,   // numbers[0]
  Real,      // real
  Size,      // numbers[0] x numbers[1]
  ListItem,  // the item text: `bytes`, `length`
  PropSet,   // set
  Images,    // imageCount 16-bit identifiers at `bytes`
  Empty,     // a static or checkbox property's empty value
  Opaque,    // a type whose value has no form to read (font, custom, unknown ids): `length` bytes
  Misfit,    // a value that does not fit its type's form: `length` bytes
};

struct StoredValue {
  StoredValueForm form = StoredValueForm::Opaque;
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  int32_t numbers[2] = {0, 0};
  float real = 0;
  PropSetView set;
  size_t imageCount = 0;
};

// The value of `record` (its typeId, value and valueSize) as its type stores it.
StoredValue ReadStoredValue(const RecordView& record);

// Identifier `i` (below imageCount) of an Images value.
inline uint16_t StoredImageAt(const StoredValue& value, size_t i) {
  return ReadU16(value.bytes + 2 * i);
}

}  // namespace Kestrune::Properties
