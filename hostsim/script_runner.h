// Runs one bound script against the loaded extension: creates and destroys the object, calls
// its actions, conditions and expressions through an ObjectHost, prints, checks expectations,
// runs frames and, whenever the object raises a triggered condition, the script's `on` blocks.
#pragma once

#include "hostsim/script/catalog.h"
#include "hostsim/editor/editor_play.h"
#include "hostsim/runtime/extension_api.h"
#include "hostsim/runtime/host_process.h"
#include "hostsim/runtime/host_sink.h"
#include "hostsim/runtime/object_host.h"
#include "hostsim/script/script_ast.h"

#include <optional>
#include <string>
#include <vector>

namespace HostSim {

// What every script of one run shares: the library and what the host learnt from it.
struct RunContext {
  const ExtensionApi& api;
  HostProcess& process;
  const RunObjectInfos& infos;
  const Catalog& catalog;
  SinkState* sink = nullptr;  // where the library's log lines arrive, for 'wait for log'
};

enum class ScriptOutcome { Passed = 0, ExpectFailed = 1, ScriptError = 2 };

// Events raised from inside events may nest this deep; deeper stops the script.
constexpr int kMaxEventDepth = 32;

class ScriptRunner : public EventRunner {
 public:
  ScriptRunner(RunContext& context, const Script& script);
  ~ScriptRunner() override;
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Runs the script to its end or to its first script error (reported on standard error as
  // FILE:LINE: MESSAGE), then destroys the object and frees the stored block.
  ScriptOutcome Run();

 private:
  void RunEvents(int condition) override;

  void Execute(const Statement& s);
  void ExecuteBlock(const std::vector<Statement>& body);
  void Error(const std::string& message);
  void ExpectFailure(const std::string& expected, const std::string& got);

  bool EnsureStoredBlock();
  bool EnsureObject();
  std::optional<Value> Evaluate(const Expr& e);
  bool EvaluateArguments(const std::vector<Expr>& values, std::vector<HostArgument>& out);
  // The condition's answer, negated when asked; nullopt after an error.
  std::optional<bool> Condition(const Statement& s);
  bool Accept(const CallOutcome& outcome);

  RunContext& context_;
  const Script& script_;
  ObjectHost object_;
  EditorPlay editor_;
  std::vector<const Statement*> onBlocks_;
  int line_ = 0;
  int eventDepth_ = 0;
  bool stopped_ = false;
  bool expectFailed_ = false;
};

}  // namespace HostSim
