// The action, condition and expression tables built from the descriptor: one ACEInfo per entry,
// the routine tables handed to the host, and the member-function lists the Extension links.
#pragma once

#include "core/framework_state.h"

namespace Kestrune {

enum class AceKind { Action, Condition, Expression };

// Builds the three kinds' tables from the language block into `state`, reporting every
// descriptor fault in an error box.
void BuildAceTables(FrameworkState& state, const Json::Value& language);

// Type code of an action or condition parameter type name ("Text" 45, "Integer" 22, ...); sets
// `isFloat` for "Float". An unknown name shows the "Kestrune Params error" box and gives 0.
uint16_t ParamsCode(const char* name, size_t length, bool& isFloat);
// Type code of an expression parameter type name ("Text" 3, "Integer"/"Float" 1); 0 and the
// "Kestrune ExpParams error" box for an unknown name.
uint16_t ExpParamsCode(const char* name, size_t length, bool& isFloat);
// Return type code of an expression ("Integer" 0, "Text" 1, "Float" 2); 0 and the
// "Kestrune ExpReturnType error" box for an unknown name.
uint16_t ExpReturnTypeCode(const char* name, size_t length);

// Store a member operation in slot `id` of the kind's list; an id outside the list is ignored.
void LinkAction(int id, const MemberCall& call);
void LinkCondition(int id, const MemberCall& call);
void LinkExpression(int id, const MemberCall& call);

// The descriptor entry of an ID in the chosen language block (the none value when missing).
const Json::Value& AceEntry(AceKind kind, size_t id);

// Builds the property data (hashes of the property layout) of the language block.
void BuildPropertyData(FrameworkState& state, const Json::Value& language);

}  // namespace Kestrune
