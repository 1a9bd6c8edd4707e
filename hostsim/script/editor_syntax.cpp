/*
 * Checks an editor statement's keyword and arguments against a fixed table of forms. FindForm
 * looks the keyword up in kForms, Matches tests the arguments' kinds and values for that keyword,
 * and CheckEditorArguments joins the two into one verdict with a message. A keyword missing from
 * the table is reported as unknown; a known keyword whose arguments fail Matches is reported with
 * the form's usage text. Each keyword appears both in kForms and in Matches, so a keyword listed
 * in kForms but absent from Matches is always rejected.
 */
#include "hostsim/script/editor_syntax.h"

namespace HostSim {

namespace {

using Kind = EditorArgument::Kind;

struct Form {
  const char* keyword;
  const char* usage;
};

// The usage texts double as the error messages' description of the form.
constexpr Form kForms[] = {
    {"upgrade", "upgrade \"FILE\""},
    {"save", "save \"FILE\""},
    {"bytes", "bytes \"FILE\" \"HEX\""},
    {"properties", "properties"},
    {"name", "name \"TEXT\""},
    {"project", "project \"NAME\""},
    {"grid", "grid"},
    {"set", "set PROPERTY VALUE [VALUE] [as \"CLASS\"]"},
    {"tick", "tick PROPERTY 0|1"},
    {"press", "press PROPERTY"},
    {"select", "select PROPERTY ENTRY"},
    {"images", "images ANSWER [IMAGE ...]"},
    {"duplicate", "duplicate"},
    {"enum", "enum [fail N [ANSWER]]"},
};

// A linear search of the table; it returns the first form whose keyword matches.
const Form* FindForm(const std::string& word) {
  for (const Form& f : kForms)
    if (word == f.keyword) return &f;
  return nullptr;
}

// Pairs of hexadecimal digits; spaces may stand between the pairs.
bool IsHex(const std::string& text) {
  // Counts digits. A space is allowed only after an even number of digits, that is, between pairs.
  // "0a 1b" passes; "0 a1b" fails at the space; an empty string passes with no digits at all.
  size_t digits = 0;
  for (char c : text) {
    if (c == ' ') {
      if (digits % 2) return false;
      continue;
    }
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    ++digits;
  }
  return digits % 2 == 0;
}

// A property is named either by text or by `#N`.
bool IsProperty(const EditorArgument& a) {
  return a.kind == Kind::Text || a.kind == Kind::Number;
}
bool IsLiteral(const EditorArgument& a) {
  return a.kind == Kind::Integer || a.kind == Kind::Float || a.kind == Kind::Text;
}
// True for an empty range, so `images` with one integer only passes.
bool AllIntegers(const std::vector<EditorArgument>& a, size_t from) {
  for (size_t i = from; i < a.size(); ++i)
    if (a[i].kind != Kind::Integer) return false;
  return true;
}

bool Matches(const std::string& k, const std::vector<EditorArgument>& a) {
  const size_t n = a.size();
  if (k == "properties" || k == "grid" || k == "duplicate") return n == 0;
  if (k == "upgrade" || k == "save" || k == "name" || k == "project") return n == 1 && a[0].kind == Kind::Text;
  if (k == "bytes") return n == 2 && a[0].kind == Kind::Text && a[1].kind == Kind::Text && IsHex(a[1].text);
  if (k == "press") return n == 1 && IsProperty(a[0]);
  if (k == "tick")
    return n == 2 && IsProperty(a[0]) && a[1].kind == Kind::Integer && (a[1].integer == 0 || a[1].integer == 1);
  if (k == "select") return n == 2 && IsProperty(a[0]) && a[1].kind == Kind::Integer;
  if (k == "images") return n >= 1 && AllIntegers(a, 0);
  // `enum` takes either no arguments, or the word `fail`, a count of at least 1 and an optional
  // integer answer. "enum fail 2 7" passes; "enum fail 0" fails.
  if (k == "enum")
    return n == 0 || ((n == 2 || n == 3) && a[0].kind == Kind::Word && a[0].text == "fail" && AllIntegers(a, 1) &&
                      a[1].integer >= 1);
  if (k == "set") {
    size_t values = n;
    // The trailing `as "CLASS"` is only stripped when at least four arguments exist. For example,
    // set #3 5 as "X" leaves two values and passes. set 5 as "X" is not stripped and fails,
    // because the word `as` is not a literal.
    if (n >= 4 && a[n - 2].kind == Kind::Word && a[n - 2].text == "as" && a[n - 1].kind == Kind::Text) values = n - 2;
    if (values < 2 || values > 3 || !IsProperty(a[0])) return false;
    for (size_t i = 1; i < values; ++i)
      if (!IsLiteral(a[i])) return false;
    return true;
  }
  // Reached only by a keyword from kForms that has no case above.
  return false;
}

}  // namespace

bool IsEditorKeyword(const std::string& word) {
  return FindForm(word) != nullptr;
}

bool CheckEditorArguments(const std::string& keyword, const std::vector<EditorArgument>& arguments,
                          std::string& problem) {
  const Form* form = FindForm(keyword);
  if (!form) {
    problem = "unknown statement '" + keyword + "'";
    return false;
  }
  // `problem` is written only on failure, and then with the form's usage text from kForms.
  if (Matches(keyword, arguments)) return true;
  problem = std::string("'") + keyword + "' is written " + form->usage;
  return false;
}

}  // namespace HostSim
