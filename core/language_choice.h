// The choice of the descriptor's language block: in the editor the first block named by the
// settings file's "Languages" list, otherwise (and when none of those exists) the default block.
#pragma once

#include "core/json_reader.h"

#include <string>

namespace Kestrune {

// The default language block of `root`: the first top-level object whose "About" holds a string
// "Name", else the last top-level entry; the none value when `root` is no object or is empty.
// `name` receives the block's key.
const Json::Value& DefaultLanguageBlock(const Json::Value& root, std::u16string& name);

// The language block the start-up uses: for a built application or a test run the default
// block; otherwise the first block whose key (ignoring ASCII case) the settings file's
// "Languages" list names (entries separated by ";", one leading space ignored), else the default
// block. `name` receives the block's key.
const Json::Value& ChooseLanguage(const Json::Value& root, std::u16string& name);

}  // namespace Kestrune
