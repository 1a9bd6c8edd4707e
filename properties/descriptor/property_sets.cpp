// Property-set descriptors from "PropertySets". Titles resolve to the first "Properties" entry
// with the same bytes (ASCII case ignored); indices are kept as 16-bit numbers, as the stored
// name-list value holds them.
#include "properties/descriptor/property_sets.h"

#include "core/ascii_case.h"
#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/descriptor/property_types.h"
#include "services/messages.h"

#include <string>
#include <string_view>
#include <utility>

namespace Kestrune::Properties {
namespace {

std::u16string Wide(std::string_view text) {
  return Platform::Utf8ToUtf16(text.data(), text.size());
}

std::string_view TextOf(const Json::Value& value) {
  return std::string_view(value.asString(), value.stringLength());
}

// JSON index of the first property titled `title`; -1 when none is.
long FindByTitle(const Json::Value& properties, std::string_view title) {
  for (size_t i = 0; i < properties.length(); ++i) {
    const std::string_view candidate = TextOf(properties[i]["Title"]);
    if (EqualsIgnoringAsciiCase(candidate.data(), candidate.size(), title.data(), title.size()))
      return static_cast<long>(i);
  }
  return -1;
}

struct ItemRule {
  const char* key;
  const char16_t* label;
  bool inside;
  const char* types[3];
};

// In the order the items are resolved and then checked.
constexpr ItemRule kItemRules[6] = {
    {"AddButton", u"AddButton", false, {"Edit button", nullptr, nullptr}},
    {"DeleteButton", u"DeleteButton", false, {"Edit button", nullptr, nullptr}},
    {"EntryList", u"EntryList", false, {"Combo Box", "Combo Box Button", "Combo Box Icons"}},
    {"EntryName", u"SetName", true, {"Editbox String", nullptr, nullptr}},
    {"StartItem", u"StartItem", true, {nullptr, nullptr, nullptr}},
    {"EndItem", u"EndItem", true, {nullptr, nullptr, nullptr}},
};

bool TypeAllowed(const ItemRule& rule, std::string_view type) {
  if (rule.types[0] == nullptr) return true;
  for (const char* allowed : rule.types) {
    if (allowed == nullptr) break;
    const std::string_view name(allowed);
    if (EqualsIgnoringAsciiCase(type.data(), type.size(), name.data(), name.size())) return true;
  }
  return false;
}

// Whether `index` lies in the run of `set`.
bool InRun(const PropertySetDescriptor& set, size_t index) {
  return set.startItem <= index && index <= set.endItem;
}

// A property of one set (button or name list) that lies in the run of another: the walks would
// take it for a record of the other set's copies.
bool ReportItemInRun(const PropertySetDescriptor& owner, const PropertySetDescriptor& run,
                     const Json::Value& properties) {
  const std::pair<const char16_t*, uint16_t> items[] = {
      {u"AddButton", owner.addButton}, {u"DeleteButton", owner.deleteButton}, {u"EntryList", owner.entryList}};
  for (const auto& [label, index] : items) {
    if (!InRun(run, index)) continue;
    ErrorBox(u"JSON property error",
             u"Set %s's %s action property \"%s\" is within the range of set \"%s\", which is not allowed.",
             Wide(owner.name).c_str(), label, Wide(TextOf(properties[index]["Title"])).c_str(), Wide(run.name).c_str());
    return true;
  }
  return false;
}

// Compares a new set with an accepted one; true (after the one box) when they may not both be.
// Runs must be disjoint, and no button or name list may lie in the other's run, whichever set
// was declared first.
bool ReportOverlap(const PropertySetDescriptor& set, const PropertySetDescriptor& other,
                   const Json::Value& properties) {
  const std::u16string name = Wide(set.name), otherName = Wide(other.name);
  const char16_t* begins = u"Set \"%s\" begins inside set \"%s\", but does not end within the set.";
  const char16_t* message = nullptr;
  const char16_t* first = otherName.c_str();
  const char16_t* second = name.c_str();
  if (set.startItem < other.startItem && other.startItem <= set.endItem && set.endItem < other.endItem) {
    message = begins;
  } else if (other.startItem < set.startItem && set.startItem <= other.endItem && other.endItem < set.endItem) {
    message = begins;
    std::swap(first, second);
  } else if (set.startItem <= other.endItem && other.startItem <= set.endItem) {
    // One run holds the other (or both are the same run).
    message = u"Set \"%s\" and set \"%s\" share properties, which is not allowed.";
  } else if (set.addButton == other.addButton || set.addButton == other.deleteButton ||
             set.deleteButton == other.addButton || set.deleteButton == other.deleteButton) {
    message = u"Set \"%s\" button index overlaps with set \"%s\" button indices.";
  } else if (set.entryList == other.entryList) {
    message = u"Set \"%s\" name list property is the same as set \"%s\" name list property.";
  } else if (set.entryName == other.entryName) {
    message = u"Set \"%s\" name editbox property is the same as set \"%s\" name editbox property.";
  }
  if (message != nullptr) {
    ErrorBox(u"JSON property error", message, first, second);
    return true;
  }
  return ReportItemInRun(set, other, properties) || ReportItemInRun(other, set, properties);
}

// Reads one element; false (after its one box) when the set is rejected.
bool ReadSet(const Json::Value& element, const Json::Value& properties,
             const std::vector<PropertySetDescriptor>& accepted, PropertySetDescriptor& set) {
  const std::string_view name = TextOf(element["SetName"]);
  const std::u16string wideName = Wide(name);
  bool nameTaken = false;
  for (const PropertySetDescriptor& other : accepted)
    nameTaken = nameTaken || EqualsIgnoringAsciiCase(other.name.data(), other.name.size(), name.data(), name.size());
  if (name.empty() || nameTaken) {
    ErrorBox(u"Property set error", u"Property set name \"%s\" is invalid.", wideName.c_str());
    return false;
  }

  long index[6];
  for (size_t k = 0; k < 6; ++k) {
    const Json::Value& title = element[kItemRules[k].key];
    const std::u16string key = Wide(kItemRules[k].key);
    if (title.type() != Json::Type::String) {
      ErrorBox(u"Property set error", u"Missing property set item %s in property set name %s.", key.c_str(),
               wideName.c_str());
      return false;
    }
    index[k] = FindByTitle(properties, TextOf(title));
    if (index[k] < 0) {
      ErrorBox(u"Property set error", u"Property set \"%s\" requests item name \"%s\", which was not found.",
               wideName.c_str(), key.c_str());
      return false;
    }
  }

  const long start = index[4], end = index[5];
  for (size_t k = 0; k < 6; ++k) {
    const ItemRule& rule = kItemRules[k];
    const Json::Value& entry = properties[static_cast<size_t>(index[k])];
    const bool inside = start <= index[k] && index[k] <= end;
    if (inside != rule.inside) {
      ErrorBox(u"JSON property error",
               u"Set %s's %s action property \"%s\" is %swithin the set range, which is not allowed.", wideName.c_str(),
               rule.label, Wide(TextOf(entry["Title"])).c_str(), rule.inside ? u"not " : u"");
      return false;
    }
    if (!TypeAllowed(rule, TypeTextOf(entry))) {
      ErrorBox(u"JSON property error", u"Set %s's %s action property uses the wrong property type \"%s\".",
               wideName.c_str(), rule.label, Wide(TypeTextOf(entry)).c_str());
      return false;
    }
  }
  if (index[0] == index[1]) {
    ErrorBox(u"JSON property error",
             u"Set %s has expected-independent actions are combined on the same property %zu or %zu, which is not "
             u"allowed. (independent actions: add set, delete set, set name list)",
             wideName.c_str(), static_cast<size_t>(index[0]), static_cast<size_t>(index[1]));
    return false;
  }

  // The walks by JSON index meet a set's copies only after its name-list record, so a name list
  // behind the run would never find them.
  if (index[2] > end) {
    ErrorBox(u"JSON property error",
             u"Set %s's EntryList action property \"%s\" follows the set range; the name list must come before the "
             u"set's first property.",
             wideName.c_str(), Wide(TextOf(properties[static_cast<size_t>(index[2])]["Title"])).c_str());
    return false;
  }

  set.name.assign(name);
  set.addButton = static_cast<uint16_t>(index[0]);
  set.deleteButton = static_cast<uint16_t>(index[1]);
  set.entryList = static_cast<uint16_t>(index[2]);
  set.entryName = static_cast<uint16_t>(index[3]);
  set.startItem = static_cast<uint16_t>(start);
  set.endItem = static_cast<uint16_t>(end);

  for (const PropertySetDescriptor& other : accepted) {
    if (ReportOverlap(set, other, properties)) return false;
  }
  return true;
}

}  // namespace

std::vector<PropertySetDescriptor> ReadPropertySets(const Json::Value& language) {
  std::vector<PropertySetDescriptor> accepted;
  const Json::Value& sets = language["PropertySets"];
  const Json::Value& properties = language["Properties"];
  for (size_t i = 0; i < sets.length() && sets.type() == Json::Type::Array; ++i) {
    PropertySetDescriptor set;
    if (ReadSet(sets[i], properties, accepted, set)) accepted.push_back(std::move(set));
  }
  return accepted;
}

}  // namespace Kestrune::Properties
