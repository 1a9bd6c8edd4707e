// The in-process host of the unit tests, benchmarks and fuzz targets, linked with the library's
// code. It initialises the library once per process (as a built application of host version
// 2.5), builds a run header with its routines, creates the object from a stored property block
// through the library's own entry points (CreateObject with the "XML" property set, then
// CreateRunObject, which runs the Extension's constructor), and either calls actions,
// conditions and expressions the way the host does (parameter records, first/second values,
// the next-parameter and expression-parameter routines) or lets the caller run the Extension's
// operations directly. It answers text space for expression results and runs triggered events
// through a callback, as the host does, before the object's event call returns.
#pragma once

#include "exports/exports.h"
#include "xml_object/extension.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace QuilletTest {

// One parameter value: integer, float, or text (UTF-16; a null text is passed as a null pointer).
struct Param {
  enum class Kind { Integer, Float, Text, NullText } kind;
  int32_t integer = 0;
  float number = 0;
  std::u16string text;
  static Param Int(int32_t v) { return {Kind::Integer, v, 0, {}}; }
  static Param Float(float v) { return {Kind::Float, 0, v, {}}; }
  static Param Text(std::u16string v) { return {Kind::Text, 0, 0, std::move(v)}; }
  static Param Null() { return {Kind::NullText, 0, 0, {}}; }
};

class FakeHost {
 public:
  // Initialises the library (once per process) as a built application of host version 2.5.
  FakeHost();
  // ... and creates the object with the "XML" property holding `xml` (UTF-8).
  explicit FakeHost(const std::string& xml);
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  // Creates the object with the "XML" property holding `xml` (UTF-8).
  void Create(const std::string& xml = " ");
  void Destroy();
  bool HasObject() const { return extension() != nullptr; }
  // The object, for calling its operations directly (texts in UTF-16, text results in host
  // memory as the host receives them). Only while an object exists.
  ::Extension& object() { return *extension(); }
  ::Extension* operator->() { return extension(); }

  // Runs an action / tests a condition / reads an expression by number.
  void Action(int id, const std::vector<Param>& params = {});
  long Condition(int id, const std::vector<Param>& params = {});
  int32_t IntExpression(int id, const std::vector<Param>& args = {});
  float FloatExpression(int id, const std::vector<Param>& args = {});
  std::u16string TextExpression(int id, const std::vector<Param>& args = {});
  std::string Text8Expression(int id, const std::vector<Param>& args = {});  // UTF-8 of the above
  // The result-flags word the last expression left.
  uint16_t lastResultFlags = 0;

  // Sets up the host's side of a call of entry `id` with these parameters (parameter records,
  // the current-parameter pointer, the entry number) without calling anything.
  void BeginCall(int id, const std::vector<Param>& params) { PrepareCall(id, params); }
  // The value the host passes for a parameter (text pointers stay valid until Create).
  Kestrune::Host::HostWord PassedValue(const Param& p) { return ValueOf(p); }

  // The per-frame call.
  short Frame();

  // Called for every triggered condition the object raises, with its number.
  std::function<void(int condition)> onEvent;
  // How often the next-parameter routine was asked (conditions and actions with > 2 params).
  int nextParameterCalls = 0;

  Kestrune::Host::RUNDATA* rundata() { return reinterpret_cast<Kestrune::Host::RUNDATA*>(rundata_.data()); }
  ::Extension* extension() const;
  Kestrune::Host::RunHeader& runHeader() { return *runHeader_; }

 private:
  static Kestrune::Host::HostWord KESTRUNE_HOSTCALL Routine(int number, Kestrune::Host::ObjectHeader* object,
                                                            Kestrune::Host::HostWord a, Kestrune::Host::HostWord b);
  template <int N>
  static Kestrune::Host::HostWord KESTRUNE_HOSTCALL RoutineN(Kestrune::Host::ObjectHeader* o,
                                                             Kestrune::Host::HostWord a, Kestrune::Host::HostWord b) {
    return Routine(N, o, a, b);
  }
  // The event routine, apart from the others.
  static Kestrune::Host::HostWord KESTRUNE_HOSTCALL EventRoutine(Kestrune::Host::ObjectHeader* object,
                                                                 Kestrune::Host::HostWord condition,
                                                                 Kestrune::Host::HostWord);
  // The living host whose object header is `object`; null when none is.
  static FakeHost* HostOf(const Kestrune::Host::ObjectHeader* object);
  Kestrune::Host::HostWord Answer(int number, Kestrune::Host::HostWord a, Kestrune::Host::HostWord b);
  void PrepareCall(int id, const std::vector<Param>& params);
  // The host's event routine: runs `onEvent` for `condition` before the raising call returns.
  void RunEvents(int condition);
  Kestrune::Host::HostWord ValueOf(const Param& p);

  std::vector<uint8_t> rundata_;
  std::unique_ptr<Kestrune::Host::RunHeader> runHeader_;
  Kestrune::Host::RunRoutine routines_[Kestrune::Host::RoutineCount];
  Kestrune::Host::ApplicationHeader application_{};
  uint8_t objectInfoList_[2 * 146] = {};
  std::vector<uint8_t> editData_;
  std::vector<uint8_t> records_;  // parameter records of the current call
  std::vector<Param> callParams_;
  size_t nextParam_ = 0;
  // Read position of the expression-parameter routines; kept across calls, so that a call that
  // never asks the first-parameter routine reads nothing meaningful.
  size_t expressionReadPosition_ = SIZE_MAX;
  std::deque<std::u16string> texts_;  // parameter texts kept alive during a call
  // Text space handed out for results: a ring of buffers reused like a host's text space (each
  // valid for the next 63 results), so that benchmarks do not measure the test host's allocations.
  // A fixed count, so that picking the next buffer is a mask, not a division.
  std::array<std::vector<uint8_t>, 64> textSpace_;
  size_t nextTextSpace_ = 0;
};

// The host descriptor of the fake host (app mode, version 2.5 build 295).
Kestrune::Host::mV* FakeHostDescriptor();

}  // namespace QuilletTest
