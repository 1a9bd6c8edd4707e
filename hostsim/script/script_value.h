// A value while a script runs: an integer, a 32-bit float (the only float width that crosses
// the host interface) or UTF-8 text.
#pragma once

#include "hostsim/script/script_ast.h"

#include <cstdint>
#include <string>

namespace HostSim {

struct Value {
  ValueType type = ValueType::Integer;
  int32_t integer = 0;
  float real = 0.0f;
  std::string text;  // UTF-8

  static Value Integer(int32_t v) {
    Value value;
    value.integer = v;
    return value;
  }
  static Value Float(float v) {
    Value value;
    value.type = ValueType::Float;
    value.real = v;
    return value;
  }
  static Value Text(std::string v) {
    Value value;
    value.type = ValueType::Text;
    value.text = std::move(v);
    return value;
  }
};

}  // namespace HostSim
