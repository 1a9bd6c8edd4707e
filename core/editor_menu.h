// An editor menu as built once from the descriptor's menu description: entries, separators and
// submenus. Edit-time exports copy it into a popup menu for the host.
#pragma once

#include <string>
#include <vector>

namespace Kestrune {

struct MenuItem {
  enum class Kind { Entry, Separator, Submenu } kind = Kind::Entry;
  int id = 0;                      // first identifier + entry number (Entry only)
  std::u16string text;             // Entry and Submenu
  bool greyed = false;             // Entry only
  std::vector<MenuItem> children;  // Submenu only
};

using EditorMenu = std::vector<MenuItem>;

}  // namespace Kestrune
