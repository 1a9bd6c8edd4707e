// The XML object's own property reader and upgrade hook: its edit data from before the
// framework held one property, the default XML text, between two offsets.
#pragma once

#include "properties/upgrade/property_reader.h"

namespace Kestrune {

// Reads the object's pre-framework data:
//   0   20  host header (the first word is the total size; the private-data word is 0)
//   20   8  not read
//   28   4  signed start offset of the XML text, from offset 28
//   32   4  signed end offset of the XML text, from offset 28
//   28 + start .. 28 + end: the 8-bit XML text, possibly followed by NUL bytes
class QuilletLegacyPropReader final : public Properties::PropertyReader {
 public:
  void Initialize(Properties::ConverterContext* context, Properties::ReaderResult& result) override;
  void ReadProperty(size_t index, Properties::ReaderResult& result) override;
  void ReadCheckbox(size_t index, Properties::ReaderResult& result) override;

 private:
  const uint8_t* area_ = nullptr;  // offset 28 of the old data
  size_t areaSize_ = 0;            // bytes from offset 28 to the end of the old data
  bool usable_ = false;
  uint32_t smartHeader_ = 0;  // the old data's private-data word: where a later generation's header lies
  // True when the text between the offsets would cover bytes of that header.
  bool OverlapsSmartHeader(int32_t start, int32_t end) const;
};

// The extension's reader, handed to the upgrade engine first.
Properties::PropertyReader* GetUserConverter();
// The object keeps no fields of its own in front of the properties: true when both blocks exist.
bool UpgradeExtraEditData(Host::mV* mV, const void* oldEditData, void* newEditData);

}  // namespace Kestrune
