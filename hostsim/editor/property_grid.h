// The editor's property grid as the simulator keeps it: the entries the library inserted (in
// grid order, with the folder they sit in), and for each what the grid last read from the
// library (value, checkbox, enabled). The library changes it only through the grid requests:
// insert the entries of its property list from an address up to the next all-zero entry, remove
// one id, remove the entries from an address up to the next all-zero entry, refresh one id.
//
// The entries are copied when inserted: the library may change its list afterwards (it ends it
// early for a moment while it shows a range), and only the address of each entry is kept, to
// recognise it in a later removal.
#pragma once

#include "host/host_numbers.h"
#include "host/property_entry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace HostSim {

using Kestrune::Host::PropertyEntry;

using Kestrune::Host::kFirstPropertyId;
using Kestrune::Host::kFolderEndId;
// A list longer than this without its all-zero end is taken as a broken list.
constexpr size_t kMaxListEntries = 4096;

struct GridEntry {
  const PropertyEntry* address = nullptr;  // identity in the library's list
  uint32_t id = 0;
  std::string title;  // UTF-8
  uint32_t typeCode = 0;
  uint32_t options = 0;
  std::vector<std::string> items;  // combo boxes: the item texts of the creation parameter
  bool itemsKnown = false;
  // What the grid last read; `stale` until it reads the entry again.
  bool stale = true;
  bool enabled = true;
  bool checked = false;
  bool hasValue = false;
  std::string value;  // as the grid shows it
};

class PropertyGrid {
 public:
  // Inserts the entries from `first` up to the next all-zero entry, after the entry with host id
  // `after` when exactly one entry has it (never a folder end's shared id), otherwise where their
  // list order puts them. Answers
  // false (and inserts nothing) when no all-zero entry comes within kMaxListEntries or a title
  // is not terminated within reach.
  bool Insert(const PropertyEntry* first, uint32_t after);
  // Removes the first entry with host id `id`; false when none has it.
  bool Remove(uint32_t id);
  // Removes the entries whose addresses lie from `first` up to the next all-zero entry; answers
  // how many were in the grid, or -1 when the run has no all-zero end within reach.
  int RemoveRun(const PropertyEntry* first);
  // Marks the entry with host id `id` to be read again; false when none has it.
  bool MarkStale(uint32_t id);
  void Clear();

  bool empty() const { return entries_.empty(); }
  std::vector<GridEntry>& entries() { return entries_; }
  const std::vector<GridEntry>& entries() const { return entries_; }
  // The entries titled `title` (UTF-8, exact).
  std::vector<GridEntry*> FindByTitle(const std::string& title);
  GridEntry* FindById(uint32_t id);

  // The grid as text, one line per entry (see docs/host-simulator.md).
  std::string Print() const;

 private:
  std::vector<GridEntry> entries_;
};

// The type name the grid shows for a type code ("Editbox Number", "folder end", "custom").
std::string GridTypeName(uint32_t typeCode);
// Folders open and close by type code.
bool IsFolderStart(uint32_t typeCode);
bool IsFolderEnd(uint32_t typeCode);

}  // namespace HostSim
