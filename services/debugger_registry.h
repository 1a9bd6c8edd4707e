// FusionDebugger: the registry of named values that the host's run-time debugger shows for one
// object instance. The XML object registers no item, so its tree holds only the terminator.
// Every use is confined to the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kestrune {

class FusionDebugger {
 public:
  static constexpr uint16_t kTreeTerminator = 0xFFFF;
  static constexpr size_t kMaxItems = 128;

  // Ends the process with the main-thread fatal error when called on another thread.
  explicit FusionDebugger(void* owner);

  // The IDs to show, ended by 0xFFFF; valid while the object exists.
  uint16_t* GetDebugTree();
  // Writes the display text of item `id` (the host's editable flag 0x80 masked off) into the
  // 256-character buffer; an unknown ID writes nothing and logs "Couldn't find debug ID in
  // Fusion debugger list.".
  void GetDebugItem(char16_t* buffer, int id);
  // Lets the user edit item `id`; refused with a log line when there is no such item or it has
  // no editor.
  void EditDebugItem(int id);

  // Ends the process with "Use of FusionDebugger outside of main thread is forbidden" when the
  // calling thread is not the one that ran Initialize.
  static void CheckMainThread();

 private:
  struct Item {
    uint16_t id;
    std::u16string (*text)(void* owner);
    bool (*edit)(void* owner);
  };
  void* owner_;  // the object the items describe; the registry only hands it back to them
  std::vector<Item> items_;
  std::vector<uint16_t> tree_;
  const Item* Find(int id) const;
};

}  // namespace Kestrune
