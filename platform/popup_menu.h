// Popup menus as the host receives them from the menu exports. On Windows they are real menus
// (HMENU, read by the host with the menu API). On Linux a menu is the plain record below,
// allocated with malloc, so that another program in the same process (the host simulator) can
// read and free it without calling back into the library.
#pragma once

#include <cstdint>
#include <string>

namespace Kestrune::Platform {

using MenuHandle = void*;

// Creates an empty popup menu; null on failure.
MenuHandle CreatePopupMenuHandle();
// Appends an entry with identifier, text and greyed state; false on failure.
bool AppendMenuEntry(MenuHandle menu, int id, const std::u16string& text, bool greyed);
bool AppendMenuSeparator(MenuHandle menu);
// Appends `submenu` (which the menu then owns) under the title `text`.
bool AppendSubmenu(MenuHandle menu, MenuHandle submenu, const std::u16string& text);
// Destroys a menu and its submenus.
void DestroyMenuHandle(MenuHandle menu);

// What one item of a menu is, for readers of a menu (tests and the host simulator).
struct MenuItemView {
  enum Kind : int32_t { Entry = 0, Separator = 1, Submenu = 2 } kind;
  int32_t id;
  bool greyed;
  std::u16string text;
  MenuHandle submenu;
};
int MenuItemCount(MenuHandle menu);
// False when index is out of range.
bool ReadMenuItem(MenuHandle menu, int index, MenuItemView& item);

// The Linux layout (C layout, malloc'd): a menu is a LinuxMenu; texts are malloc'd, zero-
// terminated UTF-16; a submenu item points to its own LinuxMenu.
struct LinuxMenuItem {
  int32_t kind;  // MenuItemView::Kind
  int32_t id;
  int32_t greyed;
  char16_t* text;
  struct LinuxMenu* submenu;
};
struct LinuxMenu {
  uint32_t magic;  // kLinuxMenuMagic
  int32_t count;
  LinuxMenuItem* items;
};
constexpr uint32_t kLinuxMenuMagic = 0x554E454D;  // "MENU"

}  // namespace Kestrune::Platform
