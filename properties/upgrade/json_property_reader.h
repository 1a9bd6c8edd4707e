// JSONPropertyReader: supplies the descriptor's default values, and records each default it
// hands out in the context's reset list. The last reader of every chain.
#pragma once

#include "properties/upgrade/property_reader.h"

#include <string>
#include <vector>

namespace Kestrune::Properties {

class JSONPropertyReader final : public PropertyReader {
 public:
  void Initialize(ConverterContext* context, ReaderResult& result) override;
  void ReadProperty(size_t index, ReaderResult& result) override;
  void ReadCheckbox(size_t index, ReaderResult& result) override;
  // Binds without checking "Properties" (the property-set buttons do this).
  void Bind(ConverterContext* context) {
    context_ = context;
    listed_.clear();
  }

 private:
  // Lists property `index` as reset, once per run even when its value and its checkbox both
  // come from the descriptor.
  void AddResetLine(size_t index, const std::string& title);
  // Supplies a malloc'd copy of `bytes` as property `index`'s converted default and lists it as
  // reset; when the copy cannot be had, the out-of-memory error instead.
  void SupplyCopy(size_t index, const std::string& title, const void* bytes, size_t size, ReaderResult& result);
  // The descriptor entry of property `index`, or null after setting `result` to the error whose
  // format fits: `noItem` (index, count) or `notObject` (index).
  const Json::Value* EntryOrError(size_t index, ReaderResult& result, const char16_t* noItem,
                                  const char16_t* notObject) const;
  ConverterContext* context_ = nullptr;
  std::vector<bool> listed_;
  uint8_t number_[8] = {};  // the last number, size or float handed out
};

// The title a record of this entry stores: empty for the static types, else "Title" cut to at
// most 254 bytes on a UTF-8 character boundary.
std::string RecordTitle(const Json::Value& entry);
// The value a new block's name-list record holds for `set`: one entry, entry 0 selected.
std::vector<uint8_t> NewSetNameListValue(const PropertySetDescriptor& set);
// The neutral value of property `index` when no reader supplies one: its type row's neutral
// value (a set's name list gets its one-entry value), so that every property keeps a record.
std::vector<uint8_t> NeutralValue(const ConverterContext& context, size_t index);

}  // namespace Kestrune::Properties
