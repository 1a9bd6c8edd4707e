/*
 * Implements the debugger registry. Every public entry first checks that it runs on the recorded
 * main thread. IDs from the host are then masked and matched against the registered items, whose
 * text and edit callbacks receive the owner pointer.
 */
#include "services/debugger_registry.h"

#include "services/process_facts.h"
#include "platform/platform.h"
#include "services/messages.h"

namespace Kestrune {

void FusionDebugger::CheckMainThread() {
  if (Platform::CurrentThreadId() != MainThreadID)
    FatalError(u"Use of %s outside of main thread is forbidden", u"FusionDebugger");
}

FusionDebugger::FusionDebugger(void* owner) : owner_(owner) {
  CheckMainThread();
  items_.reserve(kMaxItems);
  tree_.reserve(kMaxItems + 1);
  // The tree always ends with 0xFFFF, so with no items the host reads an empty list.
  tree_.push_back(kTreeTerminator);
}

uint16_t* FusionDebugger::GetDebugTree() {
  CheckMainThread();
  return tree_.data();
}

const FusionDebugger::Item* FusionDebugger::Find(int id) const {
  // Only the low seven bits identify an item, so the host's ID 0x85 finds item 5.
  const int masked = id & 0x7F;
  for (const Item& item : items_)
    if (item.id == masked) return &item;
  return nullptr;
}

void FusionDebugger::GetDebugItem(char16_t* buffer, int id) {
  CheckMainThread();
  const Item* item = Find(id);
  if (!item) {
    LogMessage(LogError, u"%s\n", u"Couldn't find debug ID in Fusion debugger list.");
    return;
  }
  std::u16string text = item->text(owner_);
  // The buffer holds 256 units: at most 255 characters plus the terminator written by the loop
  // below. Longer text is logged and leaves the buffer untouched.
  if (text.size() > 255) {
    LogMessage(LogError, u"%s\n", u"Text passed to Fusion debugger item is too long.");
    return;
  }
  for (size_t i = 0; i <= text.size(); ++i) buffer[i] = i < text.size() ? text[i] : 0;
}

void FusionDebugger::EditDebugItem(int id) {
  CheckMainThread();
  const Item* item = Find(id);
  if (!item) {
    LogMessage(LogError, u"%s\n", u"Couldn't find debug ID in Fusion debugger list.");
    return;
  }
  if (!item->edit) {
    LogMessage(LogError, u"%s\n", u"Item not editable.");
    return;
  }
  item->edit(owner_);
}

}  // namespace Kestrune
