// The table and its texts share one allocation: the pointers first, the texts after them, so a
// table never outlives its texts and one free releases both.
#include "properties/grid/set_name_table.h"

#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_context.h"
#include "properties/block/stored_block.h"
#include "services/messages.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Kestrune::Properties {

void* BuildSetNameTable(const PropertyContext& context, const HostBlock& block, size_t jsonIndex) {
  if (context.SetOfNameList(jsonIndex) == nullptr) return nullptr;
  const size_t available = block.size;
  const StoredBlockView view(block.bytes, available);
  const RecordLookup lookup = Internal_DataAt(context, view, jsonIndex, true, WalkForm::Editing);
  PropSetView set;
  if (lookup.status != LookupStatus::Found || !ReadPropSet(lookup.search.record, set)) return nullptr;

  // The names follow the name list: one per copy of the set, each the value of the record
  // carrying nameJsonIndex. The walk stays within propCount and the block.
  std::vector<std::u16string> names;
  size_t position = lookup.search.position + 1;
  size_t offset = lookup.search.record.offset + lookup.search.record.recordSize;
  RecordView record;
  while (names.size() < set.entryCount) {
    if (position >= view.propCount() || !view.RecordAt(offset, record) || record.jsonIndex == 0 ||
        record.jsonIndex > set.lastJsonIndex) {
      ErrorBox(u"Property Error", u"Went past the end of the sets while looping set name entries.");
      return nullptr;
    }
    if (record.jsonIndex == set.nameJsonIndex)
      names.push_back(Platform::Utf8ToUtf16(reinterpret_cast<const char*>(record.value), record.valueSize));
    offset += record.recordSize;
    ++position;
  }

  const size_t pointers = names.size() + 2;
  size_t units = 0;
  for (const std::u16string& name : names) units += name.size() + 1;
  void* memory = std::malloc(pointers * sizeof(const char16_t*) + units * sizeof(char16_t));
  if (memory == nullptr) {
    ErrorBox(u"Property Error", u"Out of memory allocating a list");
    return nullptr;
  }
  auto** table = static_cast<const char16_t**>(memory);
  auto* text = reinterpret_cast<char16_t*>(table + pointers);
  table[0] = nullptr;
  for (size_t i = 0; i < names.size(); ++i) {
    table[i + 1] = text;
    std::memcpy(text, names[i].c_str(), (names[i].size() + 1) * sizeof(char16_t));
    text += names[i].size() + 1;
  }
  table[pointers - 1] = nullptr;
  return memory;
}

void FreeSetNameTable(void* table) {
  std::free(table);
}

}  // namespace Kestrune::Properties
