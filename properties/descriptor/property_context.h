// The property context: what every edit-time and run-time operation below the entry points
// knows of the descriptor's properties, built once by the start-up and passed down. It holds
// the chosen language block's "Properties", the property data of the state (list, hashes, sets),
// each JSON index's type facts (classified once, so nothing below re-reads type texts), an index
// of the titles, and the language name the boxes quote.
//
// Owns: the per-index type facts and the title index. Relies on: the descriptor tree and the property data it points
// to, which the framework state keeps for the life of the process.
#pragma once

#include "core/json_reader.h"
#include "core/property_data.h"
#include "properties/descriptor/property_types.h"
#include "properties/descriptor/title_index.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrune::Properties {

class PropertyContext {
 public:
  // A context over `properties` (any JSON value; only an array holds properties). `data` may be
  // null: no grid list and no sets, and blocks get the hashes computed from `properties`.
  PropertyContext(const Json::Value& properties, PropertyData* data, std::u16string languageName);

  // "Properties" as the descriptor holds it (the none value when missing).
  const Json::Value& Properties() const { return *properties_; }
  // Whether "Properties" is an array; the number of its elements (0 when it is not one).
  bool Valid() const;
  size_t Count() const { return facts_.size(); }
  // Element `jsonIndex` of "Properties" (the none value beyond it).
  const Json::Value& Entry(size_t jsonIndex) const;
  // The type facts of property `jsonIndex`; those of a text naming no type beyond the array.
  TypeFacts Facts(size_t jsonIndex) const { return jsonIndex < facts_.size() ? facts_[jsonIndex] : TypeFacts(); }
  // The "Type" text of property `jsonIndex` (empty when it has none).
  std::string_view TypeText(size_t jsonIndex) const;
  // The "Title" of property `jsonIndex` in UTF-16 (empty when it has none).
  std::u16string Title(size_t jsonIndex) const;
  // The JSON index of the first property titled `title` (ASCII case ignored; an element without
  // a string "Title" counts as titled ""); -1 when none is.
  long FindByTitle(std::string_view title) const { return titles_.First(title); }
  // FindByTitle of the title of property `jsonIndex` (itself when no earlier one shares it);
  // -1 beyond the array.
  long FirstWithTitleOf(size_t jsonIndex) const { return titles_.FirstSameAs(jsonIndex); }

  // The property data; null when the context has none.
  const PropertyData* Data() const { return data_; }
  // The same, for the grid requests that end the list after a run while they last
  // (TemporaryListEnd); the list is whole again when they return.
  PropertyData* ListData() const { return data_; }
  // The set whose name list is property `jsonIndex`; null when none is (or no data).
  const PropertySetDescriptor* SetOfNameList(size_t jsonIndex) const;
  // The accepted property sets, in descriptor order (none without data).
  const std::vector<PropertySetDescriptor>& Sets() const;
  // The block hashes: the state's when there is data, else computed from "Properties".
  PropertyHashes Hashes() const;
  // The block hashes computed from "Properties" (with the facts classified once).
  PropertyHashes ComputeHashes() const { return computedHashes_; }

  // The JSON index host id `id` names: none for ids below 0x80000, ids at or beyond 0x80000 +
  // Count(), and ids of entries the list left out (or every id without data).
  std::optional<size_t> GridJsonIndex(uint32_t id) const;

  const std::u16string& LanguageName() const { return languageName_; }

 private:
  const Json::Value* properties_;
  PropertyData* data_;
  std::u16string languageName_;
  std::vector<TypeFacts> facts_;
  TitleIndex titles_;
  PropertyHashes computedHashes_;  // from "Properties", hashed in the walk that classifies
};

}  // namespace Kestrune::Properties
