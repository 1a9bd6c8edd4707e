/*
 * Turns a descriptor array into a nested menu tree, depth-first with an explicit stack. Each frame
 * holds the array being read, its next index and the vector receiving its items. Separators and
 * entries go to the top frame's vector; a submenu is appended empty, then its own frame fills its
 * children. Items that are neither separators nor arrays are skipped.
 */
#include "core/editor_menu_builder.h"

#include "core/ascii_case.h"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace Kestrune {
namespace {

bool IsSeparatorName(const Json::Value& v) {
  if (v.type() != Json::Type::String) return false;
  const char* text = v.asString();
  const size_t length = v.stringLength();
  // Exactly three bytes must be "---"; any other length goes to the case-insensitive "separator"
  // test.
  if (length == 3) return std::memcmp(text, "---", 3) == 0;
  return EqualsIgnoringAsciiCase(text, length, "separator", 9);
}

MenuItem MakeEntry(const Json::Value& item, int firstId) {
  MenuItem entry;
  entry.kind = MenuItem::Kind::Entry;
  // With firstId 100 and number 3, the identifier is 103.
  entry.id = firstId + static_cast<int>(item[size_t{0}].asInteger());
  const Json::Value& text = item[1];
  entry.text = std::string_view(text.asString(), text.stringLength());
  const Json::Value& greyed = item[2];
  entry.greyed = greyed.type() == Json::Type::Boolean && greyed.asBool();
  return entry;
}

}  // namespace

EditorMenu BuildEditorMenu(const Json::Value& description, int firstId) {
  // Menus nest as deeply as the descriptor does: built with an explicit stack, so a hostile
  // descriptor cannot exhaust the call stack.
  struct Frame {
    const Json::Value* items;
    size_t next;
    EditorMenu* target;
  };
  EditorMenu root;
  if (description.type() != Json::Type::Array) return root;
  root.reserve(description.length());
  std::vector<Frame> stack{{&description, 0, &root}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.items->length()) {
      stack.pop_back();
      continue;
    }
    const Json::Value& item = (*frame.items)[frame.next++];
    if (IsSeparatorName(item)) {
      MenuItem separator;
      separator.kind = MenuItem::Kind::Separator;
      frame.target->push_back(std::move(separator));
    } else if (item.type() == Json::Type::Array) {
      if (item[size_t{0}].type() == Json::Type::String && item[1].type() == Json::Type::Array) {
        MenuItem submenu;
        submenu.kind = MenuItem::Kind::Submenu;
        submenu.text = std::string_view(item[size_t{0}].asString(), item[size_t{0}].stringLength());
        submenu.children.reserve(item.length());
        // Pushing a frame may reallocate the stack and invalidate `frame`, so its target is read
        // first. The children pointer stays valid because the parent vector gains nothing until
        // that frame is popped.
        EditorMenu* target = frame.target;
        target->push_back(std::move(submenu));
        stack.push_back({&item, 0, &target->back().children});
      } else {
        frame.target->push_back(MakeEntry(item, firstId));
      }
    }
  }
  return root;
}

}  // namespace Kestrune
