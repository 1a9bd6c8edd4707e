// The grid model. Every read of the library's list is bounded: a list without its all-zero end
// within kMaxListEntries, or a title without its terminator within kMaxTitleUnits, is refused
// rather than followed.
#include "hostsim/editor/property_grid.h"

#include "host/host_numbers.h"
#include "hostsim/script/text_encoding.h"
#include "properties/descriptor/property_types.h"

#include <algorithm>

namespace HostSim {

namespace {

constexpr size_t kMaxTitleUnits = 4096;

bool IsEnd(const PropertyEntry& e) {
  return e.id == 0 && !e.title && !e.info && e.typeCode == 0 && e.options == 0 && !e.createParam;
}

// Number of entries before the all-zero end; -1 when it is not within reach.
long RunLength(const PropertyEntry* first) {
  if (!first) return -1;
  for (size_t i = 0; i < kMaxListEntries; ++i)
    if (IsEnd(first[i])) return static_cast<long>(i);
  return -1;
}

bool ReadText(const char16_t* text, std::string& out) {
  out.clear();
  if (!text) return true;
  for (size_t n = 0; n < kMaxTitleUnits; ++n) {
    if (text[n] == 0) {
      out = Utf16ToUtf8(std::u16string(text, text + n));
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsFolderStart(uint32_t typeCode) {
  return typeCode == Kestrune::Host::kPropertyTypeCodeBase + Kestrune::Properties::TypeFolder;
}
bool IsFolderEnd(uint32_t typeCode) {
  return typeCode == Kestrune::Host::kFolderEndTypeCode;
}

std::string GridTypeName(uint32_t typeCode) {
  if (IsFolderEnd(typeCode)) return "folder end";
  // Codes below 1000 other than the folder end are custom entries: never read as a real type.
  if (typeCode < Kestrune::Host::kPropertyTypeCodeBase) return "custom";
  const uint32_t id = typeCode - Kestrune::Host::kPropertyTypeCodeBase;
  if (id == 0 || id >= Kestrune::Properties::PropertyTypeCount) return "type code " + std::to_string(typeCode);
  return Kestrune::Properties::kPropertyTypes[id].name;
}

bool PropertyGrid::Insert(const PropertyEntry* first, uint32_t after) {
  const long count = RunLength(first);
  if (count < 0) return false;
  std::vector<GridEntry> run;
  for (long i = 0; i < count; ++i) {
    const PropertyEntry& e = first[i];
    GridEntry g;
    g.address = &e;
    g.id = e.id;
    g.typeCode = e.typeCode;
    g.options = e.options;
    if (!ReadText(e.title, g.title)) return false;
    run.push_back(std::move(g));
  }
  size_t position = entries_.size();
  const auto sameId = [after](const GridEntry& g) { return g.id == after; };
  // Folder ends all share one id, so "after 0x7FFFF" names no entry: it is what the library
  // sends for a range starting at the list's first entry.
  if (after != kFolderEndId && std::count_if(entries_.begin(), entries_.end(), sameId) == 1) {
    position = static_cast<size_t>(std::find_if(entries_.begin(), entries_.end(), sameId) - entries_.begin()) + 1;
  } else if (!run.empty()) {
    // List order: before the first entry that lies after the run in the library's list.
    position = 0;
    while (position < entries_.size() && std::less<const PropertyEntry*>()(entries_[position].address, first))
      ++position;
  }
  entries_.insert(entries_.begin() + static_cast<long>(position), run.begin(), run.end());
  return true;
}

bool PropertyGrid::Remove(uint32_t id) {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const GridEntry& g) { return g.id == id; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

int PropertyGrid::RemoveRun(const PropertyEntry* first) {
  const long count = RunLength(first);
  if (count < 0) return -1;
  const PropertyEntry* end = first + count;
  const std::less<const PropertyEntry*> before;
  const auto inRun = [&](const GridEntry& g) { return !before(g.address, first) && before(g.address, end); };
  const auto removed = std::count_if(entries_.begin(), entries_.end(), inRun);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), inRun), entries_.end());
  return static_cast<int>(removed);
}

bool PropertyGrid::MarkStale(uint32_t id) {
  bool found = false;
  for (GridEntry& g : entries_) {
    if (g.id != id) continue;
    g.stale = true;
    found = true;
  }
  return found;
}

void PropertyGrid::Clear() {
  entries_.clear();
}

std::vector<GridEntry*> PropertyGrid::FindByTitle(const std::string& title) {
  std::vector<GridEntry*> found;
  for (GridEntry& g : entries_)
    if (g.title == title && !IsFolderEnd(g.typeCode)) found.push_back(&g);
  return found;
}

GridEntry* PropertyGrid::FindById(uint32_t id) {
  for (GridEntry& g : entries_)
    if (g.id == id) return &g;
  return nullptr;
}

std::string PropertyGrid::Print() const {
  std::string out;
  size_t depth = 0;
  for (const GridEntry& g : entries_) {
    if (IsFolderEnd(g.typeCode)) {
      if (depth) --depth;
      continue;
    }
    std::string line(2 * depth, ' ');
    line += g.title + " (" + GridTypeName(g.typeCode) + ")";
    if (g.hasValue) line += ": " + g.value;
    if (g.options & 0x1) line += g.checked ? " [x]" : " [ ]";
    if (!g.enabled) line += " (disabled)";
    out += line + "\n";
    if (IsFolderStart(g.typeCode)) ++depth;
  }
  return out;
}

}  // namespace HostSim
