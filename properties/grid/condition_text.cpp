// Reduction of a condition text. Each scanner finds the same leftmost match a backtracking
// regular-expression matcher would find for its pattern, in passes over the pieces without
// recursion, so a long text value cannot exhaust the editor's stack.
#include "properties/grid/condition_text.h"

#include "core/ascii_case.h"

namespace Kestrune::Properties {
namespace {

constexpr std::string_view kTrue = "true";
constexpr std::string_view kFalse = "false";
constexpr size_t kNone = SIZE_MAX;

bool HoldsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

void ConditionText::AppendLiteral(std::string_view bytes) {
  for (char c : bytes) pieces_.push_back({c, 0});
}

void ConditionText::AppendTextValue(std::string_view bytes) {
  values_.emplace_back(bytes);
  valueHoldsLineBreak_.push_back(HoldsLineBreak(bytes));
  pieces_.push_back({'"', static_cast<uint32_t>(values_.size())});
}

bool ConditionText::IsSpace(size_t i) const {
  if (i >= pieces_.size() || pieces_[i].value != 0) return false;
  const char c = pieces_[i].byte;
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A line break, or a put-in value that holds one: neither may lie inside an operand.
bool ConditionText::IsLineBreak(size_t i) const {
  const Piece& piece = pieces_[i];
  if (piece.value != 0) return valueHoldsLineBreak_[piece.value - 1];
  return piece.byte == '\n' || piece.byte == '\r';
}

bool ConditionText::StartsWith(size_t i, std::string_view word) const {
  if (i > pieces_.size() || pieces_.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (!IsLiteral(i + k, word[k])) return false;
  return true;
}

bool ConditionText::ExactlyWord(std::string_view word) const {
  return pieces_.size() == word.size() && StartsWith(0, word);
}

size_t ConditionText::SkipSpaces(size_t i) const {
  while (IsSpace(i)) ++i;
  return i;
}

size_t ConditionText::ShortestOperandEnd(size_t i) const {
  if (i >= pieces_.size()) return 0;
  if (pieces_[i].value != 0) return IsLineBreak(i) ? 0 : i + 1;
  if (pieces_[i].byte != '"') return 0;
  for (size_t k = i + 1; k < pieces_.size(); ++k) {
    if (pieces_[k].value != 0 || IsLineBreak(k)) return 0;
    if (pieces_[k].byte == '"') return k + 1;
  }
  return 0;
}

std::string ConditionText::OperandText(size_t first, size_t end) const {
  std::string text;
  if (pieces_[first].value != 0) {
    text = values_[pieces_[first].value - 1];
  } else {
    for (size_t k = first + 1; k + 1 < end; ++k) text += pieces_[k].byte;
  }
  for (char& c : text) c = LowerAscii(c);
  return text;
}

bool ConditionText::ReduceComparison() {
  const size_t n = pieces_.size();
  // For each piece that can close a first operand: where the comparison after it ends, the
  // second operand's span and the operator; kNone when no comparison follows it.
  struct After {
    size_t matchEnd = kNone;
    size_t secondFirst = 0, secondEnd = 0;
    bool equal = false;
  };
  std::vector<After> after(n);
  for (size_t e = 0; e < n; ++e) {
    const bool closesOperand = (pieces_[e].value != 0 && !IsLineBreak(e)) || IsLiteral(e, '"');
    if (!closesOperand) continue;
    const size_t op = SkipSpaces(e + 1);
    const bool equal = StartsWith(op, "==");
    if (!equal && !StartsWith(op, "!=")) continue;
    const size_t second = SkipSpaces(op + 2);
    const size_t secondEnd = ShortestOperandEnd(second);
    if (secondEnd == 0) continue;
    after[e] = {SkipSpaces(secondEnd), second, secondEnd, equal};
  }
  // The nearest literal quote after i, on the same line and before any put-in value, that is
  // followed by a comparison: the lazy first operand from a quote at i closes there.
  std::vector<size_t> nearestClose(n + 1, kNone);
  for (size_t i = n; i-- > 0;) {
    if (pieces_[i].value != 0 || IsLineBreak(i)) continue;  // nearestClose[i] stays kNone
    nearestClose[i] = IsLiteral(i, '"') && after[i].matchEnd != kNone ? i : nearestClose[i + 1];
  }
  for (size_t s = 0; s < n; ++s) {
    size_t close = kNone;
    if (pieces_[s].value != 0)
      close = after[s].matchEnd != kNone ? s : kNone;
    else if (IsLiteral(s, '"'))
      close = nearestClose[s + 1];
    if (close == kNone) continue;
    const After& match = after[close];
    const bool same = OperandText(s, close + 1) == OperandText(match.secondFirst, match.secondEnd);
    Replace(s, match.matchEnd, same == match.equal);
    return true;
  }
  return false;
}

bool ConditionText::ReduceCombination() {
  for (size_t s = 0; s < pieces_.size(); ++s) {
    const bool leftTrue = StartsWith(s, kTrue);
    if (!leftTrue && !StartsWith(s, kFalse)) continue;
    const size_t op = SkipSpaces(s + (leftTrue ? kTrue.size() : kFalse.size()));
    const bool isOr = StartsWith(op, "||");
    if (!isOr && !StartsWith(op, "&&")) continue;
    const size_t right = SkipSpaces(op + 2);
    const bool rightTrue = StartsWith(right, kTrue);
    if (!rightTrue && !StartsWith(right, kFalse)) continue;
    const size_t end = SkipSpaces(right + (rightTrue ? kTrue.size() : kFalse.size()));
    Replace(s, end, isOr ? (leftTrue || rightTrue) : (leftTrue && rightTrue));
    return true;
  }
  return false;
}

void ConditionText::Replace(size_t first, size_t end, bool result) {
  const std::string_view word = result ? kTrue : kFalse;
  std::vector<Piece> replaced;
  replaced.reserve(pieces_.size() - (end - first) + word.size());
  replaced.insert(replaced.end(), pieces_.begin(), pieces_.begin() + static_cast<std::ptrdiff_t>(first));
  for (char c : word) replaced.push_back({c, 0});
  replaced.insert(replaced.end(), pieces_.begin() + static_cast<std::ptrdiff_t>(end), pieces_.end());
  pieces_.swap(replaced);
}

ConditionResult ConditionText::Reduce() {
  // Each comparison removes two operands and puts in none, each combination shortens the
  // text, and a negation can happen once (it leaves a word at the start); so the loop ends.
  for (;;) {
    if (ExactlyWord(kTrue)) return ConditionResult::True;
    if (ExactlyWord(kFalse)) return ConditionResult::False;
    if (StartsWith(0, "!true")) {
      Replace(0, 5, false);
      continue;
    }
    if (StartsWith(0, "!false")) {
      Replace(0, 6, true);
      continue;
    }
    if (ReduceComparison() || ReduceCombination()) continue;
    return ConditionResult::Unparseable;
  }
}

std::string ConditionText::Render() const {
  std::string text;
  for (const Piece& piece : pieces_) {
    if (piece.value == 0) {
      text += piece.byte;
    } else {
      text += '"';
      text += values_[piece.value - 1];
      text += '"';
    }
  }
  return text;
}

}  // namespace Kestrune::Properties
