// Popup menus on Linux: the plain malloc'd C layout of platform/popup_menu.h, so that the host
// simulator in the same process can walk and free a menu it was handed without calling back
// into the library. Every item carries a malloc'd, zero-terminated UTF-16 text (an empty one
// for separators); a submenu item owns its LinuxMenu. Nothing here throws: allocation failures
// answer false or null.
#include "platform/popup_menu.h"
#include "platform/platform.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Kestrune::Platform {
namespace {

LinuxMenu* AsMenu(MenuHandle handle) {
  auto* menu = static_cast<LinuxMenu*>(handle);
  return (menu && menu->magic == kLinuxMenuMagic) ? menu : nullptr;
}

// A malloc'd copy of `text` with its terminator; null when out of memory.
char16_t* CopyText(const std::u16string& text) {
  if (text.size() >= SIZE_MAX / sizeof(char16_t) - 1) return nullptr;
  auto* copy = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
  if (!copy) return nullptr;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
  copy[text.size()] = 0;
  return copy;
}

// Appends one item; takes `text` (malloc'd) only on success.
bool AppendItem(LinuxMenu* menu, const LinuxMenuItem& item) {
  if (menu->count == INT32_MAX) return false;
  const size_t newCount = static_cast<size_t>(menu->count) + 1;
  auto* items = static_cast<LinuxMenuItem*>(std::realloc(menu->items, newCount * sizeof(LinuxMenuItem)));
  if (!items) return false;
  items[menu->count] = item;
  menu->items = items;
  menu->count = static_cast<int32_t>(newCount);
  return true;
}

bool AppendWithText(MenuHandle handle, MenuItemView::Kind kind, int id, const std::u16string& text, bool greyed,
                    LinuxMenu* submenu) {
  LinuxMenu* menu = AsMenu(handle);
  if (!menu) return false;
  char16_t* copy = CopyText(text);
  if (!copy) return false;
  const LinuxMenuItem item{kind, id, greyed ? 1 : 0, copy, submenu};
  if (AppendItem(menu, item)) return true;
  std::free(copy);
  return false;
}

}  // namespace

MenuHandle CreatePopupMenuHandle() {
  auto* menu = static_cast<LinuxMenu*>(std::malloc(sizeof(LinuxMenu)));
  if (!menu) return nullptr;
  menu->magic = kLinuxMenuMagic;
  menu->count = 0;
  menu->items = nullptr;
  return menu;
}

bool AppendMenuEntry(MenuHandle menu, int id, const std::u16string& text, bool greyed) {
  return AppendWithText(menu, MenuItemView::Entry, id, text, greyed, nullptr);
}

bool AppendMenuSeparator(MenuHandle menu) {
  return AppendWithText(menu, MenuItemView::Separator, 0, std::u16string(), false, nullptr);
}

bool AppendSubmenu(MenuHandle menu, MenuHandle submenu, const std::u16string& text) {
  LinuxMenu* child = AsMenu(submenu);
  if (!child || child == menu) return false;
  return AppendWithText(menu, MenuItemView::Submenu, 0, text, false, child);
}

void DestroyMenuHandle(MenuHandle handle) {
  // Walks the tree with a list instead of the call stack: a descriptor may nest menus deeply.
  LinuxMenu* root = AsMenu(handle);
  if (!root) return;
  std::vector<LinuxMenu*> pending;
  try {
    pending.push_back(root);
    while (!pending.empty()) {
      LinuxMenu* menu = pending.back();
      pending.pop_back();
      for (int32_t i = 0; i < menu->count; ++i) {
        std::free(menu->items[i].text);
        if (menu->items[i].submenu) pending.push_back(menu->items[i].submenu);
      }
      std::free(menu->items);
      menu->magic = 0;
      std::free(menu);
    }
  } catch (...) {
    // Out of memory while listing submenus: the menus not yet reached are leaked, never freed twice.
  }
}

int MenuItemCount(MenuHandle handle) {
  const LinuxMenu* menu = AsMenu(handle);
  return menu ? menu->count : 0;
}

bool ReadMenuItem(MenuHandle handle, int index, MenuItemView& item) {
  const LinuxMenu* menu = AsMenu(handle);
  if (!menu || index < 0 || index >= menu->count) return false;
  const LinuxMenuItem& stored = menu->items[index];
  item.kind = static_cast<MenuItemView::Kind>(stored.kind);
  item.id = stored.id;
  item.greyed = stored.greyed != 0;
  item.text.assign(stored.text ? stored.text : u"", Utf16Length(stored.text));
  item.submenu = stored.submenu;
  return true;
}

}  // namespace Kestrune::Platform
