// Reads and releases a Windows popup menu with GetMenuItemCount and GetMenuItemInfoW.
#include "hostsim/runtime/menu_reader.h"

#include <windows.h>

namespace HostSim {
namespace {

constexpr int kMaxMenuDepth = 16;

// Walks the menu by position. A submenu item adds its own items instead of itself, down to
// kMaxMenuDepth levels, and an item that cannot be queried is skipped.
void Collect(HMENU menu, int depth, std::vector<MenuEntry>& out) {
  if (!menu || depth > kMaxMenuDepth) return;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    if (info.hSubMenu) {
      Collect(info.hSubMenu, depth + 1, out);
      continue;
    }
    if (info.fType & MFT_SEPARATOR) continue;
    // The first query, made without a buffer, only reports the text length. For "Open", cch is 4,
    // so the buffer gets 5 units and cch becomes 5; the second query sets cch back to 4, and
    // resize drops the terminator.
    std::wstring text(info.cch + 1, L'\0');
    info.dwTypeData = text.data();
    info.cch += 1;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    text.resize(info.cch);
    MenuEntry entry;
    entry.id = static_cast<int>(info.wID);
    // Each wchar_t unit is copied into a char16_t unit in turn.
    entry.text.assign(text.begin(), text.end());
    out.push_back(std::move(entry));
  }
}

}  // namespace

std::vector<MenuEntry> TakeMenuEntries(void* menu) {
  std::vector<MenuEntry> entries;
  Collect(static_cast<HMENU>(menu), 0, entries);
  // Only the top menu is passed to DestroyMenu; it destroys the submenus with it.
  if (menu) DestroyMenu(static_cast<HMENU>(menu));
  return entries;
}

}  // namespace HostSim
