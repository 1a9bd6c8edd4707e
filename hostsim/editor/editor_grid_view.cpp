// The grid as the simulated editor shows it: opened with GetProperties, each entry read again
// (enabled, checked, items, value) when the library asked for a refresh, found by id or title.
#include "hostsim/editor/editor_play.h"

#include "hostsim/editor/editor_shared.h"
#include "hostsim/editor/host_value_objects.h"

#include <string>
#include <vector>

namespace HostSim {

namespace Host = Kestrune::Host;

namespace {

using EditorShared::Quote;
using EditorShared::kMaxItems;
using EditorShared::ReadLibraryText;

constexpr uint32_t kCheckboxOption = 0x1;
constexpr uint32_t kCreateParamOption = 0x4;

bool IsComboTypeCode(uint32_t typeCode) {
  return typeCode == 1007 || typeCode == 1020 || typeCode == 1024;
}

// A combo box's items: a table of text pointers starting and ending with a null entry.
bool ReadItems(const void* param, std::vector<std::string>& items) {
  items.clear();
  const auto* table = static_cast<const char16_t* const*>(param);
  if (!table) return false;
  for (size_t i = 1; i < kMaxItems; ++i) {
    if (!table[i]) return true;
    std::string item;
    if (!ReadLibraryText(table[i], item)) return false;
    items.push_back(std::move(item));
  }
  return false;
}

}  // namespace

bool EditorPlay::OpenGrid(std::string& error) {
  if (gridOpen_) return true;
  if (!api_.getProperties) {
    error = "the library has no GetProperties";
    return false;
  }
  grid_.Clear();
  gridOpen_ = true;
  api_.getProperties(process_.descriptor(), block(), 1);
  if (!TakeFault(error)) return false;
  RefreshStaleEntries();
  return TakeFault(error);
}

void EditorPlay::RefreshStaleEntries() {
  for (GridEntry& entry : grid_.entries())
    if (entry.stale) ReadEntry(entry);
}

void EditorPlay::ReadEntry(GridEntry& entry) {
  entry.stale = false;
  if (entry.id < kFirstPropertyId || IsFolderEnd(entry.typeCode)) return;
  mV* host = process_.descriptor();
  entry.enabled = !api_.isPropEnabled || api_.isPropEnabled(host, block(), entry.id) != 0;
  entry.checked =
      (entry.options & kCheckboxOption) && api_.getPropCheck && api_.getPropCheck(host, block(), entry.id) != 0;
  if (IsComboTypeCode(entry.typeCode) && !entry.itemsKnown) {
    // The list's own parameter, or else the one the library makes when asked (a set's names).
    const PropertyEntry* listed = entry.address;
    if ((entry.options & kCreateParamOption) && listed->createParam) {
      entry.itemsKnown = ReadItems(listed->createParam, entry.items);
    } else if (api_.getPropCreateParam) {
      void* param = api_.getPropCreateParam(host, block(), entry.id);
      if (param) {
        entry.itemsKnown = ReadItems(param, entry.items);
        if (api_.releasePropCreateParam) api_.releasePropCreateParam(host, block(), entry.id, param);
        entry.itemsKnown = false;  // a set's names change with it: ask again next time
      }
    }
  }
  entry.hasValue = false;
  if (!api_.getPropValue) return;
  PropValue* value = api_.getPropValue(host, block(), entry.id);
  if (!value) return;
  const ShownValue shown = ShowValue(value);
  if (!shown.ok) {
    Fault("the extension answered GetPropValue for \"" + entry.title + "\" with " + shown.text);
  } else {
    entry.hasValue = true;
    entry.value = shown.text;
    const uint32_t code = ClassCodeOfValue(value);
    if (IsComboTypeCode(entry.typeCode) && code == Host::kClassUInt) {
      const uint32_t index = reinterpret_cast<const Host::PropUIntLayout*>(value)->value;
      if (index < entry.items.size()) entry.value += " " + Quote(entry.items[index]);
    }
  }
  ReleaseValue(value);
}

bool EditorPlay::FindProperty(const EditorArgument& which, GridEntry*& entry, std::string& error) {
  if (which.kind == EditorArgument::Kind::Number) {
    entry = which.integer >= 0 ? grid_.FindById(kFirstPropertyId + static_cast<uint32_t>(which.integer)) : nullptr;
    if (!entry) error = "the grid shows no property #" + std::to_string(which.integer);
    return entry != nullptr;
  }
  const std::vector<GridEntry*> found = grid_.FindByTitle(which.text);
  if (found.size() == 1) {
    entry = found[0];
    return true;
  }
  error = found.empty() ? "the grid shows no property titled " + Quote(which.text)
                        : "the grid shows several properties titled " + Quote(which.text) + "; use #N";
  return false;
}

}  // namespace HostSim
