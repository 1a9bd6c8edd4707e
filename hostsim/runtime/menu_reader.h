// Reading the popup menus that the menu exports hand to the host, one implementation per system:
// the plain malloc'd record of platform/popup_menu.h on Linux (menu_reader_linux.cpp), a real
// menu read with the menu API on Windows (menu_reader_windows.cpp).
#pragma once

#include <string>
#include <vector>

namespace HostSim {

struct MenuEntry {
  int id = 0;
  std::u16string text;
};

// Every entry of `menu` and of its submenus, in menu order; separators and submenu titles are
// not entries. The host owns the menu it was handed, so this releases it. A null menu answers
// no entries.
std::vector<MenuEntry> TakeMenuEntries(void* menu);

}  // namespace HostSim
