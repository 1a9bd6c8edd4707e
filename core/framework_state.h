// The single framework state `SDK`: built once per process by the start-up from the descriptor
// and kept until the process exits. Everything the host asks about the object type is answered
// from it: the action/condition/expression tables, the menus, the properties.
#pragma once

#include "core/ace_info.h"
#include "core/editor_menu.h"
#include "core/json_reader.h"
#include "core/member_call.h"
#include "host/host_interface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestrune {

// The property data of the edit-time properties (list, hashes), filled at start-up.
struct PropertyData {
  uint32_t propertyListHash = 0x811C9DC5;
  uint32_t typeListHash = 0x811C9DC5;
};

struct FrameworkState {
  // The parsed descriptor (owned).
  const Json::Value* json = nullptr;

  // One info record per entry that was built (owned).
  std::vector<ACEInfo*> actionInfos, conditionInfos, expressionInfos;
  // The routine tables handed to the host: count + 1 slots, the last one null.
  std::vector<Host::ActionRoutine> actionJumps;
  std::vector<Host::ConditionRoutine> conditionJumps;
  std::vector<Host::ExpressionRoutine> expressionJumps;
  // Each entry's integer "NumAutoProps" (-1 when it has none), read once when the tables are
  // built: the descriptor does not change afterwards, and the dispatch needs it on every call.
  std::vector<int> actionAutoProps, conditionAutoProps, expressionAutoProps;
  // The member operations linked by the Extension constructor, one slot per entry.
  std::vector<MemberCall> actionFunctions, conditionFunctions, expressionFunctions;

  Host::mV* mV = nullptr;                                      // replaced by each LoadObject and CreateObject
  void (*logHook)(int level, const char16_t* text) = nullptr;  // stays null in this system
  void* icon = nullptr;  // host surface of the icon; null when the host offers no image import

  PropertyData properties;

  // The editor menus, built from the language block (identifiers from 25000, 26000, 27000).
  EditorMenu actionMenu, conditionMenu, expressionMenu;

  FrameworkState() = default;
  FrameworkState(const FrameworkState&) = delete;
  FrameworkState& operator=(const FrameworkState&) = delete;
  ~FrameworkState();
};

// The state, or null before the first successful start-up.
extern FrameworkState* SDK;

// Runs the start-up once per process; 0 on success, -1 after an error box. Called by Initialize.
int RunStartup(Host::mV* mV, bool quiet);

// The chosen language block (cached after the first call), or the none value.
const Json::Value& CurrentLanguage();
// The default language block: the first top-level object whose About holds a string Name,
// else the last top-level entry; the none value (and an error box) when SDK is null.
const Json::Value& DefaultLanguageIndex();

// The file named like the library with another extension, beside it, beside the host program or
// in its Data/Runtime folder; empty when there is none.
std::u16string GetSiblingPath(const std::u16string& extension);

enum class ReadSource { NotFound = 0, File = 1, Resource = 2 };
// Reads the language-specific sibling ("EN.json"), the plain sibling ("json"), or resource
// `resourceNumber` of type "TAVI". File data is a new[] block the caller releases with delete[];
// resource data belongs to the module.
ReadSource ReadFromFileOrResource(const uint8_t*& data, size_t& size, const std::u16string& extension,
                                  int resourceNumber);

// The late start-up, run by the first object instance's construction.
void LateInit(Host::RUNDATA* rdPtr);

// Testing hook: forgets the state so that a test can run the start-up again in one process.
void ResetFrameworkStateForTesting();

}  // namespace Kestrune
