// The scenario interpreter. A script error stops the script: it is reported once, then every
// statement still running (inside events the object is raising) returns at once, and the calls
// into the library unwind normally.
#include "hostsim/script_runner.h"

#include "hostsim/editor/editor_drawing.h"
#include "hostsim/runtime/host_files.h"
#include "hostsim/script/output_format.h"
#include "hostsim/editor/stored_properties.h"
#include "hostsim/script/text_encoding.h"

#include <chrono>
#include <thread>

namespace HostSim {

// The object gets this runner, so it can call back into it, for example to run events. onBlocks_
// keeps pointers into script_, which must outlive the runner.
ScriptRunner::ScriptRunner(RunContext& context, const Script& script)
    : context_(context),
      script_(script),
      object_(context.api, context.process, context.infos, context.catalog, *this),
      editor_(context.api, context.process) {
  for (const Statement& s : script_.statements)
    if (s.kind == StatementKind::On) onBlocks_.push_back(&s);
}

// Destroying here as well as in Run covers a runner that is dropped before Run ends.
ScriptRunner::~ScriptRunner() {
  object_.Destroy();
}

// Top-level `on` blocks are skipped here and run only through RunEvents. After the loop, the
// object is destroyed before the grid is closed and the edit data released. A script error
// outranks a failed expectation.
ScriptOutcome ScriptRunner::Run() {
  for (const Statement& s : script_.statements) {
    if (stopped_) break;
    if (s.kind != StatementKind::On) Execute(s);
  }
  object_.Destroy();
  editor_.CloseGrid();
  context_.process.ReleaseEditData();
  if (stopped_) return ScriptOutcome::ScriptError;
  return expectFailed_ ? ScriptOutcome::ExpectFailed : ScriptOutcome::Passed;
}

// Only the first error is written. Setting stopped_ makes every loop and pending call give up at
// once.
void ScriptRunner::Error(const std::string& message) {
  if (stopped_) return;
  stopped_ = true;
  WriteErrorLine(LocatedMessage(script_.path, line_, message));
}

// Unlike Error, this does not stop the script, so later statements still run and can fail too.
void ScriptRunner::ExpectFailure(const std::string& expected, const std::string& got) {
  expectFailed_ = true;
  WriteErrorLine(LocatedMessage(script_.path, line_, "expected " + expected + ", got " + got));
}

bool ScriptRunner::Accept(const CallOutcome& outcome) {
  if (stopped_) return false;
  if (!outcome.ok) {
    Error(outcome.error);
    return false;
  }
  return true;
}

// Also answers false if the script was stopped while the block was being created.
bool ScriptRunner::EnsureStoredBlock() {
  if (context_.process.editData()) return true;
  std::string error;
  if (!CreateStoredBlock(context_.api, context_.process, context_.infos.editDataSize, error)) {
    Error(error);
    return false;
  }
  return !stopped_;
}

// Creation may run events through this runner that stop the script, so stopped_ is checked after a
// successful Create.
bool ScriptRunner::EnsureObject() {
  if (object_.exists()) return true;
  if (!EnsureStoredBlock()) return false;
  std::string error;
  if (!object_.Create(error)) {
    Error(error);
    return false;
  }
  return !stopped_;
}

std::optional<Value> ScriptRunner::Evaluate(const Expr& e) {
  switch (e.kind) {
    case Expr::Kind::Integer:
      return Value::Integer(e.integer);
    case Expr::Kind::Float:
      return Value::Float(e.real);
    case Expr::Kind::Text:
      return Value::Text(e.text);
    case Expr::Kind::Call:
      break;
  }
  std::vector<HostArgument> arguments;
  // Arguments are evaluated first, left to right. A failing argument therefore leaves the object
  // uncreated, and a nested call may create it first.
  if (!EvaluateArguments(e.args, arguments) || !EnsureObject()) return std::nullopt;
  CallOutcome outcome = object_.CallExpression(e.callee.number, arguments);
  if (!Accept(outcome)) return std::nullopt;
  return std::move(outcome.value);
}

// Text is converted to UTF-16 for the host interface. The other fields are copied whatever the
// type.
bool ScriptRunner::EvaluateArguments(const std::vector<Expr>& values, std::vector<HostArgument>& out) {
  out.clear();
  for (const Expr& e : values) {
    std::optional<Value> v = Evaluate(e);
    if (!v) return false;
    HostArgument a;
    a.type = v->type;
    a.integer = v->integer;
    a.real = v->real;
    if (v->type == ValueType::Text) a.text = Utf8ToUtf16(v->text);
    out.push_back(std::move(a));
  }
  return true;
}

std::optional<bool> ScriptRunner::Condition(const Statement& s) {
  std::vector<HostArgument> arguments;
  if (!EvaluateArguments(s.values, arguments) || !EnsureObject()) return std::nullopt;
  const CallOutcome outcome = object_.CallCondition(s.entry.number, arguments);
  if (!Accept(outcome)) return std::nullopt;
  // XOR with negate. Example: `if not #2` with a result of 0 gives (false) != true, so the block
  // runs.
  return (outcome.value.integer != 0) != s.negate;
}

void ScriptRunner::ExecuteBlock(const std::vector<Statement>& body) {
  for (const Statement& s : body) {
    if (stopped_) return;
    Execute(s);
  }
}

// Runs every top-level `on` block whose entry number equals condition, and each one tests its own
// arguments. eventDepth_ bounds events raised from inside event bodies.
void ScriptRunner::RunEvents(int condition) {
  if (stopped_) return;
  const int outerLine = line_;
  if (eventDepth_ >= kMaxEventDepth) {
    Error("events raised inside events are nested more than " + std::to_string(kMaxEventDepth) + " deep");
    return;
  }
  ++eventDepth_;
  for (const Statement* on : onBlocks_) {
    if (stopped_) break;
    if (on->entry.number != condition) continue;
    line_ = on->line;
    const std::optional<bool> holds = Condition(*on);
    if (holds && *holds) ExecuteBlock(on->body);
  }
  --eventDepth_;
  // After an error, line_ is left at the failing line inside the block, so the message already
  // written stays matched to it.
  if (!stopped_) line_ = outerLine;
}

void ScriptRunner::Execute(const Statement& s) {
  line_ = s.line;
  switch (s.kind) {
    case StatementKind::Property: {
      if (object_.exists()) {
        Error("'property' must come before the object is created");
        return;
      }
      if (!EnsureStoredBlock()) return;
      // values[1] is a literal, as the parser guarantees, so evaluating it never calls the object.
      const std::optional<Value> value = Evaluate(s.values[1]);
      std::string error;
      if (value && !SetStoredProperty(context_.process, s.values[0].text, *value, error)) Error(error);
      return;
    }
    case StatementKind::Create:
      if (object_.exists()) {
        Error("the object already exists");
        return;
      }
      EnsureObject();
      return;
    case StatementKind::Destroy:
      if (!object_.exists()) {
        Error("there is no object to destroy");
        return;
      }
      object_.Destroy();
      return;
    case StatementKind::Do: {
      std::vector<HostArgument> arguments;
      if (!EvaluateArguments(s.values, arguments) || !EnsureObject()) return;
      Accept(object_.CallAction(s.entry.number, arguments));
      return;
    }
    case StatementKind::Print: {
      std::string line;
      for (size_t i = 0; i < s.values.size(); ++i) {
        const std::optional<Value> v = Evaluate(s.values[i]);
        if (!v) return;
        if (i) line += ' ';
        line += FormatValue(*v);
      }
      WriteOut(line + "\n");
      return;
    }
    case StatementKind::Check: {
      const std::optional<bool> holds = Condition(s);
      if (holds) WriteOut(*holds ? "true\n" : "false\n");
      return;
    }
    case StatementKind::ExpectCondition: {
      const std::optional<bool> holds = Condition(s);
      if (holds && !*holds) ExpectFailure(s.negate ? "false" : "true", s.negate ? "true" : "false");
      return;
    }
    case StatementKind::ExpectCompare: {
      const std::optional<Value> left = Evaluate(s.values[0]);
      if (!left) return;
      const std::optional<Value> right = Evaluate(s.values[1]);
      if (!right) return;
      bool equal;
      // Text equals only text of the same content, so "3" is never equal to 3. Two integers
      // compare exactly. A float compared with an integer or a float uses double, so 3 equals 3.0.
      if (left->type == ValueType::Text || right->type == ValueType::Text) {
        equal = left->type == right->type && left->text == right->text;
      } else if (left->type == ValueType::Integer && right->type == ValueType::Integer) {
        equal = left->integer == right->integer;
      } else {
        const auto asDouble = [](const Value& v) {
          return v.type == ValueType::Float ? static_cast<double>(v.real) : static_cast<double>(v.integer);
        };
        equal = asDouble(*left) == asDouble(*right);
      }
      // The failure message shows the right-hand side as the expected value and the left-hand side
      // as what was got.
      if (equal == s.notEqual) ExpectFailure((s.notEqual ? "not " : "") + FormatQuoted(*right), FormatQuoted(*left));
      return;
    }
    case StatementKind::Frame:
      if (!EnsureObject()) return;
      // The loop stops early once an error in any frame, including one raised by an event, has
      // stopped the script.
      for (int32_t i = 0; i < s.count && !stopped_; ++i) Accept(object_.HandleFrame());
      return;
    case StatementKind::On:
      Error("'on' blocks must be at the top level");
      return;
    case StatementKind::If: {
      const std::optional<bool> holds = Condition(s);
      if (holds && *holds) ExecuteBlock(s.body);
      return;
    }
    case StatementKind::Write: {
      const std::optional<Value> path = Evaluate(s.values[0]);
      if (!path) return;
      const std::optional<Value> text = Evaluate(s.values[1]);
      if (!text) return;
      if (!WriteWholeFile(path->text, text->text)) Error("cannot write the file " + FormatQuoted(*path));
      return;
    }
    case StatementKind::Editor: {
      std::string error;
      if (!editor_.Execute(
              s, object_.exists(), [this] { return EnsureStoredBlock(); }, error) &&
          !stopped_)
        Error(error);
      return;
    }
    case StatementKind::Dump:
    case StatementKind::Cat: {
      const std::optional<Value> path = Evaluate(s.values[0]);
      if (!path) return;
      std::string bytes;
      const FileStatus status = ReadWholeFile(path->text, bytes);
      // `dump` prints "missing" for an absent file, but `cat` treats an absent file as an error.
      if (status == FileStatus::Missing && s.kind == StatementKind::Dump) {
        WriteOut("missing\n");
      } else if (status != FileStatus::Ok) {
        Error(std::string("cannot read the file ") + FormatQuoted(*path) +
              (status == FileStatus::Missing ? ": it does not exist" : ""));
      } else {
        WriteOut((s.kind == StatementKind::Dump ? HexBytes(bytes) : bytes) + "\n");
      }
      return;
    }
    case StatementKind::Icon:
    case StatementKind::Display: {
      // A `display` without a path has four values. It evaluates nothing and passes the empty text
      // of a default Value as the path.
      const bool hasPath = s.kind == StatementKind::Icon || s.values.size() == 5;
      const std::optional<Value> path = hasPath ? Evaluate(s.values.back()) : Value{};
      if (!path) return;
      const std::string problem =
          s.kind == StatementKind::Icon
              ? WriteIconImage(context_.api, context_.process, path->text)
              : WriteEditorFrame(context_.api, context_.process, s.values[0].integer, s.values[1].integer,
                                 s.values[2].integer, s.values[3].integer, path->text);
      if (!problem.empty()) Error(std::string("'") + StatementKeyword(s.kind) + "': " + problem);
      return;
    }
    case StatementKind::Wait:
      std::this_thread::sleep_for(std::chrono::milliseconds(s.count));
      return;
    case StatementKind::WaitForLog:
      // Fails at once when the context has no log sink.
      if (!context_.sink || !WaitForLogLine(*context_.sink, s.keyword, s.count))
        Error("'wait': no log line with \"" + s.keyword + "\" within " + std::to_string(s.count) + " ms");
      return;
  }
}

}  // namespace HostSim
