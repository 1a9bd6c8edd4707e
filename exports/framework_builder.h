// The builder of the framework state: descriptor bytes in, a whole state out. It publishes no
// state; the caller (Initialize, the descriptor check, the tests) decides what to do with the
// result. Faults of the descriptor are shown in the usual boxes as they are found. The one
// process fact it sets is CurrentLanguageName, as soon as the language block is chosen, because
// the boxes of the tables read it from there (the property operations get the name from their
// context).
#pragma once

#include "core/ace_tables.h"
#include "core/framework_state.h"

#include <cstddef>
#include <memory>

namespace Kestrune {

enum class StateBuildStatus {
  Ok,           // a state was built (the boxes may still have reported faults in it)
  ParseFailed,  // the bytes are no JSON document ("Error parsing JSON" was shown); no state
};

struct BuildOutcome {
  StateBuildStatus status = StateBuildStatus::ParseFailed;
  std::unique_ptr<FrameworkState> state;  // null unless status is Ok
};

// The operations to link into a built state: a table and its length.
struct OperationTable {
  const OperationLink* links = nullptr;
  size_t count = 0;
};

// Parses `size` bytes of descriptor JSON (no terminator needed), chooses the language block,
// builds the action/condition/expression tables, the property data with the property context
// the entry points pass down (always set in a built state), and the editor menus, and links
// `operations` into the tables. `mV` is kept in the state as the host descriptor.
BuildOutcome BuildFrameworkState(const char* bytes, size_t size, Host::mV* mV, const OperationTable& operations);

// The XML object's own operation table.
OperationTable ObjectOperations();

// Makes `state` the process's SDK, unless SDK is already set (then `state` is dropped and SDK
// stays). Answers SDK. The state is kept until the process exits or another is published after
// SDK was cleared.
FrameworkState* PublishFrameworkState(std::unique_ptr<FrameworkState> state);

}  // namespace Kestrune
