// Name resolution and static checks of a script against the extension's catalog.
#include "hostsim/script/script_binder.h"

namespace HostSim {

// A literal's type comes from its kind. A call answers the resultType the binder stored, which is
// Integer until Value binds it.
ValueType TypeOf(const Expr& value) {
  switch (value.kind) {
    case Expr::Kind::Integer:
      return ValueType::Integer;
    case Expr::Kind::Float:
      return ValueType::Float;
    case Expr::Kind::Text:
      return ValueType::Text;
    case Expr::Kind::Call:
      break;
  }
  return value.resultType;
}

const char* ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::Integer:
      return "an integer";
    case ValueType::Float:
      return "a float";
    case ValueType::Text:
      break;
  }
  return "text";
}

namespace {

std::string Quote(const std::string& name) {
  return "\"" + name + "\"";
}

// Examples: "condition #4" for a number, "Foo()" for an expression named Foo, and "\"Jump\"" (in
// quotes) for an action or condition named Jump.
std::string Describe(EntryKind kind, const EntryRef& ref) {
  if (ref.byNumber) return std::string(EntryKindName(kind)) + " #" + std::to_string(ref.number);
  if (kind == EntryKind::Expression) return ref.name + "()";
  return Quote(ref.name);
}

// Walks the statements in order, nested bodies included, and stops at the first failure, which it
// records in errorLine and error. It also changes the script as it goes: names become numbers and
// calls get their result types.
class Binder {
 public:
  explicit Binder(const Catalog& catalog) : catalog_(catalog) {}

  bool Statements(std::vector<Statement>& statements) {
    for (Statement& s : statements)
      if (!BindStatement(s)) return false;
    return true;
  }

  int errorLine = 0;
  std::string error;

 private:
  // Always returns false, so callers can write `return Fail(...)`.
  bool Fail(int line, std::string message) {
    errorLine = line;
    error = std::move(message);
    return false;
  }

  // A name goes through Catalog::Find: -1 and -2 each produce an error, and -2 lists the matches
  // as "#3 or #7". The found number is written back into `ref`, so the lookups below and the
  // runner use it. Both by-name and `#N` references then need an entry that exists and has an info
  // record.
  const CatalogEntry* Resolve(EntryKind kind, EntryRef& ref, int line) {
    if (!ref.byNumber) {
      std::vector<int> candidates;
      const int number = catalog_.Find(kind, ref.name, &candidates);
      if (number == -1) {
        // Picks the article: "a condition", but "an action" or "an expression".
        Fail(line, Describe(kind, ref) + " is not " + (kind == EntryKind::Condition ? "a " : "an ") +
                       EntryKindName(kind) + " of the extension");
        return nullptr;
      }
      if (number == -2) {
        std::string list;
        for (int c : candidates) list += (list.empty() ? "#" : " or #") + std::to_string(c);
        Fail(line, Describe(kind, ref) + " names several " + EntryKindName(kind) + "s (" + list + "); use #N");
        return nullptr;
      }
      ref.number = number;
    }
    const CatalogEntry* entry = catalog_.At(kind, ref.number);
    if (!entry) {
      Fail(line, "the extension has no " + Describe(kind, ref));
      return nullptr;
    }
    if (!entry->hasInfo) {
      Fail(line, "the extension gives no information about " + Describe(kind, ref));
      return nullptr;
    }
    return entry;
  }

  // The count is checked first. Each argument is then bound through Value before its type is read,
  // so a nested call already has its result type. An unsupported code fails even when the argument
  // itself would fit. A number parameter accepts an integer or a float; a text parameter needs
  // text.
  bool Parameters(EntryKind kind, const EntryRef& ref, const CatalogEntry& entry, std::vector<Expr>& args, int line) {
    const bool expression = kind == EntryKind::Expression;
    const size_t expected = entry.parameterCodes.size();
    if (args.size() != expected) {
      return Fail(line, Describe(kind, ref) + " takes " + std::to_string(expected) +
                            (expected == 1 ? " parameter" : " parameters") + ", got " + std::to_string(args.size()));
    }
    for (size_t i = 0; i < args.size(); ++i) {
      if (!Value(args[i], line)) return false;
      const uint16_t code = entry.parameterCodes[i];
      const ParameterClass want = ClassifyParameter(code, expression);
      const ValueType got = TypeOf(args[i]);
      const std::string which = "parameter " + std::to_string(i + 1) + " of " + Describe(kind, ref);
      if (want == ParameterClass::Unsupported)
        return Fail(line, which + " has type code " + std::to_string(code) + ", which quillet-host cannot supply");
      if (want == ParameterClass::Text && got != ValueType::Text)
        return Fail(line, which + " takes text, got " + ValueTypeName(got));
      if (want == ParameterClass::Number && got == ValueType::Text)
        return Fail(line, which + " takes a number, got text");
    }
    return true;
  }

  // Literals need nothing. A call is resolved as an expression, and its result type comes from the
  // entry's flags: 1 gives text, 2 gives float, and any other value gives integer. Its own
  // arguments are then bound recursively.
  bool Value(Expr& e, int line) {
    if (e.kind != Expr::Kind::Call) return true;
    const CatalogEntry* entry = Resolve(EntryKind::Expression, e.callee, line);
    if (!entry) return false;
    switch (entry->flags) {
      case ResultCodeText:
        e.resultType = ValueType::Text;
        break;
      case ResultCodeFloat:
        e.resultType = ValueType::Float;
        break;
      default:
        e.resultType = ValueType::Integer;
        break;
    }
    return Parameters(EntryKind::Expression, e.callee, *entry, e.args, line);
  }

  // Resolve records the failure itself, so a null entry only needs false here.
  bool Entry(EntryKind kind, Statement& s) {
    const CatalogEntry* entry = Resolve(kind, s.entry, s.line);
    return entry && Parameters(kind, s.entry, *entry, s.values, s.line);
  }

  bool Values(Statement& s) {
    for (Expr& e : s.values)
      if (!Value(e, s.line)) return false;
    return true;
  }

  // Indexes s.values directly, so it relies on the parser having supplied that many values.
  bool RequireText(const Statement& s, size_t index, const char* what) {
    if (TypeOf(s.values[index]) != ValueType::Text)
      return Fail(s.line, std::string("the ") + what + " of '" + StatementKeyword(s.kind) + "' must be text");
    return true;
  }

  // Each kind binds only what it holds. Statements with no calls or entries pass without checks.
  bool BindStatement(Statement& s) {
    switch (s.kind) {
      case StatementKind::Property:
      case StatementKind::Editor:  // checked by the parser: literals only
      case StatementKind::Create:
      case StatementKind::Destroy:
      case StatementKind::Frame:
        return true;
      case StatementKind::Print:
        return Values(s);
      case StatementKind::Do:
        return Entry(EntryKind::Action, s);
      case StatementKind::Check:
      case StatementKind::ExpectCondition:
        return Entry(EntryKind::Condition, s);
      case StatementKind::ExpectCompare: {
        if (!Values(s)) return false;
        // Types are read after Values, so calls already have their result types. An integer may be
        // compared with a float; only text against a number is refused.
        const bool leftText = TypeOf(s.values[0]) == ValueType::Text;
        const bool rightText = TypeOf(s.values[1]) == ValueType::Text;
        if (leftText != rightText) return Fail(s.line, "'expect' cannot compare text with a number");
        return true;
      }
      case StatementKind::On: {
        if (!Entry(EntryKind::Condition, s)) return false;
        // At cannot give null here, because Entry has just resolved the same number.
        if (!IsTriggered(*catalog_.At(EntryKind::Condition, s.entry.number)))
          return Fail(s.line, Describe(EntryKind::Condition, s.entry) + " is not a triggered condition");
        return Statements(s.body);
      }
      case StatementKind::If:
        // `if` accepts any condition, triggered or not; only `on` demands a triggered one.
        return Entry(EntryKind::Condition, s) && Statements(s.body);
      case StatementKind::Write:
        return Values(s) && RequireText(s, 0, "path") && RequireText(s, 1, "content");
      case StatementKind::Dump:
      case StatementKind::Cat:
      case StatementKind::Icon:
        return Values(s) && RequireText(s, 0, "path");
      case StatementKind::Display:
        // The path is optional: with fewer than five values nothing is checked beyond the calls.
        return Values(s) && (s.values.size() < 5 || RequireText(s, 4, "path"));
      case StatementKind::Wait:
      case StatementKind::WaitForLog:
        return true;
    }
    return true;
  }

  const Catalog& catalog_;
};

}  // namespace

// On success, errorLine stays 0 and error stays empty, because Fail was never called.
BindResult BindScript(Script& script, const Catalog& catalog) {
  Binder binder(catalog);
  BindResult result;
  result.ok = binder.Statements(script.statements);
  result.errorLine = binder.errorLine;
  result.error = binder.error;
  return result;
}

}  // namespace HostSim
