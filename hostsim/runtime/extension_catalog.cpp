// Builds the catalog from the library's info records, menus and titles. The info record the
// host is handed starts at its ID field: ID, flags, parameter count (16 bits each), then one
// 16-bit type code per parameter; it is read byte-wise because nothing promises its alignment.
#include "hostsim/runtime/extension_catalog.h"

#include "hostsim/runtime/menu_reader.h"
#include "hostsim/script/text_encoding.h"

#include <cstring>

namespace HostSim {
namespace {

// A record claiming more parameters than this is treated as unreadable and its entry is left
// without information.
constexpr uint16_t kMaxParameters = 16;
// Buffer length in char16_t units for an expression title; the last unit is forced to zero after
// the call, so the text always ends.
constexpr short kTitleCapacity = 1024;

// Reads the index-th 16-bit field: index 0 is the ID, 1 the flags, 2 the parameter count, and 3
// onward the parameter codes. memcpy avoids unaligned access and keeps the host's byte order.
uint16_t ReadU16(const void* base, size_t index) {
  uint16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + 2 * index, sizeof v);
  return v;
}

template <typename InfoExport>
std::vector<CatalogEntry> ReadInfos(InfoExport getInfos, mV* mv, uint16_t count) {
  // Makes one entry for each ID from 0 to count-1, even when that ID's record is null.
  std::vector<CatalogEntry> entries(count);
  for (uint16_t id = 0; id < count; ++id) {
    CatalogEntry& entry = entries[id];
    entry.number = id;
    const void* record = getInfos(mv, static_cast<short>(id));
    if (!record) continue;
    const uint16_t parameters = ReadU16(record, 2);
    if (parameters > kMaxParameters) continue;
    entry.flags = ReadU16(record, 1);
    for (uint16_t i = 0; i < parameters; ++i) entry.parameterCodes.push_back(ReadU16(record, 3 + i));
    entry.hasInfo = true;
  }
  return entries;
}

template <typename CodeFromMenu>
void NameFromMenu(void* menu, CodeFromMenu codeFromMenu, mV* mv, std::vector<CatalogEntry>& entries) {
  // Menu items reach entries through codeFromMenu; codes out of range and empty texts are skipped,
  // and one entry can collect several names.
  for (const MenuEntry& item : TakeMenuEntries(menu)) {
    const short code = codeFromMenu(mv, static_cast<short>(item.id));
    if (code < 0 || static_cast<size_t>(code) >= entries.size() || item.text.empty()) continue;
    entries[static_cast<size_t>(code)].names.push_back(Utf16ToUtf8(item.text));
  }
}

}  // namespace

Catalog ReadCatalog(const ExtensionApi& api, mV* mv, const RunObjectInfos& infos) {
  Catalog catalog;
  catalog.actions = ReadInfos(api.getActionInfos, mv, infos.numActions);
  catalog.conditions = ReadInfos(api.getConditionInfos, mv, infos.numConditions);
  catalog.expressions = ReadInfos(api.getExpressionInfos, mv, infos.numExpressions);

  NameFromMenu(api.getActionMenu(mv, nullptr, nullptr), api.getActionCodeFromMenu, mv, catalog.actions);
  NameFromMenu(api.getConditionMenu(mv, nullptr, nullptr), api.getConditionCodeFromMenu, mv, catalog.conditions);

  for (CatalogEntry& entry : catalog.expressions) {
    char16_t title[kTitleCapacity] = {};
    api.getExpressionString(mv, static_cast<short>(entry.number), title, kTitleCapacity);
    title[kTitleCapacity - 1] = 0;
    std::u16string name(title);
    // A title such as Sum( becomes the name Sum.
    if (!name.empty() && name.back() == u'(') name.pop_back();
    if (!name.empty()) entry.names.push_back(Utf16ToUtf8(name));
  }
  return catalog;
}

}  // namespace HostSim
