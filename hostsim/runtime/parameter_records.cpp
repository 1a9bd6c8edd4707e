// Building parameter records; see parameter_records.h for the layout.
#include "hostsim/runtime/parameter_records.h"

#include <cmath>
#include <cstring>

namespace HostSim {

// Text answers 0. A float is clamped to the int32 range, with NaN giving 0, and otherwise
// truncated toward zero. Example: 3.9f gives 3, -3.9f gives -3 and 3e10f gives 2147483647.
int32_t ArgumentAsInteger(const HostArgument& argument) {
  switch (argument.type) {
    case ValueType::Integer:
      return argument.integer;
    case ValueType::Float: {
      const float v = argument.real;
      if (std::isnan(v)) return 0;
      if (v >= 2147483647.0f) return 2147483647;
      if (v <= -2147483648.0f) return -2147483647 - 1;
      return static_cast<int32_t>(v);
    }
    case ValueType::Text:
      break;
  }
  return 0;
}

// Answers the bit pattern of the value as a float. An integer is converted first, so 7 gives
// 0x40E00000, and text gives the bits of 0.0f.
uint32_t ArgumentFloatBits(const HostArgument& argument) {
  float v = 0.0f;
  if (argument.type == ValueType::Float) v = argument.real;
  if (argument.type == ValueType::Integer) v = static_cast<float>(argument.integer);
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

bool ParameterRecords::Build(const std::vector<HostArgument>& arguments, const std::vector<uint16_t>& codes) {
  storage_.clear();
  offsets_.clear();
  sizes_.clear();
  size_ = 0;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const HostArgument& a = arguments[i];
    // Arguments beyond the supplied codes get code 0.
    const uint16_t code = i < codes.size() ? codes[i] : 0;
    size_t size;
    if (a.type == ValueType::Text) {
      if (a.text.size() > kMaxTextParameterUnits) return false;
      // A text record takes 4 header bytes plus its UTF-16 units and a zero terminator, rounded up
      // to a multiple of 4. Example: "abc" gives 4 + 8 = 12 bytes.
      size = (4 + 2 * (a.text.size() + 1) + 3) & ~static_cast<size_t>(3);
    } else {
      // A number record holds the size and code, then the integer at +4 and the float bits at +8.
      size = 12;
    }
    const size_t start = bytes.size();
    // Bytes are zero-filled, which supplies each text's terminator and padding.
    bytes.resize(start + size, 0);
    uint8_t* r = bytes.data() + start;
    const auto size16 = static_cast<uint16_t>(size);
    std::memcpy(r, &size16, 2);
    std::memcpy(r + 2, &code, 2);
    if (a.type == ValueType::Text) {
      if (!a.text.empty()) std::memcpy(r + 4, a.text.data(), 2 * a.text.size());
    } else {
      const int32_t integer = ArgumentAsInteger(a);
      const uint32_t bits = ArgumentFloatBits(a);
      std::memcpy(r + 4, &integer, 4);
      std::memcpy(r + 8, &bits, 4);
    }
    offsets_.push_back(start);
    sizes_.push_back(size16);
  }
  // One spare zero word so that the end pointer lies inside the storage.
  storage_.assign(bytes.size() / 8 + 1, 0);
  if (!bytes.empty()) std::memcpy(storage_.data(), bytes.data(), bytes.size());
  size_ = bytes.size();
  return true;
}

// Matches only the exact start of a record; a pointer into the middle of one, or the end pointer,
// gives -1.
int ParameterRecords::RecordAt(const uint8_t* p) {
  for (size_t i = 0; i < offsets_.size(); ++i)
    if (begin() + offsets_[i] == p) return static_cast<int>(i);
  return -1;
}

const char16_t* ParameterRecords::TextAt(int index) {
  return reinterpret_cast<const char16_t*>(begin() + offsets_[static_cast<size_t>(index)] + 4);
}

}  // namespace HostSim
