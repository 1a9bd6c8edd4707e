// The 27 core functions of the language. Strings count and cut characters (Unicode code points
// of their UTF-8), never bytes; a byte that starts no valid sequence counts as one character.
#include "xpath/evaluator.h"
#include "xpath/node_model.h"
#include "xpath/parser.h"

#include <tinyxml.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace Quillet::XPath::detail {

namespace {

bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes of the character that starts at `at`.
size_t CharLength(std::string_view text, size_t at) {
  // The lead byte picks the length: below 0x80 one byte, 0xC0 to 0xDF two, 0xE0 to 0xEF three,
  // 0xF0 and above four; a stray continuation byte (0x80 to 0xBF) counts as one. E.g. a lead of
  // 0xE2 asks for three bytes.
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A sequence cut short by the end of the text falls back to one byte, so a caller always
  // advances and never reads past the end.
  if (at + length > text.size()) return 1;
  // Each following byte must have the form 10xxxxxx; otherwise only the lead byte is the
  // character, and the next byte starts a character of its own.
  for (size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  return length;
}

// Uses the same rule as CharLength, so translate() maps exactly the characters that substring()
// counts; the views point into `text` and live only as long as that string.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> chars;
  for (size_t at = 0; at < text.size();) {
    const size_t length = CharLength(text, at);
    chars.push_back(text.substr(at, length));
    at += length;
  }
  return chars;
}

// round() of the language: halves go up, and what rounds to zero from below is negative zero.
double RoundHalfUp(double x) {
  // NaN and the infinities are returned as they are, before any arithmetic on them.
  if (std::isnan(x) || std::isinf(x)) return x;
  // E.g. -0.3 and -0.5 both give -0.0 rather than +0.0.
  if (x < 0 && x >= -0.5) return -0.0;
  const double down = std::floor(x);
  // Halves go toward positive infinity: 2.5 has floor 2 and fraction 0.5, giving 3; -2.5 has floor
  // -3 and fraction 0.5, giving -2.
  return x - down >= 0.5 ? down + 1 : down;
}

char AsciiLower(char c) {
  // Folds only A to Z; bytes of multi-byte characters pass unchanged, so lang() ignores case only
  // within ASCII.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Folding never changes a byte count, so differing sizes can never match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

}  // namespace

bool Evaluator::EvalCall(const Expr& expr, const Context& context, Value& out) {
  // Cases index `args` directly (args[0] in count(), args[2] in translate()), so a call reaching
  // here must carry at least as many operands as its case reads.
  const auto& args = expr.operands;
  auto setNumber = [&](double number) {
    // Each setter first resets `out`, so no node list or string of an earlier value lingers beside
    // the new type. Each returns true, so a case can end with its call.
    out = Value();
    out.type = ValueType::Number;
    out.number = number;
    return true;
  };
  auto setString = [&](std::string text) {
    out = Value();
    out.type = ValueType::String;
    out.string = std::move(text);
    return true;
  };
  auto setBoolean = [&](bool b) {
    out = Value();
    out.type = ValueType::Boolean;
    out.boolean = b;
    return true;
  };
  // The string of argument i, or of the context node without arguments.
  auto stringOf = [&](size_t i, std::string& text) {
    // A missing argument means the context node, as string(), string-length() and
    // normalize-space() use it.
    if (i >= args.size()) {
      text = StringValue(context.node);
      return true;
    }
    Value value;
    // A failed argument returns false at once; `failure_` already holds the reason.
    if (!Eval(*args[i], context, value)) return false;
    text = ToString(value);
    return true;
  };
  auto numberOf = [&](size_t i, double& number) {
    Value value;
    // Unlike stringOf there is no default, so `i` must be within `args`.
    if (!Eval(*args[i], context, value)) return false;
    number = ToNumber(value);
    return true;
  };
  const char* const name = InfoOf(expr.function).name;
  // The first node of the node-set argument, or the context node without one; `none` when the
  // node-set is empty.
  auto nodeArgument = [&](NodeRef& node, bool& none) {
    none = false;
    if (args.empty()) {
      node = context.node;
      return true;
    }
    Value value;
    if (!Eval(*args[0], context, value)) return false;
    // Only a node-set is accepted; any other type fails at that argument's column.
    if (value.type != ValueType::NodeSet)
      return Fail(Status::Failed, std::string("the argument of ") + name + "() must be a node-set", args[0]->column);
    none = value.nodes.empty();
    // Node-sets are in document order, so front() is the node that comes first in the document.
    if (!none) node = value.nodes.front();
    return true;
  };

  switch (expr.function) {
    // last() and position() only read the Context that predicate evaluation fills; outside a
    // predicate both are 1.
    case Function::Last: return setNumber(static_cast<double>(context.size));
    case Function::Position: return setNumber(static_cast<double>(context.position));
    case Function::Count: {
      Value value;
      if (!EvalNodeSet(*args[0], context, value, "the argument of count()")) return false;
      return setNumber(static_cast<double>(value.nodes.size()));
    }
    case Function::Id: {
      Value value;
      if (!Eval(*args[0], context, value)) return false;
      std::vector<std::string> texts;
      // Each node of a node-set argument gives one string; any other value gives one converted
      // string.
      if (value.type == ValueType::NodeSet) {
        for (NodeRef node : value.nodes) texts.push_back(StringValue(node));
      } else {
        texts.push_back(ToString(value));
      }
      std::unordered_set<std::string> ids;
      for (const std::string& text : texts) {
        size_t at = 0;
        while (at < text.size()) {
          while (at < text.size() && IsXmlSpace(text[at])) ++at;
          size_t end = at;
          while (end < text.size() && !IsXmlSpace(text[end])) ++end;
          // Tokens split on XML whitespace, and the set merges duplicates: 'a b  a' yields {a, b}.
          if (end > at) ids.insert(text.substr(at, end - at));
          at = end;
        }
      }
      out = Value();
      out.type = ValueType::NodeSet;
      // With no tokens the result is the empty node-set, and the tree is not walked.
      if (ids.empty()) return true;
      // The walk covers the whole tree from its top, not only the context's subtree; the context
      // node only chooses which tree.
      const TiXmlNode* top = TopOf(context.node.node);
      uint64_t visited = 0;
      // The walk goes in document order and reaches each element once, so the result is sorted and
      // has no duplicates.
      for (const TiXmlNode* next = FirstChildOnAxes(top); next; next = NextInSubtree(next, top)) {
        ++visited;
        const TiXmlElement* element = next->ToElement();
        if (!element) continue;
        const char* id = element->Attribute("xml:id");
        if (id && ids.count(id)) out.nodes.push_back({next, nullptr});
      }
      // The visits are charged in one sum after the walk ends.
      return Spend(visited);
    }
    case Function::LocalName:
    case Function::NamespaceUri:
    case Function::Name: {
      NodeRef node;
      bool none = false;
      if (!nodeArgument(node, none)) return false;
      // An empty node-set gives the empty string. namespace-uri() is always empty here; name()
      // keeps the prefix and local-name() drops it.
      if (none || expr.function == Function::NamespaceUri) return setString({});
      return setString(std::string(expr.function == Function::Name ? NameOf(node) : LocalNameOf(node)));
    }
    case Function::String: {
      std::string text;
      if (!stringOf(0, text)) return false;
      return setString(std::move(text));
    }
    case Function::Concat: {
      std::string text;
      // Arguments are evaluated left to right, and the first failure stops the rest.
      for (size_t i = 0; i < args.size(); ++i) {
        std::string part;
        if (!stringOf(i, part)) return false;
        text += part;
      }
      return setString(std::move(text));
    }
    case Function::StartsWith:
    case Function::Contains:
    case Function::SubstringBefore:
    case Function::SubstringAfter: {
      std::string text, part;
      if (!stringOf(0, text) || !stringOf(1, part)) return false;
      // compare() reads at most the length of `text`, so a longer part is unequal, and an empty
      // part always matches.
      if (expr.function == Function::StartsWith) return setBoolean(text.compare(0, part.size(), part) == 0);
      // find() of an empty part returns 0, so contains() is true, substring-before() gives '' and
      // substring-after() gives the whole text.
      const size_t at = text.find(part);
      if (expr.function == Function::Contains) return setBoolean(at != std::string::npos);
      if (at == std::string::npos) return setString({});
      if (expr.function == Function::SubstringBefore) return setString(text.substr(0, at));
      return setString(text.substr(at + part.size()));
    }
    case Function::Substring: {
      std::string text;
      double start = 0, length = std::numeric_limits<double>::infinity();
      if (!stringOf(0, text) || !numberOf(1, start)) return false;
      if (args.size() > 2 && !numberOf(2, length)) return false;
      // Characters at positions p (from 1) with round(start) <= p < round(start) + round(length).
      const double first = RoundHalfUp(start);
      // With no third argument, end is infinity outright rather than first + infinity. A start of
      // negative infinity therefore still takes every character, where an explicit infinite length
      // would make end NaN.
      const double end = args.size() > 2 ? first + RoundHalfUp(length) : std::numeric_limits<double>::infinity();
      std::string result;
      double position = 1;
      // Positions count characters, not bytes, so a three-byte character takes one position and is
      // copied whole or not at all.
      for (size_t at = 0; at < text.size(); position += 1) {
        const size_t bytes = CharLength(text, at);
        if (position >= first && position < end) result.append(text, at, bytes);
        at += bytes;
      }
      return setString(std::move(result));
    }
    case Function::StringLength: {
      std::string text;
      if (!stringOf(0, text)) return false;
      size_t count = 0;
      for (size_t at = 0; at < text.size(); at += CharLength(text, at)) ++count;
      return setNumber(static_cast<double>(count));
    }
    case Function::NormalizeSpace: {
      std::string text;
      if (!stringOf(0, text)) return false;
      std::string result;
      size_t at = 0;
      // Runs of XML whitespace become one space, and leading and trailing runs vanish: '  a \n b '
      // gives 'a b'.
      while (at < text.size()) {
        while (at < text.size() && IsXmlSpace(text[at])) ++at;
        size_t end = at;
        while (end < text.size() && !IsXmlSpace(text[end])) ++end;
        if (end > at) {
          if (!result.empty()) result += ' ';
          result.append(text, at, end - at);
        }
        at = end;
      }
      return setString(std::move(result));
    }
    case Function::Translate: {
      std::string text, from, to;
      if (!stringOf(0, text) || !stringOf(1, from) || !stringOf(2, to)) return false;
      // Both maps are cut into characters, so a multi-byte character maps as one unit.
      const std::vector<std::string_view> fromChars = Characters(from);
      const std::vector<std::string_view> toChars = Characters(to);
      std::string result;
      for (size_t at = 0; at < text.size();) {
        const size_t bytes = CharLength(text, at);
        const std::string_view c(text.data() + at, bytes);
        size_t index = 0;
        while (index < fromChars.size() && fromChars[index] != c) ++index;  // the first mapping counts
        // A character absent from `from` is kept. A character whose index lies past the end of
        // `to` is dropped: translate('abc', 'abc', 'X') gives 'X'.
        if (index == fromChars.size()) result += c;
        else if (index < toChars.size()) result += toChars[index];
        at += bytes;
      }
      return setString(std::move(result));
    }
    case Function::Boolean:
    case Function::Not: {
      Value value;
      if (!Eval(*args[0], context, value)) return false;
      const bool b = ToBoolean(value);
      return setBoolean(expr.function == Function::Not ? !b : b);
    }
    case Function::True: return setBoolean(true);
    case Function::False: return setBoolean(false);
    case Function::Lang: {
      std::string wanted;
      if (!stringOf(0, wanted)) return false;
      // The xml:lang of the context node or of its nearest ancestor that has one.
      for (const TiXmlNode* node = context.node.node; node; node = node->Parent()) {
        const TiXmlElement* element = node->ToElement();
        const char* language = element ? element->Attribute("xml:lang") : nullptr;
        // Nodes without xml:lang are passed over toward the root; the first one that has it
        // decides alone, match or not. For an attribute context, `node` is its element, so the
        // search starts there.
        if (!language) continue;
        const std::string_view have(language);
        if (EqualIgnoringAsciiCase(have, wanted)) return setBoolean(true);
        // A sublanguage matches by its prefix up to a hyphen: 'en-US' matches lang('en') and
        // lang('EN'), but 'english' does not match 'en'.
        return setBoolean(have.size() > wanted.size() && have[wanted.size()] == '-' &&
                          EqualIgnoringAsciiCase(have.substr(0, wanted.size()), wanted));
      }
      return setBoolean(false);
    }
    case Function::Number: {
      // With no argument, the context node's string-value is converted.
      if (args.empty()) return setNumber(ParseNumber(StringValue(context.node)));
      double number = 0;
      if (!numberOf(0, number)) return false;
      return setNumber(number);
    }
    case Function::Sum: {
      Value value;
      if (!EvalNodeSet(*args[0], context, value, "the argument of sum()")) return false;
      double sum = 0;
      // Each node's string-value goes through ParseNumber, and the results are added in document
      // order.
      for (NodeRef node : value.nodes) sum += ParseNumber(StringValue(node));
      return setNumber(sum);
    }
    case Function::Floor:
    case Function::Ceiling:
    case Function::Round: {
      double number = 0;
      if (!numberOf(0, number)) return false;
      if (expr.function == Function::Floor) return setNumber(std::floor(number));
      if (expr.function == Function::Ceiling) return setNumber(std::ceil(number));
      return setNumber(RoundHalfUp(number));
    }
  }
  // Reached only by a Function value that no case handles.
  return Fail(Status::Failed, "unknown function", expr.column);
}

}  // namespace Quillet::XPath::detail
