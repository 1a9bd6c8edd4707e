/*
 * Prints a stored block for people. PrintStoredBlock builds a Printer over the bytes, and its
 * Print reads the host header, then the smart-properties header through StoredBlockView, then each
 * record of a version-2 block in turn. Every line goes into one PrintedBlock. Fault and Problem
 * also count problems, and Problem writes only when details are on. ValueText turns a record's
 * value into text through ReadStoredValue, and SetDetails adds a property set's index range. The
 * first unreadable part ends the print, so each later step relies on the checks before it.
 */
#include "properties/descriptor/stored_block_printer.h"

#include "core/printed_text.h"
#include "properties/block/stored_block.h"
#include "properties/descriptor/stored_value_reading.h"

#include <cstdio>
#include <string_view>

namespace Kestrune::Properties {

namespace {

// Upper-case hexadecimal with a 0x prefix; the longest 32-bit text, 0xFFFFFFFF, needs 11 bytes
// with its terminator, so 16 is enough.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

std::string Quoted(const uint8_t* bytes, size_t size) {
  return QuotedText(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

// The value as its type stores it; `fits` is false for a value that does not fit its type.
std::string ValueText(const RecordView& record, bool& fits) {
  // Opaque and Misfit leave the switch and fall to the byte count at the end. A misfit value of 6
  // bytes prints "6 bytes" and sets fits to false.
  const StoredValue value = ReadStoredValue(record);
  fits = value.form != StoredValueForm::Misfit;
  switch (value.form) {
    case StoredValueForm::Text:
      return Quoted(value.bytes, value.length);
    case StoredValueForm::Integer:
      return std::to_string(value.numbers[0]);
    case StoredValueForm::Real:
      return ShortestFloatText(value.real);
    case StoredValueForm::Size:
      return std::to_string(value.numbers[0]) + " x " + std::to_string(value.numbers[1]);
    case StoredValueForm::ListItem:
      return "item " + Quoted(value.bytes, value.length);
    case StoredValueForm::PropSet:
      return "set " + Quoted(value.set.setName, value.set.setNameLength) + ", " + std::to_string(value.set.entryCount) +
             " entries, shown " + std::to_string(value.set.selectedEntry);
    case StoredValueForm::Images: {
      std::string text = std::to_string(value.imageCount) + " images";
      for (size_t i = 0; i < value.imageCount; ++i) text += " " + std::to_string(StoredImageAt(value, i));
      return text;
    }
    case StoredValueForm::Empty:
      return "-";
    case StoredValueForm::Opaque:
    case StoredValueForm::Misfit:
      break;
  }
  return std::to_string(value.length) + " bytes";
}

// The record's set fields beyond what its value line shows: the property range and the name
// property, which an author checks against the descriptor.
std::string SetDetails(const RecordView& record) {
  PropSetView set;
  // A record that is not a property set gives an empty text, so only set records get the extra
  // range.
  if (!ReadPropSet(record, set)) return {};
  return " (properties " + std::to_string(set.firstJsonIndex) + ".." + std::to_string(set.lastJsonIndex) +
         ", name property " + std::to_string(set.nameJsonIndex) + ")";
}

class Printer {
 public:
  Printer(const uint8_t* block, size_t size, const BlockPrintOptions& options)
      : block_(block), size_(size), options_(options) {}

  // Each exit returns out_ by moving it, so a Printer prints only once.
  PrintedBlock Print() {
    // This check comes before any Word read, because Word reads four bytes at a fixed offset
    // without checking the size.
    if (!block_ || size_ < Layout::kHostHeaderSize) {
      Fault("block: " + std::to_string(size_) + " bytes, shorter than its host header\n");
      return std::move(out_);
    }
    std::string head = "block: " + std::to_string(size_) + " bytes, version " + Hex(Word(Layout::kExtVersion));
    const uint32_t offset = Word(Layout::kPrivateDataWord);
    // A zero private-data offset means the block has no smart properties; the host words are still
    // printed.
    if (offset == 0) {
      Line(head + ", no smart properties\n");
      HostWords();
      return std::move(out_);
    }
    // An offset past the end is reported before a view is built over it. An offset equal to the
    // size passes here and is left to the view's readable().
    if (offset > size_) {
      Fault(head + ", smart properties at " + std::to_string(offset) + ", outside the block\n");
      HostWords();
      return std::move(out_);
    }
    const StoredBlockView view(block_, size_, offset);
    if (!view.readable()) {
      Fault(head + ", no readable smart properties at " + std::to_string(offset) + "\n");
      HostWords();
      return std::move(out_);
    }
    const bool v2 = view.version() == BlockVersion::V2;
    Line(head + ", smart properties version " + (v2 ? "2" : "1") + ", " + std::to_string(view.propCount()) +
         " records\n");
    HostWords();
    SmartHeader(view);
    if (v2) Records(view);
    return std::move(out_);
  }

 private:
  uint32_t Word(size_t at) const { return ReadU32(block_ + at); }
  void Line(const std::string& line) { out_.text += line; }
  // Fault writes even without details and always counts. Problem goes through it only with
  // details, so the count differs between the short and the detailed print of one block.
  void Fault(const std::string& line) {
    out_.text += line;
    ++out_.problems;
  }
  void Problem(const std::string& text) {
    if (options_.details) Fault("problem: " + text + "\n");
  }

  void HostWords() {
    if (!options_.details) return;
    Line("host header: size word " + std::to_string(Word(Layout::kSizeWord)) + ", maximum size " +
         std::to_string(Word(Layout::kMaxSizeWord)) + ", identifier " + Hex(Word(Layout::kIdentifierWord)) +
         ", private-data offset " + std::to_string(Word(Layout::kPrivateDataWord)) + "\n");
    // A size word that disagrees only adds a problem line; the print goes on.
    if (Word(Layout::kSizeWord) != size_)
      Problem("the size word says " + std::to_string(Word(Layout::kSizeWord)) + " bytes, the block has " +
              std::to_string(size_));
  }

  void SmartHeader(const StoredBlockView& view) {
    if (!options_.details) return;
    // Stored inverted; shown as the descriptor computes them.
    const uint32_t listHash = ~view.storedPropertyListHash(), typeHash = ~view.storedTypeListHash();
    Line("smart header: property-list hash " + Hex(listHash) + ", type-list hash " + Hex(typeHash) + ", sizeBytes " +
         std::to_string(view.sizeBytes()) + "\n");
    // Only version 2 compares sizeBytes with the size word, so a version-1 block never raises this
    // problem.
    if (view.version() == BlockVersion::V2 && view.sizeBytes() != Word(Layout::kSizeWord))
      Problem("sizeBytes " + std::to_string(view.sizeBytes()) + " differs from the size word");
    // The match line appears only when a descriptor is given, and it compares with the un-inverted
    // hashes.
    if (const PropertyHashes* descriptor = options_.descriptor)
      Line(std::string("descriptor: property-list hash ") +
           (descriptor->propertyListHash == listHash ? "matches" : "differs") + ", type-list hash " +
           (descriptor->typeListHash == typeHash ? "matches" : "differs") + "\n");
  }

  void Records(const StoredBlockView& view) {
    // Records lie back to back: each recordSize moves at to the next record. So one record that
    // does not fit stops the rest, and the fault names its position p, not its JSON index.
    size_t at = view.firstRecordOffset();
    for (size_t p = 0; p < view.propCount(); ++p) {
      RecordView r;
      if (!view.RecordAt(at, r)) {
        Fault("record " + std::to_string(p) + " does not fit the block\n");
        return;
      }
      // A type id beyond the table prints as "unknown type" instead of indexing past
      // kPropertyTypes.
      const char* type = r.typeId < PropertyTypeCount ? kPropertyTypes[r.typeId].name : "unknown type";
      bool fits = true;
      const std::string value = ValueText(r, fits);
      // The checkbox mark comes from the view by the record's position p, not from the record
      // view.
      Line("#" + std::to_string(r.jsonIndex) + " " + std::string(reinterpret_cast<const char*>(r.name), r.nameLength) +
           " (" + type + "): " + value + (options_.details ? SetDetails(r) : std::string()) +
           (view.CheckboxAt(p) ? " [x]" : "") + "\n");
      if (!fits)
        Problem("record " + std::to_string(p) + ": a value of " + std::to_string(r.valueSize) +
                " bytes does not fit its type");
      at += r.recordSize;
    }
  }

  const uint8_t* block_;
  size_t size_;
  // Held by reference; the Printer lives only within one PrintStoredBlock call.
  const BlockPrintOptions& options_;
  PrintedBlock out_;
};

}  // namespace

PrintedBlock PrintStoredBlock(const uint8_t* block, size_t size, const BlockPrintOptions& options) {
  return Printer(block, size, options).Print();
}

}  // namespace Kestrune::Properties
