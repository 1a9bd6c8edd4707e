// The action, condition and expression tables built from the descriptor: one ACEInfo per entry,
// the routine tables handed to the host, and the linking of the object's member operations.
#pragma once

#include "core/framework_state.h"

#include <cstddef>

namespace Kestrune {

// Builds the three kinds' tables from the language block into `state`, reporting every
// descriptor fault in an error box. Member slots start empty.
void BuildAceTables(FrameworkState& state, const Json::Value& language);

// One line of an object's operation table: the descriptor entry (kind and number) and the
// member operation that serves it.
struct OperationLink {
  AceKind kind;
  int id;
  MemberCall call;
};

// Links every operation of `links` into the tables of `state`, once, at start-up. Each member is
// checked against its descriptor entry (parameter count, text or number at each position, an
// expression's result): a mismatch shows the "Kestrune linking error" box naming the entry and
// leaves the slot empty, so that calls of it run the object's fallback. An operation whose entry
// the descriptor does not have, or whose record could not be built (its fault was reported when
// the table was built), is skipped silently. Answers the number of mismatches.
int LinkOperations(FrameworkState& state, const OperationLink* links, size_t count);

// Type code of an action or condition parameter type name ("Text" 45, "Integer" 22, ...); sets
// `isFloat` for "Float". An unknown name shows the "Kestrune Params error" box and gives 0.
uint16_t ParamsCode(const char* name, size_t length, bool& isFloat);
// Type code of an expression parameter type name ("Text" 3, "Integer"/"Float" 1); 0 and the
// "Kestrune ExpParams error" box for an unknown name.
uint16_t ExpParamsCode(const char* name, size_t length, bool& isFloat);
// Return type code of an expression ("Integer" 0, "Text" 1, "Float" 2); 0 and the
// "Kestrune ExpReturnType error" box for an unknown name.
uint16_t ExpReturnTypeCode(const char* name, size_t length);

// True for the action and condition parameter codes whose value is the host's text pointer.
bool IsTextParamCode(uint16_t code);

// The descriptor entry of an ID in the state's language block (the none value when missing).
const Json::Value& AceEntry(const FrameworkState& state, AceKind kind, size_t id);
// The entry's "Title" as host text (empty when it has none).
std::u16string AceEntryTitle(const FrameworkState& state, AceKind kind, size_t id);

}  // namespace Kestrune
