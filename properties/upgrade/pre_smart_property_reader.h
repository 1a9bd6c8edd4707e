// PreSmartPropertyReader: reads the framework's data from before smart properties (private-data
// word 0): an end offset, the checkbox bits, then each property's value in descriptor order.
#pragma once

#include "properties/upgrade/property_reader.h"

namespace Kestrune::Properties {

class PreSmartPropertyReader final : public PropertyReader {
 public:
  void Initialize(ConverterContext* context, ReaderResult& result) override;
  void ReadProperty(size_t index, ReaderResult& result) override;
  void ReadCheckbox(size_t index, ReaderResult& result) override;

 private:
  enum class Step { Done, Delegate, GiveUp };
  // Passes over (answer null) or reads the stored value of property `index`.
  Step Value(size_t index, ReaderResult* answer);
  void GiveUp(size_t index, ReaderResult& result);
  int CheckboxState(size_t index) const;

  ConverterContext* context_ = nullptr;
  const uint8_t* cursor_ = nullptr;  // null after the reader gave up
  const uint8_t* end_ = nullptr;
  const uint8_t* checkboxBits_ = nullptr;
  size_t nextIndex_ = 0;
  long lastCheckboxIndex_ = -1;
};

}  // namespace Kestrune::Properties
