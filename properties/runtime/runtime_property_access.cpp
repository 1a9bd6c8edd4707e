// Descriptor-aware record look-ups with their messages, and the run-time read of a property's
// text by title. Run-time reads address the smart-property header at offset 20 directly: every
// block that reaches a running game was written by the framework in the version-2 form. The
// block's size word bounds every read.
#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_context.h"
#include "properties/descriptor/property_types.h"
#include "services/messages.h"

namespace Kestrune::Properties {
namespace {

// Converts a stored UTF-8 span to UTF-16. A zero length returns empty text without calling the
// platform converter, so a record with no value bytes reads as "".
std::u16string TextOf(const uint8_t* bytes, size_t length) {
  if (length == 0) return std::u16string();
  return Platform::Utf8ToUtf16(reinterpret_cast<const char*>(bytes), length);
}

// The name of the entry selected in a property set: the value of the set's name record.
std::u16string SelectedSetEntryName(const PropertyContext& context, const StoredBlockView& view,
                                    const PropSetView& set) {
  // The set's nameJsonIndex names the property holding the selected entry's name. This context
  // overload has already reported a failed look-up by the time the empty text is returned.
  const RecordLookup name = Internal_DataAt(context, view, set.nameJsonIndex, true, WalkForm::Editing);
  if (name.status != LookupStatus::Found) return std::u16string();
  return TextOf(name.search.record.value, name.search.record.valueSize);
}

// A list value starts with a marker byte. kListMarkerItem means the rest is the chosen item's
// text, so "Lred" reads as "red". Otherwise ReadPropSet decides whether it is a property-set
// value, whose text is the selected entry's name.
std::u16string ListText(const PropertyContext& context, const StoredBlockView& view, const RecordView& record) {
  PropSetView set;
  if (record.valueSize > 0 && record.value[0] == kListMarkerItem) return TextOf(record.value + 1, record.valueSize - 1);
  if (ReadPropSet(record, set)) return SelectedSetEntryName(context, view, set);
  // Another marker, a set value cut short, or no value at all.
  const char16_t shown = record.valueSize > 0 ? static_cast<char16_t>(record.value[0]) : u'?';
  ReportFatalText(u"Unexpected data in list property, expecting L or S prefix, but got '%c'.\n", shown);
  return std::u16string();
}

}  // namespace

// Gathers the two facts the context-free look-up needs: whether the descriptor properties are
// valid, and whether the property at jsonIndex is a static or checkbox type whose record holds no
// value to read.
PropertyFacts PropertyFactsFor(const PropertyContext& context, size_t jsonIndex) {
  PropertyFacts facts;
  facts.propertiesValid = context.Valid();
  facts.noValueToRead = context.Facts(jsonIndex).IsStaticOrCheckbox();
  return facts;
}

// Turns a look-up status into its message. Found and NoValueToRead report nothing, so reading a
// static or checkbox property is silent. The PropertiesNotValid text depends on the walk form:
// only the Editing form names the context's language.
void ReportLookupFailure(const PropertyContext& context, const RecordLookup& lookup) {
  switch (lookup.status) {
    case LookupStatus::Found:
    case LookupStatus::NoValueToRead:
      return;
    case LookupStatus::PropertiesNotValid:
      if (lookup.form == WalkForm::Editing)
        ErrorBox(u"Premature function call",
                 u"Internal_DataAt() called for prop ID %u without Kestrune_Props for language %s being valid.",
                 static_cast<unsigned>(lookup.number), context.LanguageName().c_str());
      else
        ErrorBox(u"Premature function call",
                 u"Internal_DataAt() const called for prop ID %u without JSON properties being valid.",
                 static_cast<unsigned>(lookup.number));
      return;
    case LookupStatus::InvalidNumber:
      ReportFatalText(u"Looking up invalid prop ID %i (is JSON index = %s).\n", static_cast<int>(lookup.number),
                      lookup.isJsonIndex ? u"yes" : u"no");
      return;
    // search.position is the stored record the walk reached, out of propCount, when no record
    // carried the wanted JSON index.
    case LookupStatus::NotFound:
      ReportFatalText(u"Couldn't find property of JSON ID %zu, hit property %zu of %hu stored.\n", lookup.number,
                      lookup.search.position, static_cast<unsigned>(lookup.propCount));
      return;
  }
}

// Runs the pure look-up over the block view with facts taken from the context, then reports any
// failure. The lookup is returned whatever its status, so callers must still test status before
// using the record.
RecordLookup Internal_DataAt(const PropertyContext& context, const StoredBlockView& view, size_t number,
                             bool isJsonIndex, WalkForm form) {
  const RecordLookup lookup = Internal_DataAt(view, number, isJsonIndex, form, PropertyFactsFor(context, number));
  ReportLookupFailure(context, lookup);
  return lookup;
}

// The same look-up and report, over an already built RecordIndex instead of a walk of the block.
RecordLookup Internal_DataAt(const PropertyContext& context, const RecordIndex& records, size_t jsonIndex) {
  const RecordLookup lookup = Internal_DataAt(records, jsonIndex, PropertyFactsFor(context, jsonIndex));
  ReportLookupFailure(context, lookup);
  return lookup;
}

// Wraps the pure name search with a fatal message naming callerName. A null title is shown as
// empty text rather than converted.
NameSearch FindJsonIndexByName(const char16_t* callerName, const StoredBlockView& view, const char* title,
                               size_t titleLength) {
  const NameSearch search = FindJsonIndexByName(view, title, titleLength);
  if (!search.found) {
    const std::u16string shownTitle = title != nullptr ? Platform::Utf8ToUtf16(title, titleLength) : std::u16string();
    ReportFatalText(u"%s() error; property name \"%s\" does not exist.\n", callerName, shownTitle.c_str());
  }
  return search;
}

// Reads within `available` bytes of editData in three steps. The title gives the JSON index, the
// JSON index gives the record, and the record's stored type id decides how its value becomes text.
std::u16string GetPropertyStrWithin(const PropertyContext& context, const void* editData, size_t available,
                                    const char* title, size_t titleLength) {
  const StoredBlockView view(editData, available);
  const NameSearch byName = FindJsonIndexByName(u"GetPropertyStr", view, title, titleLength);
  if (!byName.found) return std::u16string();

  const RecordLookup lookup = Internal_DataAt(context, view, byName.jsonIndex, true, WalkForm::ReadOnly);
  if (lookup.status != LookupStatus::Found) return std::u16string();
  const RecordView& record = lookup.search.record;

  // By the record's own type: the value is read as it was stored.
  if (record.typeId < PropertyTypeCount && kPropertyTypes[record.typeId].textAtRunTime)
    return TextOf(record.value, record.valueSize);
  if (IsListTypeId(record.typeId)) return ListText(context, view, record);

  // Any other stored type, such as a number or size, is reported by its stored name and JSON
  // index, and yields empty text.
  const std::u16string name = TextOf(record.name, record.nameLength);
  ReportFatalText(u"GetPropertyStr() error; prop index %hu (name %s) is not a string property.\n",
                  static_cast<unsigned>(record.jsonIndex), name.c_str());
  return std::u16string();
}

std::u16string GetPropertyStr(const PropertyContext& context, const void* editData, const char* title,
                              size_t titleLength) {
  // The host's size word is the only bound the run-time read has.
  const size_t available = editData != nullptr ? ReadU32(static_cast<const uint8_t*>(editData) + Layout::kSizeWord) : 0;
  return GetPropertyStrWithin(context, editData, available, title, titleLength);
}

}  // namespace Kestrune::Properties
