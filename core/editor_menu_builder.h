// Builds an editor menu from its descriptor description (an array of items).
#pragma once

#include "core/editor_menu.h"
#include "core/json_reader.h"

namespace Kestrune {

// Items: "Separator" (any case) or "---" is a separator; other strings are ignored; an array
// [title, [..], ...] is a submenu whose items are the array's own elements (the title string
// among them); any other array [number, text, greyed] is an entry with identifier firstId +
// number. Texts are views of the tree's UTF-8 bytes: the menu must not outlive `description`.
EditorMenu BuildEditorMenu(const Json::Value& description, int firstId);

}  // namespace Kestrune
