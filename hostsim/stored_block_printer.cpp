/*
 * Renders a stored property block as readable text: one summary line from the host header and, for
 * version 2 smart-property data, one line per record. PrintStoredBlock checks the block against
 * the host header size and reads the private data word as the offset of the smart properties. It
 * then hands the block to StoredBlockView and walks its records one by one. RecordValue picks a
 * rendering from the record's storage kind in kPropertyTypes, and falls back to a byte count when
 * the value's size does not suit that kind. Each failure ends the text with a line saying why
 * instead of reading further.
 */
#include "hostsim/stored_block_printer.h"

#include "hostsim/output_format.h"
#include "properties/property_types.h"
#include "properties/stored_block.h"

#include <cstdio>
#include <cstring>

namespace HostSim {

namespace Props = Kestrune::Properties;

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  // Uppercase hex with no padding, so 6699 prints as "0x1A2B"; 16 characters hold the ten of
  // "0xFFFFFFFF" plus the terminator.
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

std::string Quoted(const uint8_t* bytes, size_t size) {
  return FormatQuoted(Value::Text(std::string(reinterpret_cast<const char*>(bytes), size)));
}

std::string RecordValue(const Props::RecordView& r) {
  using Props::StorageKind;
  // A type id past the table is treated as Reserved, which reaches the default case and prints
  // only the byte count.
  const StorageKind kind =
      r.typeId < Props::PropertyTypeCount ? Props::kPropertyTypes[r.typeId].kind : StorageKind::Reserved;
  const uint8_t* v = r.value;
  const size_t n = r.valueSize;
  switch (kind) {
    case StorageKind::Text:
      return Quoted(v, n);
    case StorageKind::Number:
      if (n == 4) return std::to_string(static_cast<int32_t>(Props::ReadU32(v)));
      break;
    case StorageKind::Real:
      if (n == 4) {
        float f;
        std::memcpy(&f, v, 4);
        return FormatFloat(f);
      }
      break;
    case StorageKind::Size:
      if (n == 8)
        return std::to_string(static_cast<int32_t>(Props::ReadU32(v))) + " x " +
               std::to_string(static_cast<int32_t>(Props::ReadU32(v + 4)));
      break;
    case StorageKind::List: {
      Props::PropSetView set;
      // A leading item marker means the rest of the value is one item's text; otherwise the bytes
      // are read as a property set.
      if (n >= 1 && v[0] == Props::kListMarkerItem) return "item " + Quoted(v + 1, n - 1);
      if (Props::ReadPropSet(r, set))
        return "set " + Quoted(set.setName, set.setNameLength) + ", " + std::to_string(set.entryCount) +
               " entries, shown " + std::to_string(set.selectedEntry);
      break;
    }
    case StorageKind::Images:
      // A count word followed by that many 16-bit entries: a count of 3 needs exactly 8 bytes and
      // prints "3 images a b c".
      if (n >= 2 && n == 2 + 2 * size_t{Props::ReadU16(v)}) {
        std::string text = std::to_string(Props::ReadU16(v)) + " images";
        for (size_t i = 2; i < n; i += 2) text += " " + std::to_string(Props::ReadU16(v + i));
        return text;
      }
      break;
    case StorageKind::Static:
    case StorageKind::Checkbox:
      if (n == 0) return "-";
      break;
    default:
      break;
  }
  // Any value whose size does not suit its kind, for example a 3-byte Number, shows as "3 bytes".
  return std::to_string(n) + " bytes";
}

}  // namespace

std::string PrintStoredBlock(const uint8_t* block, size_t size) {
  if (!block || size < Props::Layout::kHostHeaderSize)
    return "block: " + std::to_string(size) + " bytes, shorter than its host header\n";
  std::string out =
      "block: " + std::to_string(size) + " bytes, version " + Hex(Props::ReadU32(block + Props::Layout::kExtVersion));
  const uint32_t offset = Props::ReadU32(block + Props::Layout::kPrivateDataWord);
  // An offset of 0 marks a block without smart properties.
  if (offset == 0) return out + ", no smart properties\n";
  if (offset > size) return out + ", smart properties at " + std::to_string(offset) + ", outside the block\n";
  const Props::StoredBlockView view(block, size, offset);
  if (!view.readable()) return out + ", no readable smart properties at " + std::to_string(offset) + "\n";
  out += ", smart properties version " + std::to_string(view.version() == Props::BlockVersion::V1 ? 1 : 2) + ", " +
         std::to_string(view.propCount()) + " records\n";
  // Version 1 data gets only the summary line; records are listed for version 2 alone.
  if (view.version() != Props::BlockVersion::V2) return out;
  size_t at = view.firstRecordOffset();
  for (size_t p = 0; p < view.propCount(); ++p) {
    Props::RecordView r;
    if (!view.RecordAt(at, r)) return out + "record " + std::to_string(p) + " does not fit the block\n";
    const char* type = r.typeId < Props::PropertyTypeCount ? Props::kPropertyTypes[r.typeId].name : "unknown type";
    out += "#" + std::to_string(r.jsonIndex) + " " + std::string(reinterpret_cast<const char*>(r.name), r.nameLength) +
           " (" + type + "): " + RecordValue(r) + (view.CheckboxAt(p) ? " [x]" : "") + "\n";
    // Records lie end to end, so the next one starts recordSize bytes on; the checkbox flag is
    // looked up by record position p, not by offset.
    at += r.recordSize;
  }
  return out;
}

}  // namespace HostSim
