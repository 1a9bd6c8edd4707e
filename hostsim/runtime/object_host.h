// The host's side of one run-time object: the run header with the host's routine table, the
// object's RUNDATA block, the calls of the action, condition and expression routines (entry
// number in the object header, parameters where the host puts them), the text space the
// library fills with text results, and the event generation that re-enters the script's `on`
// blocks while the object is inside a call.
//
// Everything the library does on its side of these routines is checked: a parameter read
// where there is none or of the wrong kind, a text result outside the text space or without
// terminator, result flags that do not match the expression's result type, run-header words
// not restored around an event. Such a fault is reported as the call's error, never by a crash.
#pragma once

#include "hostsim/script/catalog.h"
#include "hostsim/runtime/extension_api.h"
#include "hostsim/runtime/host_process.h"
#include "hostsim/runtime/parameter_records.h"
#include "hostsim/script/script_value.h"

#include <memory>
#include <string>
#include <vector>

namespace HostSim {

using Kestrune::Host::ObjectHeader;
using Kestrune::Host::RunObjectInfos;

// Runs the events of a triggered condition (the script's `on` blocks) when the object raises it.
class EventRunner {
 public:
  virtual ~EventRunner() = default;
  virtual void RunEvents(int condition) = 0;
};

// What a call answered. `ok` false: the library broke the host contract (`error` says how).
struct CallOutcome {
  bool ok = true;
  std::string error;
  Value value;  // expressions: the result; conditions: integer 1 or 0; per-frame: its answer
};

class ObjectHost {
 public:
  ObjectHost(const ExtensionApi& api, HostProcess& process, const RunObjectInfos& infos, const Catalog& catalog,
             EventRunner& events);
  ~ObjectHost();
  ObjectHost(const ObjectHost&) = delete;
  ObjectHost& operator=(const ObjectHost&) = delete;

  // Creates the run-time object from the process's current stored block: asks the block size,
  // allocates RUNDATA, calls CreateRunObject. False with `error` when the size is too small,
  // the routine tables are missing or CreateRunObject answers non-zero.
  bool Create(std::string& error);
  // Destroys the object (DestroyRunObject) and frees its RUNDATA.
  void Destroy();
  bool exists() const { return runData_ != nullptr; }
  // The object's RUNDATA (null while there is no object), for the host's other per-object calls.
  Kestrune::Host::RUNDATA* runData() const { return runData_; }

  CallOutcome HandleFrame();
  CallOutcome CallAction(int number, const std::vector<HostArgument>& arguments);
  CallOutcome CallCondition(int number, const std::vector<HostArgument>& arguments);
  CallOutcome CallExpression(int number, const std::vector<HostArgument>& arguments);

 private:
  struct CallFrame;
  struct SimulatedRunHeader;

  // The host routines the library calls through the run header.
  static HostWord HOSTSIM_STDCALL NextParameter(ObjectHeader* object, HostWord kind, HostWord);
  static HostWord HOSTSIM_STDCALL ParameterValue(ObjectHeader* object, HostWord index, HostWord);
  static HostWord HOSTSIM_STDCALL ExpressionFirst(ObjectHeader* object, HostWord kind, HostWord index);
  static HostWord HOSTSIM_STDCALL ExpressionNext(ObjectHeader* object, HostWord kind, HostWord index);
  static HostWord HOSTSIM_STDCALL TextSpace(ObjectHeader* object, HostWord, HostWord bytes);
  static HostWord HOSTSIM_STDCALL GenerateEvent(ObjectHeader* object, HostWord condition, HostWord);
  static HostWord HOSTSIM_STDCALL DebuggerPassThrough(ObjectHeader* object, HostWord, HostWord);
  static ObjectHost* Owner(ObjectHeader* object);

  HostWord ReadNextParameter(HostWord kind);
  HostWord ReadParameterValue(HostWord index);
  HostWord ReadExpressionParameter(HostWord kind, bool first);
  HostWord AllocateTextSpace(HostWord bytes);
  void RaiseEvent(HostWord condition);

  enum class FrameKind { Action, Condition, Expression, Other };
  // Notes the first contract fault of the current call.
  void Fault(const std::string& message);
  ObjectHeader* header();
  CallFrame* currentFrame();
  // Runs `call` (one call into the library) with a frame for its parameters and faults, checks
  // the run-header words around it, and answers its first fault (empty when none).
  template <typename Function>
  std::string Guarded(std::unique_ptr<CallFrame> frame, Function call);
  CallOutcome Call(FrameKind kind, int number, const std::vector<HostArgument>& arguments);
  // Copies the text the library returned; false when it is not inside a text-space buffer or
  // has no terminator there.
  bool ReadResultText(const char16_t* text, std::string& out);
  void SnapshotSavedWords(uint32_t words[5]);

  const ExtensionApi& api_;
  HostProcess& process_;
  RunObjectInfos infos_;
  const Catalog& catalog_;
  EventRunner& events_;

  std::unique_ptr<SimulatedRunHeader> runHeader_;
  std::vector<uint64_t> runDataStorage_;
  Kestrune::Host::RUNDATA* runData_ = nullptr;
  std::vector<uint64_t> scratch_;  // stands for the host's object lists and creation data

  std::vector<std::unique_ptr<CallFrame>> frames_;
  struct TextBuffer {
    std::unique_ptr<char16_t[]> data;
    size_t units;
  };
  std::vector<TextBuffer> textSpace_;
};

}  // namespace HostSim
