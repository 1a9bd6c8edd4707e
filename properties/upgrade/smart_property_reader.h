// SmartPropertyReader: reads version-1 and version-2 smart-property blocks of other layouts,
// matching each current property to a stored record by "OldTitle", then by "Title".
#pragma once

#include "properties/descriptor/title_index.h"
#include "properties/upgrade/property_reader.h"

#include <string_view>
#include <vector>

namespace Kestrune::Properties {

class SmartPropertyReader final : public PropertyReader {
 public:
  void Initialize(ConverterContext* context, ReaderResult& result) override;
  void ReadProperty(size_t index, ReaderResult& result) override;
  void ReadCheckbox(size_t index, ReaderResult& result) override;

  // One stored record, checked to lie wholly inside the old data (offsets from its start).
  struct Record {
    uint16_t typeId;
    size_t nameOffset;
    uint8_t nameLength;
    size_t valueOffset;
    size_t valueSize;
  };

 private:
  // Position of the record that supplies property `index`, or -1 (with `wanted` its type id).
  long Match(size_t index, uint16_t& wanted) const;
  int Checkbox(size_t position) const;

  ConverterContext* context_ = nullptr;
  std::vector<Record> records_;
  TitleIndex names_;  // the records' names, position = record position
  size_t checkboxOffset_ = 0;
  bool versionOne_ = false;
  std::vector<uint8_t> converted_;  // a value rewritten for its new type
};

}  // namespace Kestrune::Properties
