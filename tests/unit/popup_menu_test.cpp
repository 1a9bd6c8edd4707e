// The popup-menu service: what is appended reads back the same (kinds, identifiers, greyed
// state, texts, submenus), misuse answers false instead of touching memory, and on Linux the
// menu is the plain malloc'd layout another program can walk and free by itself.
#include "platform/popup_menu.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Kestrune::Platform;
using QuilletTest::U8;

namespace {

struct ExpectedItem {
  MenuItemView::Kind kind;
  int id;
  bool greyed;
  std::u16string text;
};

void ExpectItems(MenuHandle menu, std::initializer_list<ExpectedItem> expected) {
  ASSERT_EQ(MenuItemCount(menu), static_cast<int>(expected.size()));
  int index = 0;
  for (const ExpectedItem& want : expected) {
    SCOPED_TRACE("item " + std::to_string(index));
    MenuItemView item{};
    ASSERT_TRUE(ReadMenuItem(menu, index, item));
    EXPECT_EQ(item.kind, want.kind);
    if (want.kind == MenuItemView::Entry) {
      EXPECT_EQ(item.id, want.id);
    }
    EXPECT_EQ(item.greyed, want.greyed);
    if (want.kind != MenuItemView::Separator) {
      EXPECT_EQ(U8(item.text), U8(want.text));
    }
    EXPECT_EQ(item.submenu != nullptr, want.kind == MenuItemView::Submenu);
    ++index;
  }
}

TEST(PopupMenu, ReadsBackEntriesSeparatorsAndSubmenus) {
  MenuHandle menu = CreatePopupMenuHandle();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MenuItemCount(menu), 0);

  MenuHandle sub = CreatePopupMenuHandle();
  ASSERT_NE(sub, nullptr);
  ASSERT_TRUE(AppendMenuEntry(sub, 25003, u"Set Key", false));
  ASSERT_TRUE(AppendMenuEntry(sub, 25004, u"Load Encrypted File", true));

  ASSERT_TRUE(AppendMenuEntry(menu, 25000, u"Load File", false));
  ASSERT_TRUE(AppendMenuSeparator(menu));
  ASSERT_TRUE(AppendSubmenu(menu, sub, u"BlowFish"));
  ASSERT_TRUE(AppendMenuEntry(menu, 25001, u"Gr\u00e9y\u00e9 \U0001F600", true));
  ASSERT_TRUE(AppendMenuEntry(menu, 25002, u"", false));

  ExpectItems(menu, {{MenuItemView::Entry, 25000, false, u"Load File"},
                     {MenuItemView::Separator, 0, false, u""},
                     {MenuItemView::Submenu, 0, false, u"BlowFish"},
                     {MenuItemView::Entry, 25001, true, u"Gr\u00e9y\u00e9 \U0001F600"},
                     {MenuItemView::Entry, 25002, false, u""}});

  MenuItemView item{};
  ASSERT_TRUE(ReadMenuItem(menu, 2, item));
  EXPECT_EQ(item.submenu, sub);
  ExpectItems(item.submenu, {{MenuItemView::Entry, 25003, false, u"Set Key"},
                             {MenuItemView::Entry, 25004, true, u"Load Encrypted File"}});

  DestroyMenuHandle(menu);  // releases the submenu too (ASan reports a leak otherwise)
}

TEST(PopupMenu, MisuseAnswersFalseOrNothing) {
  MenuItemView item{};
  EXPECT_EQ(MenuItemCount(nullptr), 0);
  EXPECT_FALSE(ReadMenuItem(nullptr, 0, item));
  EXPECT_FALSE(AppendMenuEntry(nullptr, 1, u"x", false));
  EXPECT_FALSE(AppendMenuSeparator(nullptr));
  DestroyMenuHandle(nullptr);

  MenuHandle menu = CreatePopupMenuHandle();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(AppendMenuEntry(menu, 7, u"only", false));
  for (int index : {-1, 1, 1000}) EXPECT_FALSE(ReadMenuItem(menu, index, item)) << index;
  EXPECT_FALSE(AppendSubmenu(menu, nullptr, u"none"));
  EXPECT_FALSE(AppendSubmenu(menu, menu, u"itself"));
  EXPECT_EQ(MenuItemCount(menu), 1);
  DestroyMenuHandle(menu);
}

#if !defined(_WIN32)
// Deep enough that a recursive release would exhaust the call stack (Windows menus are the
// system's and limited by its handle quota, so this is Linux only).
TEST(PopupMenu, DeeplyNestedMenusAreDestroyedWithoutRecursion) {
  MenuHandle root = CreatePopupMenuHandle();
  ASSERT_NE(root, nullptr);
  MenuHandle parent = root;
  for (int depth = 0; depth < 200000; ++depth) {
    MenuHandle child = CreatePopupMenuHandle();
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(AppendSubmenu(parent, child, u"level"));
    parent = child;
  }
  ASSERT_TRUE(AppendMenuEntry(parent, 42, u"bottom", false));
  DestroyMenuHandle(root);
}

// What the host simulator does with a menu it was handed: walk the C layout and free it.
void FreeLikeTheHostSimulator(LinuxMenu* menu) {
  for (int32_t i = 0; i < menu->count; ++i) {
    std::free(menu->items[i].text);
    if (menu->items[i].submenu) FreeLikeTheHostSimulator(menu->items[i].submenu);
  }
  std::free(menu->items);
  std::free(menu);
}

TEST(PopupMenu, LinuxLayoutIsPlainMallocedData) {
  MenuHandle menu = CreatePopupMenuHandle();
  MenuHandle sub = CreatePopupMenuHandle();
  ASSERT_TRUE(AppendMenuEntry(sub, 26005, u"Node Has Children?", true));
  ASSERT_TRUE(AppendMenuSeparator(menu));
  ASSERT_TRUE(AppendSubmenu(menu, sub, u"Node"));

  auto* raw = static_cast<LinuxMenu*>(menu);
  EXPECT_EQ(raw->magic, kLinuxMenuMagic);
  ASSERT_EQ(raw->count, 2);
  EXPECT_EQ(raw->items[0].kind, MenuItemView::Separator);
  ASSERT_NE(raw->items[0].text, nullptr);  // every item has a text, empty for a separator
  EXPECT_EQ(raw->items[0].text[0], u'\0');
  EXPECT_EQ(raw->items[0].submenu, nullptr);
  EXPECT_EQ(raw->items[1].kind, MenuItemView::Submenu);
  EXPECT_EQ(U8(raw->items[1].text), "Node");
  ASSERT_EQ(raw->items[1].submenu, static_cast<LinuxMenu*>(sub));
  const LinuxMenuItem& entry = raw->items[1].submenu->items[0];
  EXPECT_EQ(entry.kind, MenuItemView::Entry);
  EXPECT_EQ(entry.id, 26005);
  EXPECT_EQ(entry.greyed, 1);
  EXPECT_EQ(U8(entry.text), "Node Has Children?");

  // Freed with the C library alone: ASan reports a mismatch if anything came from new.
  FreeLikeTheHostSimulator(raw);
}

TEST(PopupMenu, LinuxRejectsHandlesThatAreNotMenus) {
  LinuxMenu notAMenu{0x12345678u, 0, nullptr};
  MenuItemView item{};
  EXPECT_EQ(MenuItemCount(&notAMenu), 0);
  EXPECT_FALSE(AppendMenuEntry(&notAMenu, 1, u"x", false));
  EXPECT_FALSE(ReadMenuItem(&notAMenu, 0, item));
  DestroyMenuHandle(&notAMenu);  // ignored: a free of a stack object would crash under ASan
  EXPECT_EQ(notAMenu.count, 0);
}
#endif

}  // namespace
