// BuildPropertyList: one pass over "Properties" in JSON order with a folder stack. A title is
// reused when an earlier element (of any kind) has the same title, found through a title index.
#include "properties/descriptor/property_list.h"

#include "core/ascii_case.h"
#include "core/json_reader.h"
#include "host/host_numbers.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_types.h"
#include "properties/descriptor/property_context.h"
#include "services/messages.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrune::Properties {
namespace {

// Box captions: refusals during parsing use the first; warnings and item or preset faults use the
// second.
constexpr const char16_t* kParser = u"Quillet JSON property parser";
constexpr const char16_t* kProperty = u"Kestrune JSON property";

// A view of the value's string bytes rather than a copy, so it lasts only as long as the JSON tree
// does.
std::string_view TextOf(const Json::Value& value) {
  return std::string_view(value.asString(), value.stringLength());
}

std::u16string Wide(std::string_view text) {
  return Platform::Utf8ToUtf16(text.data(), text.size());
}

class ListBuilder {
 public:
  ListBuilder(PropertyData& data, const PropertyContext& context)
      : data_(data), context_(context), properties_(context.Properties()), language_(context.LanguageName()) {}

  // Visits elements in JSON order. listPosition[i] records where element i's entry landed in the
  // list, or stays -1 when the element added nothing. For example, with element 0 refused and
  // element 1 accepted, listPosition is {-1, 0}.
  void Run() {
    const size_t count = properties_.type() == Json::Type::Array ? properties_.length() : 0;
    data_.listPosition.assign(count, -1);
    for (size_t i = 0; i < count; ++i) {
      const size_t before = entries_.size();
      Element(i);
      if (entries_.size() > before) data_.listPosition[i] = static_cast<int32_t>(before);
    }
    // The all-zero entry closes the list for the host; it is appended after the loop, so no
    // element's listPosition points at it.
    entries_.push_back(Host::PropertyEntry{});
    data_.list = std::move(entries_);
    // Only the innermost unclosed folder is named, and the list is already stored when the box
    // shows.
    if (!folders_.empty())
      ErrorBox(u"JSON verification error", u"There was a Folder [%hs] that does not have a FolderEnd property.",
               folders_.back().c_str());
  }

 private:
  // Texts are stored in the property data, so the pointers handed to entries are owned by data and
  // not by this builder, which is discarded once Run returns.
  const std::u16string& Keep(std::u16string text) {
    data_.texts.push_back(std::move(text));
    return data_.texts.back();
  }
  // An entry's "Info" text; most entries have none, and those share one empty text.
  const char16_t* KeepInfo(const Json::Value& info) {
    if (info.stringLength() == 0) return u"";
    return Keep(Wide(TextOf(info))).c_str();
  }

  // Each early return leaves the element out after one box. Only a custom placeholder, a FolderEnd
  // or a fully accepted element pushes an entry. The checks run in a fixed order: object shape,
  // type text, custom, FolderEnd, title, reused title, unrecognised type, grid refusals.
  void Element(size_t i) {
    const Json::Value& element = properties_[i];
    const std::u16string& language = language_;
    if (element.type() == Json::Type::String) {
      ErrorBox(kParser,
               u"Properties contains a string \"%s\" instead of an object. Multiple categories of properties not "
               u"currently implemented. (%s)",
               Wide(TextOf(element)).c_str(), language.c_str());
      return;
    }
    const Json::Value& typeValue = element["Type"];
    const std::string_view type = TextOf(typeValue);
    // An empty type, a non-string type or one starting with '!' is refused before the classified
    // facts are consulted.
    if (typeValue.type() != Json::Type::String || type.empty() || type[0] == '!') {
      ErrorBox(kParser, u"You have specified an invalid Parameter type \"%s\". These types are reserved. (%s)",
               Wide(type).c_str(), language.c_str());
      return;
    }
    const TypeFacts facts = context_.Facts(i);  // the classification of `type`
    if (facts.typeId == TypeCustom) {
      InfoBox(kParser, u"Detected a custom property.");
      // The placeholder's code reads as the reserved "Custom" type whatever the entry's index;
      // a code built from the index would reach real type codes (1000 + id) from index 973 on.
      entries_.push_back({IdOf(i), nullptr, nullptr, kCustomPlaceholderTypeCode, 0, nullptr});
      return;
    }
    // A FolderEnd is listed even when no folder is open; the stack only pairs it with the last
    // open folder.
    if (type == "FolderEnd") {
      entries_.push_back({Host::kFolderEndId, nullptr, nullptr, Host::kFolderEndTypeCode, 0, nullptr});
      if (folders_.empty())
        ErrorBox(kParser, u"Too many FolderEnd properties! Extra one found at index %i.", static_cast<int>(i));
      else
        folders_.pop_back();
      return;
    }
    const Json::Value& titleValue = element["Title"];
    if (titleValue.type() != Json::Type::String) {
      ErrorBox(kParser, u"Invalid or no title specified for property index %zu. (%s)", i, language.c_str());
      return;
    }
    const std::string_view title = TextOf(titleValue);
    std::u16string wideTitle = Wide(title);
    // The title index counts every element, refused ones included. A title reused after an element
    // that was refused for another reason still refuses the later element.
    const long first = context_.FirstWithTitleOf(i);
    if (first >= 0 && static_cast<size_t>(first) < i) {
      ErrorBox(kParser, u"Property title \"%s\" is reused between JSON index %zu and index %zu. (%s)",
               wideTitle.c_str(), static_cast<size_t>(first), i, language.c_str());
      return;
    }
    // A typeId of TypeStartItem is treated here as an unrecognised type text and reported as a
    // spelling fault.
    if (facts.typeId == TypeStartItem) {
      ErrorBox(kParser,
               u"Property index %zu \"%s\" has an unrecognised property type \"%s\" in the JSON (under %s "
               u"language).\nCheck your spelling of the \"Type\" Parameter.",
               i, wideTitle.c_str(), Wide(type).c_str(), language.c_str());
      return;
    }
    const PropertyTypeInfo& row = facts.Row();
    if (RefusedForTheGrid(element, row, i, wideTitle)) return;
    // Static types are exempt because their stored records hold no title, which the size walk also
    // skips.
    if (title.size() > kMaxStoredTitleBytes && !facts.IsStatic())
      WarningBox(kProperty,
                 u"Property \"%s\" has a title of %zu bytes; stored data keeps titles of at most %zu bytes, so only "
                 u"its first bytes are stored.",
                 wideTitle.c_str(), title.size(), kMaxStoredTitleBytes);

    const std::u16string& keptTitle = Keep(std::move(wideTitle));
    // The id is kFirstPropertyId plus the JSON index, so an element's grid id does not shift when
    // earlier elements are refused; typeCode is kPropertyTypeCodeBase plus the type id.
    Host::PropertyEntry entry{IdOf(i),
                              keptTitle.c_str(),
                              KeepInfo(element["Info"]),
                              Host::kPropertyTypeCodeBase + facts.typeId,
                              Options(element, row),
                              nullptr};
    // Finish may attach a create parameter and add option bits to this local entry before it is
    // pushed, so the pushed copy already holds them.
    Finish(entry, element, row, i, keptTitle);
    entries_.push_back(entry);
  }

  // A property of a known type that the grid could show only dead: a "Font" (the grid has no
  // editor for the stored font), and a combo box with an item table but no "Items" (the grid
  // asks the create parameter, which only a set's name list answers at run time). Boxed and
  // left out; its record stays in stored blocks, so sizes and hashes do not change.
  bool RefusedForTheGrid(const Json::Value& element, const PropertyTypeInfo& row, size_t i,
                         const std::u16string& title) {
    if (row.gridValue == GridValue::Unexpected) {
      ErrorBox(kParser,
               u"Property index %zu \"%s\" has the property type \"%hs\", which the property grid cannot show. (%s)",
               i, title.c_str(), row.name, language_.c_str());
      // Returning true makes Element drop the entry. The JSON index is still consumed, which
      // leaves a gap in the grid ids.
      return true;
    }
    if (row.createParam == CreateParam::Items && element["Items"].isNone() && data_.SetOfNameList(i) == nullptr) {
      ErrorBox(kParser, u"Combo box property index %zu \"%s\" has no \"Items\" to choose from. (%s)", i,
               title.c_str(), language_.c_str());
      return true;
    }
    return false;
  }

  static uint32_t IdOf(size_t jsonIndex) { return Host::kFirstPropertyId + static_cast<uint32_t>(jsonIndex); }

  static uint32_t Options(const Json::Value& element, const PropertyTypeInfo& row) {
    // One pass over the element's entries, each key taken from its first entry, as a look-up
    // by key answers; an element holds a few entries and the flags are many.
    struct Flag {
      std::string_view key;
      uint32_t bit;
      bool seen;
    };
    Flag flags[] = {{"Bold", OptionBold, false},         {"Removable", OptionRemovable, false},
                    {"Renameable", OptionRenameable, false}, {"Moveable", OptionMoveable, false},
                    {"List", OptionList, false},         {"SingleSelect", OptionSingleSelect, false},
                    {"CheckboxDefaultState", OptionCheckbox, false}};
    uint32_t options = 0;
    for (size_t e = 0; e < element.length() && element.type() == Json::Type::Object; ++e) {
      const std::string_view name(element.entryName(e), element.entryNameLength(e));
      for (Flag& flag : flags) {
        // The first byte first: most names share a flag's length but not its text.
        if (flag.seen || flag.key.size() != name.size() || flag.key[0] != name[0] || flag.key != name) continue;
        flag.seen = true;
        // A checkbox is offered for any "CheckboxDefaultState"; the other flags need true.
        if (flag.bit == OptionCheckbox || element.entryValue(e).asBool()) options |= flag.bit;
        break;
      }
    }
    // Password and case bits are set only for TextLimit; TextLimitOnly types get warnings in
    // Finish instead. One text cannot equal both "Lower" and "Upper", so at most one case bit is
    // set.
    if (row.createParam == CreateParam::TextLimit) {
      if (element["Password"].asBool()) options |= OptionPassword;
      const std::string_view textCase = TextOf(element["Case"]);
      if (EqualsIgnoringAsciiCase(textCase, "Lower")) options |= OptionLowerCase;
      if (EqualsIgnoringAsciiCase(textCase, "Upper")) options |= OptionUpperCase;
    }
    return options;
  }

  void Finish(Host::PropertyEntry& entry, const Json::Value& element, const PropertyTypeInfo& row, size_t i,
              const std::u16string& title) {
    // A folder start is stacked by its UTF-8 title for the end-of-run report. Most other cases
    // attach a create parameter and set OptionCreateParam so the grid reads it.
    switch (row.createParam) {
      case CreateParam::FolderStart:
        folders_.emplace_back(TextOf(element["Title"]));
        break;
      case CreateParam::Caption: {
        const Json::Value& caption = element["DefaultState"];
        // An empty or non-string caption leaves createParam null and the option unset.
        if (caption.type() == Json::Type::String && caption.stringLength() > 0) {
          entry.createParam = Keep(Wide(TextOf(caption))).c_str();
          entry.options |= OptionCreateParam;
        }
        break;
      }
      case CreateParam::TextLimitOnly: {
        const std::string typeText = row.name;
        if (!element["Case"].isNone())
          WarningBox(kProperty,
                     u"Property \"%s\" is set to \"Case\"=\"%hs\", but that won't work with property type %hs.",
                     title.c_str(), element["Case"].asString(), typeText.c_str());
        if (!element["Password"].isNone())
          WarningBox(kProperty, u"Property \"%s\" is set to password mask, but that won't work with property type %hs.",
                     title.c_str(), typeText.c_str());
      }
        // TextLimitOnly falls through after its warnings, so it still gets a MaxLength limit.
        [[fallthrough]];
      case CreateParam::TextLimit: {
        const Json::Value& maxLength = element["MaxLength"];
        // A MaxLength that is not an integer, such as 12.5, attaches no limit at all.
        if (maxLength.type() == Json::Type::Integer) NumberParam(entry, {JsonInt32OrZero(maxLength)});
        break;
      }
      case CreateParam::Range:
        // Range always attaches a two-number parameter, Minimum first, even when either key is
        // missing.
        NumberParam(entry, {JsonInt32OrZero(element["Minimum"]), JsonInt32OrZero(element["Maximum"])});
        break;
      case CreateParam::Items:
        // The option is set even when ComboItems attaches no table, because without "Items" the
        // grid asks for the list itself.
        entry.options |= OptionCreateParam;
        ComboItems(entry, element, i, title);
        break;
      case CreateParam::PresetSizes:
        PresetSizes(entry, element, title);
        break;
      case CreateParam::Checkbox:
        entry.options |= OptionCheckbox;
        break;
      case CreateParam::None:
        break;
    }
  }

  // The numbers are moved into data.numberParams, and the entry points at that stored copy's
  // buffer, so data owns it just as it owns kept texts.
  void NumberParam(Host::PropertyEntry& entry, std::vector<int32_t> numbers) {
    data_.numberParams.push_back(std::move(numbers));
    entry.createParam = data_.numberParams.back().data();
    entry.options |= OptionCreateParam;
  }

  void ComboItems(Host::PropertyEntry& entry, const Json::Value& element, size_t i, const std::u16string& title) {
    const Json::Value& items = element["Items"];
    if (items.isNone()) return;  // the grid asks for the list when it shows it
    if (data_.SetOfNameList(i) != nullptr) {
      ErrorBox(kProperty, u"Items detected in a property set list box %s.", title.c_str());
      return;
    }
    if (items.type() != Json::Type::Array || items.length() == 0)
      ErrorBox(kProperty, u"No Items detected in combobox property %s.", title.c_str());
    // The table is framed by nulls at both ends: Items ["A","B"] gives {null, "A", "B", null}. A
    // non-array or empty Items is boxed but still gets the two-null table.
    std::vector<const char16_t*> table;
    table.push_back(nullptr);
    for (size_t k = 0; items.type() == Json::Type::Array && k < items.length(); ++k)
      table.push_back(Keep(Wide(TextOf(items[k]))).c_str());
    table.push_back(nullptr);
    data_.itemTables.push_back(std::move(table));
    entry.createParam = data_.itemTables.back().data();
  }

  void PresetSizes(Host::PropertyEntry& entry, const Json::Value& element, const std::u16string& title) {
    const Json::Value& presets = element["PresetSizes"];
    if (presets.isNone()) return;
    if (presets.type() != Json::Type::Array || presets.length() == 0) {
      ErrorBox(kProperty, u"Invalid PresetSizes array in size property %s.", title.c_str());
      return;
    }
    std::vector<int32_t> pairs;
    // A bad pair is boxed but not skipped: its two slots are still pushed, so later pairs keep
    // their positions.
    for (size_t k = 0; k < presets.length(); ++k) {
      const Json::Value& pair = presets[k];
      const bool valid = pair.type() == Json::Type::Array && pair.length() == 2 &&
                         pair[0].type() == Json::Type::Integer && pair[1].type() == Json::Type::Integer &&
                         pair[0].asInteger() >= 0 && pair[1].asInteger() >= 0;
      if (!valid)
        ErrorBox(kProperty, u"Invalid preset size index %d in size property %s.", static_cast<int>(k), title.c_str());
      pairs.push_back(JsonInt32OrZero(pair[0]));
      pairs.push_back(JsonInt32OrZero(pair[1]));
    }
    // A trailing 0,0 pair ends the list, so [[32,32],[64,48]] gives the parameter
    // {32,32,64,48,0,0}.
    pairs.push_back(0);
    pairs.push_back(0);
    NumberParam(entry, std::move(pairs));
  }

  PropertyData& data_;
  const PropertyContext& context_;  // type facts and titles of every element
  const Json::Value& properties_;
  const std::u16string& language_;  // the chosen language block's name, for the boxes
  std::vector<Host::PropertyEntry> entries_;
  std::vector<std::string> folders_;
};

}  // namespace

// Each call uses a fresh builder, so its entries and folder stack start empty, and everything it
// keeps outlives it inside data.
void BuildPropertyList(PropertyData& data, const PropertyContext& context) {
  ListBuilder(data, context).Run();
}

}  // namespace Kestrune::Properties
