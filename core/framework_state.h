// The single framework state `SDK`: built once per process by the start-up from the descriptor
// and kept until the process exits. Everything the host asks about the object type is answered
// from it: the action/condition/expression tables, the menus, the properties.
//
// The state is built whole by the start-up's builder and only then published in `SDK`; nothing
// reads it while it is being built.
#pragma once

#include "core/ace_info.h"
#include "core/editor_menu.h"
#include "core/json_reader.h"
#include "core/member_call.h"
#include "core/property_data.h"
#include "host/host_interface.h"
#include "host/property_entry.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Kestrune {
namespace Properties {
class PropertyContext;  // properties/descriptor/property_context.h; opaque to the core
}

enum class AceKind { Action, Condition, Expression };


// What one kind's table knows of each descriptor entry, whatever the routine type.
struct AceEntries {
  // One info record per entry that was built (owned). After a faulty entry fewer records than
  // entries exist; an ID past the records has none.
  std::vector<ACEInfo*> infos;
  // Per descriptor entry: its integer "NumAutoProps" (-1 when it has none), read once when the
  // table is built, since the dispatch needs it on every call.
  std::vector<int> autoProps;
  // Per descriptor entry: the object's member operation, empty when none is linked.
  std::vector<MemberCall> functions;

  size_t EntryCount() const { return autoProps.size(); }
  // The record of entry `id`; null when none was built.
  const ACEInfo* Info(int id) const {
    return id >= 0 && static_cast<size_t>(id) < infos.size() ? infos[static_cast<size_t>(id)] : nullptr;
  }
  // The linked member of entry `id`; null when none is linked.
  const MemberCall* Function(int id) const {
    if (id < 0 || static_cast<size_t>(id) >= functions.size()) return nullptr;
    const MemberCall& call = functions[static_cast<size_t>(id)];
    return call ? &call : nullptr;
  }
  // The number of parameters a call of entry `id` carries: its NumAutoProps when it has one,
  // else the record's parameter count.
  int ParameterCount(int id, const ACEInfo& info) const {
    const size_t index = static_cast<size_t>(id);
    return id >= 0 && index < autoProps.size() && autoProps[index] >= 0 ? autoProps[index] : info.numOfParams;
  }
};

// One kind's table: the entries and the routine table handed to the host (a slot per entry,
// then a null slot).
template <typename Routine>
struct AceTable : AceEntries {
  std::vector<Routine> routines;
};

struct FrameworkState {
  // The parsed descriptor (owned) and its chosen language block (inside it).
  const Json::Value* json = nullptr;
  const Json::Value* language = nullptr;
  std::u16string languageName;  // the chosen block's key

  AceTable<Host::ActionRoutine> actions;
  AceTable<Host::ConditionRoutine> conditions;
  AceTable<Host::ExpressionRoutine> expressions;

  Host::mV* mV = nullptr;                                      // replaced by each LoadObject and CreateObject
  void (*logHook)(int level, const char16_t* text) = nullptr;  // stays null in this system
  // The object's icon: a host surface built at start-up through the host's image routines (null
  // when the host offers none), released with the state.
  Host::HostSurface* icon = nullptr;
  std::shared_ptr<Host::HostSurface> iconOwner;

  PropertyData properties;
  // What the edit-time entry points pass down to the property operations: "Properties", the
  // data above and each property's type facts, built once with the property data.
  std::shared_ptr<const Properties::PropertyContext> propertyContext;

  // The editor menus, built from the language block (identifiers from the first ids above).
  EditorMenu actionMenu, conditionMenu, expressionMenu;

  const AceEntries& Entries(AceKind kind) const {
    return kind == AceKind::Action      ? static_cast<const AceEntries&>(actions)
           : kind == AceKind::Condition ? static_cast<const AceEntries&>(conditions)
                                        : static_cast<const AceEntries&>(expressions);
  }
  AceEntries& Entries(AceKind kind) {
    return const_cast<AceEntries&>(static_cast<const FrameworkState*>(this)->Entries(kind));
  }

  FrameworkState() = default;
  FrameworkState(const FrameworkState&) = delete;
  FrameworkState& operator=(const FrameworkState&) = delete;
  ~FrameworkState();
};

// The state, or null before the first successful start-up.
extern FrameworkState* SDK;

// The chosen language block of the published state; the none value (after the "Premature
// function call!" box) before a state is published.
const Json::Value& CurrentLanguage();

// The late start-up, run by the first object instance's construction.
void LateInit(Host::RUNDATA* rdPtr);
// Testing hook: lets LateInit run again. Product code never calls it.
void ResetLateInitForTesting();

}  // namespace Kestrune
