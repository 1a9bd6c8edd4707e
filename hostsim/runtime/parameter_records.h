// The parameters of one call as the host hands them over: the values (for the first/second
// routine arguments, the value-of-parameter routine and the expression-parameter routines) and
// the parameter records that the object header's current-parameter pointer walks.
//
// Record layout (the host's own choice beyond the first two fields, which the library reads):
//   0  2  size in bytes, so the next record starts this far on (a multiple of 4)
//   2  2  the parameter's type code from the entry's info record
//   number records (12 bytes): 4 int32 value, 8 float32 value (both forms of the number)
//   text records: 4 the UTF-16 text and its terminator, padded with zeros to a multiple of 4
#pragma once

#include "hostsim/script/script_ast.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace HostSim {

// One parameter value. Numbers keep the form the script gave them.
struct HostArgument {
  ValueType type = ValueType::Integer;
  int32_t integer = 0;
  float real = 0.0f;
  std::u16string text;
};

// The number as an integer: a float is truncated toward zero and clamped to the int32 range
// (NaN gives 0); text gives 0.
int32_t ArgumentAsInteger(const HostArgument& argument);
// The number as 32-bit float bits; text gives 0.
uint32_t ArgumentFloatBits(const HostArgument& argument);

// The longest text (in UTF-16 units) whose record size still fits in 16 bits.
constexpr size_t kMaxTextParameterUnits = (0xFFFC - 4) / 2 - 1;

class ParameterRecords {
 public:
  // Builds the records for `arguments` with the type `codes` (one per argument). Fails (false,
  // no records) when a text is longer than kMaxTextParameterUnits.
  bool Build(const std::vector<HostArgument>& arguments, const std::vector<uint16_t>& codes);

  uint8_t* begin() { return reinterpret_cast<uint8_t*>(storage_.data()); }
  uint8_t* end() { return begin() + size_; }
  // Index of the record that starts exactly at `p`, or -1.
  int RecordAt(const uint8_t* p);
  uint16_t RecordSize(int index) const { return sizes_[static_cast<size_t>(index)]; }
  // The text of record `index` (a text record) inside the records.
  const char16_t* TextAt(int index);

 private:
  std::vector<uint64_t> storage_;  // 8-byte aligned bytes
  size_t size_ = 0;
  std::vector<size_t> offsets_;
  std::vector<uint16_t> sizes_;
};

}  // namespace HostSim
