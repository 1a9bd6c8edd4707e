// The conversions between the four types of the language, and number formatting (xpath.h).
#include "xpath/node_model.h"
#include "xpath/xpath.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Quillet::XPath {

namespace {

// Only the four XML white-space characters count, so ParseNumber rejects a string padded with, for
// example, a form feed or a non-breaking space as NaN.
bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string StringValue(NodeRef node) {
  std::string value;
  detail::AppendStringValue(node, value);
  return value;
}

std::string FormatNumber(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
  if (number == 0) return "0";  // negative zero too
  // The shortest digits that read back as the same number, in positional notation: at most
  // 309 digits before the point, at most 1074 after it (the smallest subnormal).
  char buffer[1100];
  // With chars_format::fixed and no precision, to_chars writes the shortest round-trip digits
  // without an exponent. For example, 100 gives "100", 0.1 gives "0.1" and 1e21 gives twenty-two
  // digits.
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  if (written.ec != std::errc()) return "NaN";  // cannot happen with this buffer
  return std::string(buffer, written.ptr);
}

double ParseNumber(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsXmlSpace(text[begin])) ++begin;
  while (end > begin && IsXmlSpace(text[end - 1])) --end;
  const std::string_view number = text.substr(begin, end - begin);
  size_t at = 0;
  // Only a minus sign is accepted. A leading '+' stops the digit scan at once, so the check at 56
  // turns it into NaN.
  const bool negative = at < number.size() && number[at] == '-';
  if (negative) ++at;
  // digits counts digits on both sides of the point, so "5." and ".5" are numbers but "." and "-"
  // alone are not.
  size_t digits = 0;
  while (at < number.size() && number[at] >= '0' && number[at] <= '9') ++at, ++digits;
  // An out-of-range result with a nonzero integer part can only be too large (infinity). Otherwise
  // it is too small and becomes 0.
  bool nonZeroBeforePoint = false;
  for (size_t i = negative ? 1 : 0; i < at; ++i)
    if (number[i] != '0') nonZeroBeforePoint = true;
  if (at < number.size() && number[at] == '.') {
    ++at;
    while (at < number.size() && number[at] >= '0' && number[at] <= '9') ++at, ++digits;
  }
  // "" has no digits, and "1.5x" stops at 'x' before the end, so both are NaN.
  if (digits == 0 || at != number.size()) return std::numeric_limits<double>::quiet_NaN();
  double value = 0;
  const std::from_chars_result read =
      std::from_chars(number.data() + (negative ? 1 : 0), number.data() + number.size(), value, std::chars_format::fixed);
  if (read.ec == std::errc::result_out_of_range) {
    // Beyond the largest double, or below the smallest.
    value = nonZeroBeforePoint ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (read.ec != std::errc()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  // The sign is applied last, so "-0" gives negative zero and a huge negative gives -infinity.
  return negative ? -value : value;
}

std::string ToString(const Value& value) {
  switch (value.type) {
    // The first node in document order decides, since nodes is kept in that order.
    case ValueType::NodeSet: return value.nodes.empty() ? std::string() : StringValue(value.nodes.front());
    case ValueType::String: return value.string;
    case ValueType::Number: return FormatNumber(value.number);
    case ValueType::Boolean: return value.boolean ? "true" : "false";
  }
  return {};
}

double ToNumber(const Value& value) {
  switch (value.type) {
    // An empty node-set becomes "", which parses as NaN.
    case ValueType::NodeSet: return ParseNumber(ToString(value));
    case ValueType::String: return ParseNumber(value.string);
    case ValueType::Number: return value.number;
    case ValueType::Boolean: return value.boolean ? 1 : 0;
  }
  return 0;
}

bool ToBoolean(const Value& value) {
  switch (value.type) {
    case ValueType::NodeSet: return !value.nodes.empty();
    case ValueType::String: return !value.string.empty();
    // NaN != 0 holds, so NaN needs its own test to be false.
    case ValueType::Number: return value.number != 0 && !std::isnan(value.number);
    case ValueType::Boolean: return value.boolean;
  }
  return false;
}

}  // namespace Quillet::XPath
