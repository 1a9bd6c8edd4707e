// The text of a "ShowIf"/"EnableIf" condition while it is reduced to "true" or "false".
//
// A condition is the descriptor's own text with the current values of the properties it names
// put in. A put-in text value is kept as one opaque operand, never as bytes of the text, so
// whatever it holds (a double quote, "==", "&&", "[") cannot become syntax and is never read as
// a further property reference. A put-in checkbox is the plain word "true" or "false".
//
// The reduction rules, applied until one answers:
//   - the text is exactly "true" or "false" (no white space): that is the result;
//   - a leading "!true" / "!false" becomes "false" / "true";
//   - the leftmost comparison  OPERAND \s* (==|!=) \s* OPERAND \s*  becomes its truth value
//     (ASCII case ignored); an operand is a put-in text value, or a double quote, the fewest
//     characters other than line breaks and put-in values, and a double quote;
//   - otherwise the leftmost  (true|false) \s* (||,&&) \s* (true|false) \s*  becomes its value;
//   - otherwise the text is unparseable.
// \s is space, tab, line feed, vertical tab, form feed, carriage return. A put-in value that
// holds a line break is no operand, so a comparison with it stays unparseable. The scanners
// walk the text without recursion or backtracking over characters; a text of n pieces is
// reduced in at most n steps, each a few passes over the pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrune::Properties {

enum class ConditionResult : int8_t { Unparseable = -1, False = 0, True = 1 };

class ConditionText {
 public:
  // Condition bytes, read as syntax.
  void AppendLiteral(std::string_view bytes);
  // A text value, as one quoted operand.
  void AppendTextValue(std::string_view bytes);

  // Reduces the text in place; Unparseable leaves it as it stood when no rule applied.
  ConditionResult Reduce();
  // The text as it now stands, put-in values shown between double quotes.
  std::string Render() const;

 private:
  // One character of the text, or (value > 0) the put-in text value values_[value - 1].
  struct Piece {
    char byte;
    uint32_t value;
  };
  bool IsLiteral(size_t i, char c) const { return pieces_[i].value == 0 && pieces_[i].byte == c; }
  bool IsSpace(size_t i) const;
  bool IsLineBreak(size_t i) const;
  bool StartsWith(size_t i, std::string_view word) const;
  bool ExactlyWord(std::string_view word) const;
  size_t SkipSpaces(size_t i) const;
  // End of the operand that starts at i (a put-in value, or a literal quote whose closing quote
  // is the first one on); 0 when none starts there.
  size_t ShortestOperandEnd(size_t i) const;
  // The operand text compared, quotes excluded, ASCII letters lowered.
  std::string OperandText(size_t first, size_t end) const;
  bool ReduceComparison();
  bool ReduceCombination();
  void Replace(size_t first, size_t end, bool result);

  std::vector<Piece> pieces_;
  std::vector<std::string> values_;
  std::vector<bool> valueHoldsLineBreak_;  // per value, found once when it is put in
};

}  // namespace Kestrune::Properties
