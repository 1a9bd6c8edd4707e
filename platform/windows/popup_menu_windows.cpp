// Popup menus on Windows: real menus (HMENU) that the host reads and destroys with the menu
// API. Texts cross as zero-terminated UTF-16 (`wchar_t` is 16 bits here).
#include "platform/popup_menu.h"

#include <windows.h>

#include <string>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "host text is UTF-16 on Windows");

namespace Kestrune::Platform {
namespace {

HMENU AsMenu(MenuHandle menu) {
  return static_cast<HMENU>(menu);
}
const wchar_t* W(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

}  // namespace

MenuHandle CreatePopupMenuHandle() {
  return CreatePopupMenu();
}

bool AppendMenuEntry(MenuHandle menu, int id, const std::u16string& text, bool greyed) {
  if (!menu) return false;
  const UINT flags = MF_STRING | (greyed ? MF_GRAYED : MF_ENABLED);
  return AppendMenuW(AsMenu(menu), flags, static_cast<UINT_PTR>(static_cast<UINT>(id)), W(text)) != FALSE;
}

bool AppendMenuSeparator(MenuHandle menu) {
  if (!menu) return false;
  return AppendMenuW(AsMenu(menu), MF_SEPARATOR, 0, nullptr) != FALSE;
}

bool AppendSubmenu(MenuHandle menu, MenuHandle submenu, const std::u16string& text) {
  if (!menu || !submenu || menu == submenu) return false;
  return AppendMenuW(AsMenu(menu), MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu), W(text)) != FALSE;
}

void DestroyMenuHandle(MenuHandle menu) {
  // DestroyMenu releases the submenus a menu owns as well.
  if (menu) DestroyMenu(AsMenu(menu));
}

int MenuItemCount(MenuHandle menu) {
  if (!menu) return 0;
  const int count = GetMenuItemCount(AsMenu(menu));
  return count < 0 ? 0 : count;
}

bool ReadMenuItem(MenuHandle menu, int index, MenuItemView& item) {
  if (!menu || index < 0 || index >= MenuItemCount(menu)) return false;
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
  // First ask for the text's length, then read the text into a buffer of that size.
  if (!GetMenuItemInfoW(AsMenu(menu), static_cast<UINT>(index), TRUE, &info)) return false;
  std::wstring text;
  if (!(info.fType & MFT_SEPARATOR) && info.cch > 0) {
    text.assign(static_cast<size_t>(info.cch) + 1, L'\0');
    info.dwTypeData = &text[0];
    info.cch += 1;
    if (!GetMenuItemInfoW(AsMenu(menu), static_cast<UINT>(index), TRUE, &info)) return false;
    text.resize(info.cch);
  }
  if (info.fType & MFT_SEPARATOR)
    item.kind = MenuItemView::Separator;
  else if (info.hSubMenu)
    item.kind = MenuItemView::Submenu;
  else
    item.kind = MenuItemView::Entry;
  item.id = item.kind == MenuItemView::Entry ? static_cast<int32_t>(info.wID) : 0;
  // A separator carries no state of its own (the system may report it greyed).
  item.greyed = item.kind != MenuItemView::Separator && (info.fState & MFS_GRAYED) != 0;
  item.text.assign(reinterpret_cast<const char16_t*>(text.c_str()), text.size());
  item.submenu = info.hSubMenu;
  return true;
}

}  // namespace Kestrune::Platform
