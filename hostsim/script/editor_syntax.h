// The statements of the editor's play (`upgrade`, `grid`, `set`, ...): their keywords and the
// form of their arguments, checked when the script is parsed so that a malformed one stops the
// script before anything runs. hostsim/editor/editor_play.h runs them.
#pragma once

#include "hostsim/script/script_ast.h"

#include <string>
#include <vector>

namespace HostSim {

bool IsEditorKeyword(const std::string& word);

// False with `problem` when the arguments do not have the statement's form.
bool CheckEditorArguments(const std::string& keyword, const std::vector<EditorArgument>& arguments,
                          std::string& problem);

}  // namespace HostSim
