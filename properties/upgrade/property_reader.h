// The contract between the upgrade engine and its property readers: the context of one engine
// run, the answer of every reader operation, and the reader interface itself.
//
// Readers never throw and never read old data outside [oldEditData, oldEditData + oldSize).
#pragma once

#include "core/json_reader.h"
#include "core/property_data.h"
#include "host/host_interface.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestrune::Properties {

// One per engine run; every reader's Initialize receives it and keeps it for the run.
struct ConverterContext {
  uint8_t* oldEditData = nullptr;               // the data being converted; null for a new object
  size_t oldSize = 0;                           // readable bytes of the old data (its size word)
  size_t oldPropertiesOffset = 0;               // where LocateProperties found the smart block; 0: none
  const Json::Value* jsonProperties = nullptr;  // the "Properties" array (the none value when missing)
  const PropertyData* propertyData = nullptr;   // property sets; may be null (no sets)
  std::u16string languageName;                  // the language block's name, which the boxes quote
  uint32_t resetCount = 0;                      // properties that received their descriptor default
  std::string resetList;                        // "\u2022 <title>\n" per defaulted property, UTF-8

  const uint8_t* oldProperties() const { return oldPropertiesOffset ? oldEditData + oldPropertiesOffset : nullptr; }
  size_t PropertyCount() const;
  // The set whose name list is property `index`, or null.
  const PropertySetDescriptor* SetOfNameList(size_t index) const;
};

enum class ReaderStatus : int32_t {
  Unset = 0,          // nothing was said: treated like Delegate
  Converted = 1,      // the value (and perhaps the checkbox) is supplied
  Delegate = 2,       // ask the next reader
  ErrorDelegate = 3,  // show the message, then ask the next reader
  Excluded = 4,       // this reader can read nothing more and leaves the chain
};

using FreeDataRoutine = void (*)(const void* data);

struct ReaderResult {
  ReaderStatus status = ReaderStatus::Unset;
  const void* data = nullptr;  // the value as a version-2 record stores it
  uint32_t dataSize = 0;
  int32_t checkboxState = -1;  // -1: says nothing about the checkbox; 0 off; 1 on
  FreeDataRoutine freeData = nullptr;
  const char16_t* message = nullptr;  // ErrorDelegate: the formatted message

  void Clear() { *this = ReaderResult(); }
  // Stores the value and sets Converted. A checkbox state other than -1, 0 or 1 shows the
  // "Checkbox error" box (the answer is still Converted).
  void SetConverted(const void* value, size_t size, FreeDataRoutine release, int checkbox);
  // Formats the message into a buffer that lives until the next call and sets ErrorDelegate.
  void SetError(const char16_t* format, ...);
  void Release();  // calls freeData on data when both are set
};

// A malloc'd copy of `size` bytes and its release routine; null when allocation fails.
void* CopyValue(const void* bytes, size_t size);
void FreeCopiedValue(const void* data);

class PropertyReader {
 public:
  // Binds to the context; Converted puts the reader into the chain.
  virtual void Initialize(ConverterContext* context, ReaderResult& result) = 0;
  // The value (and optionally the checkbox) of property `index` of "Properties".
  virtual void ReadProperty(size_t index, ReaderResult& result) = 0;
  // Only the checkbox state of property `index`.
  virtual void ReadCheckbox(size_t index, ReaderResult& result) = 0;
  virtual ~PropertyReader() = default;
};

// Where the smart-property block of an EDITDATA of `size` readable bytes starts. Offsets below
// 20 or beyond the block fall back to 20 ("Old Kestrune props" warning); an unknown tag falls
// back to the last 28 bytes ("Kestrune offset invalid" error). The answer may still hold no
// readable block: readers check the tag and every field against `size`.
size_t LocateProperties(const uint8_t* editData, size_t size);

// Whether a record stored with type `stored` may supply a property of type `wanted`.
bool AreTypesCompatible(uint16_t stored, uint16_t wanted);

}  // namespace Kestrune::Properties
