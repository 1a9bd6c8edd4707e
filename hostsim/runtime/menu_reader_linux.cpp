// Reads and releases a Linux popup menu: a LinuxMenu record whose items array, texts and
// submenus were allocated with malloc by the library.
#include "hostsim/runtime/menu_reader.h"

#include "platform/popup_menu.h"

#include <cstdlib>

namespace HostSim {
namespace {

using Kestrune::Platform::LinuxMenu;
using Kestrune::Platform::LinuxMenuItem;
using Kestrune::Platform::MenuItemView;

// Caps recursion into nested submenus; a menu deeper than this level is neither read nor released.
constexpr int kMaxMenuDepth = 16;

void Collect(const LinuxMenu* menu, int depth, std::vector<MenuEntry>& out) {
  // A record whose magic field does not match kLinuxMenuMagic is skipped like a null one, so only
  // records carrying that value are walked.
  if (!menu || menu->magic != Kestrune::Platform::kLinuxMenuMagic || depth > kMaxMenuDepth) return;
  for (int32_t i = 0; i < menu->count; ++i) {
    const LinuxMenuItem& item = menu->items[i];
    if (item.kind == MenuItemView::Submenu) {
      Collect(item.submenu, depth + 1, out);
    } else if (item.kind == MenuItemView::Entry) {
      MenuEntry entry;
      entry.id = item.id;
      // A null text leaves the entry's text empty.
      if (item.text) entry.text = item.text;
      out.push_back(std::move(entry));
    }
  }
}

void Release(LinuxMenu* menu, int depth) {
  if (!menu || menu->magic != Kestrune::Platform::kLinuxMenuMagic || depth > kMaxMenuDepth) return;
  for (int32_t i = 0; i < menu->count; ++i) {
    std::free(menu->items[i].text);
    Release(menu->items[i].submenu, depth + 1);
  }
  std::free(menu->items);
  std::free(menu);
}

}  // namespace

std::vector<MenuEntry> TakeMenuEntries(void* menu) {
  std::vector<MenuEntry> entries;
  auto* linuxMenu = static_cast<LinuxMenu*>(menu);
  Collect(linuxMenu, 0, entries);
  // Release runs after Collect because the entries hold copies of each text; freeing first would
  // leave Collect reading freed memory.
  Release(linuxMenu, 0);
  return entries;
}

}  // namespace HostSim
