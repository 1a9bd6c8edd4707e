// ExtensionBase: what the framework knows of an object instance. The object's class derives
// from it; the dispatch finds it in the host's run data, calls the member operations linked for
// the object's entries, and runs the fallbacks below for entries without one.
//
// The fields come first in the object, in this order: the run header, the run data, the
// per-object service, the debugger registry.
#pragma once

#include "core/runtime.h"
#include "host/host_interface.h"
#include "services/debugger_registry.h"

namespace Kestrune {

class ExtensionBase {
 public:
  explicit ExtensionBase(Host::RUNDATA* rdPtr);
  ExtensionBase(const ExtensionBase&) = delete;
  ExtensionBase& operator=(const ExtensionBase&) = delete;
  virtual ~ExtensionBase() = default;

  // Fallbacks for numbers without a linked operation; each shows an error box. The expression
  // fallback answers the empty text (a host copy) when the entry returns text, else 0.
  void UnlinkedAction(int id);
  bool UnlinkedCondition(int id);
  Host::HostWord UnlinkedExpression(int id);

  // Called when an exception from one of the object's operations reached the host boundary:
  // the object records the fault in its own error state. Must not throw.
  virtual void RecordBoundaryFault() noexcept {}

  Host::RunHeader* rhPtr;
  Host::RUNDATA* rdPtr;
  Kestrune::Runtime Runtime;
  Kestrune::FusionDebugger FusionDebugger;

};

}  // namespace Kestrune
