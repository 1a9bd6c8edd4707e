/*
 * Turns a stored object block into readable text: first its size and header version, then where
 * its smart-properties data starts. For version 2 data it adds one line per record with its index,
 * name, type, value and checkbox mark. A problem found on the way ends the text with a line saying
 * so: a short block, an offset outside it, unreadable data or a record that does not fit.
 */
#include "hostsim/editor/stored_block_printer.h"

#include "hostsim/script/output_format.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block.h"
#include "properties/descriptor/stored_value_reading.h"

#include <cstdio>

namespace HostSim {

namespace Props = Kestrune::Properties;

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  // Upper-case hexadecimal with a 0x prefix, so 255 gives "0xFF"; 16 characters hold the longest
  // result of 10 characters plus the terminator.
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

std::string Quoted(const uint8_t* bytes, size_t size) {
  return FormatQuoted(Value::Text(std::string(reinterpret_cast<const char*>(bytes), size)));
}

std::string RecordValue(const Props::RecordView& r) {
  using Props::StoredValueForm;
  const Props::StoredValue value = Props::ReadStoredValue(r);
  switch (value.form) {
    case StoredValueForm::Text:
      return Quoted(value.bytes, value.length);
    case StoredValueForm::Integer:
      return std::to_string(value.numbers[0]);
    case StoredValueForm::Real:
      return FormatFloat(value.real);
    case StoredValueForm::Size:
      return std::to_string(value.numbers[0]) + " x " + std::to_string(value.numbers[1]);
    case StoredValueForm::ListItem:
      return "item " + Quoted(value.bytes, value.length);
    case StoredValueForm::PropSet:
      return "set " + Quoted(value.set.setName, value.set.setNameLength) + ", " +
             std::to_string(value.set.entryCount) + " entries, shown " + std::to_string(value.set.selectedEntry);
    case StoredValueForm::Images: {
      std::string text = std::to_string(value.imageCount) + " images";
      for (size_t i = 0; i < value.imageCount; ++i) text += " " + std::to_string(Props::StoredImageAt(value, i));
      return text;
    }
    case StoredValueForm::Empty:
      return "-";
    // Opaque and misfit values, like any form not handled above, fall through to their byte
    // length.
    case StoredValueForm::Opaque:
    case StoredValueForm::Misfit:
      break;
  }
  return std::to_string(value.length) + " bytes";
}

}  // namespace

std::string PrintStoredBlock(const uint8_t* block, size_t size) {
  if (!block || size < Props::Layout::kHostHeaderSize)
    return "block: " + std::to_string(size) + " bytes, shorter than its host header\n";
  std::string out =
      "block: " + std::to_string(size) + " bytes, version " + Hex(Props::ReadU32(block + Props::Layout::kExtVersion));
  // The header's private data word holds the offset of the smart properties in the block; 0 means
  // the object has none.
  const uint32_t offset = Props::ReadU32(block + Props::Layout::kPrivateDataWord);
  if (offset == 0) return out + ", no smart properties\n";
  if (offset > size) return out + ", smart properties at " + std::to_string(offset) + ", outside the block\n";
  const Props::StoredBlockView view(block, size, offset);
  if (!view.readable()) return out + ", no readable smart properties at " + std::to_string(offset) + "\n";
  out += ", smart properties version " + std::to_string(view.version() == Props::BlockVersion::V1 ? 1 : 2) + ", " +
         std::to_string(view.propCount()) + " records\n";
  // Version 1 data only gets its summary line; records are listed for version 2 only.
  if (view.version() != Props::BlockVersion::V2) return out;
  size_t at = view.firstRecordOffset();
  for (size_t p = 0; p < view.propCount(); ++p) {
    Props::RecordView r;
    if (!view.RecordAt(at, r)) return out + "record " + std::to_string(p) + " does not fit the block\n";
    // A type id outside the type table prints as "unknown type" rather than indexing past it.
    const char* type = r.typeId < Props::PropertyTypeCount ? Props::kPropertyTypes[r.typeId].name : "unknown type";
    out += "#" + std::to_string(r.jsonIndex) + " " + std::string(reinterpret_cast<const char*>(r.name), r.nameLength) +
           " (" + type + "): " + RecordValue(r) + (view.CheckboxAt(p) ? " [x]" : "") + "\n";
    // Records sit one after another, so each one's size gives the next one's offset.
    at += r.recordSize;
  }
  return out;
}

}  // namespace HostSim
