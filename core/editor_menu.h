// An editor menu as built once from the descriptor's menu description: entries, separators and
// submenus. Edit-time exports copy it into a popup menu for the host.
//
// Relies on: the descriptor tree, which holds the texts and lives as long as the framework state
// that holds the menus; a menu is shown far less often than the descriptor is read, so its texts
// stay UTF-8 until the host's menu is built.
#pragma once

#include <string_view>
#include <vector>

namespace Kestrune {

struct MenuItem {
  enum class Kind { Entry, Separator, Submenu } kind = Kind::Entry;
  int id = 0;                      // first identifier + entry number (Entry only)
  std::string_view text;           // Entry and Submenu: UTF-8 bytes in the descriptor tree
  bool greyed = false;             // Entry only
  std::vector<MenuItem> children;  // Submenu only
};

using EditorMenu = std::vector<MenuItem>;

}  // namespace Kestrune
