// The framework's operations on an object's EDITDATA that read the descriptor's "Properties"
// and report faults to the user: the size of a new block, filling a new object's block with
// the descriptor defaults, record look-ups with their messages, and the run-time text read.
//
// Relies on: the stored-block layout and walks (stored_block.h), the property context the
// caller passes down (property_context.h: "Properties", the type facts, the language name the
// boxes quote), the message services and the platform's text conversion.
#pragma once

#include "properties/block/host_block.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestrune {
namespace Json {
class Value;
}
namespace Host {
struct mV;
}

namespace Properties {

class PropertyReader;
class PropertyContext;

// Titles are stored with a one-byte length and counted up to this many bytes.
constexpr size_t kMaxStoredTitleBytes = 254;
// Blocks must stay below this size.
constexpr uint32_t kEditDataSizeLimit = 65535;

// ---- size of a new block (edit_data_size.cpp) ----

// Size of a new object's block for the context's "Properties" (not an array: 48), mod 65536.
// Shows "GetEDITDATASizeFromJSON failed" per type without a known size and "EDITDATA too
// large!" when the size reaches 65535 (the size is still answered).
uint16_t GetEDITDATASizeFromJSON(const PropertyContext& context);
// The image count of an "Image List" default: "NumImages" as an integer, or a real number
// truncated; anything else 0. Clamped to 0..65535.
uint16_t DefaultImageCount(const Json::Value& entry);

// ---- a new object's block (create_object_data.cpp) ----

// The whole default block (the upgrade engine without old data, showing no box) with the
// descriptor hashes and the host identifier word given; a builder status other than Ok when
// the descriptor holds more than 65535 properties.
BuiltBlock BuildDefaultBlock(const PropertyContext& context, uint32_t identifier);
// Fills the host's new block with the context's defaults through the upgrade engine
// (with the extension's reader `userConverter`, may be null), keeping the host identifier
// word. When the sizes differ: "EDITDATA size mismatch" box, then mV request 5 resizes the
// block. 0 on success; -1 (after "Initialisation failure", error 12, when the resize is
// refused, or after the engine's box) on failure.
int CreateObjectData(const PropertyContext& context, Host::mV* mV, HostBlock block,
                     PropertyReader* userConverter = nullptr);

// ---- reporting look-ups (runtime_property_access.cpp) ----

// What Internal_DataAt needs to know of property `jsonIndex` of the descriptor.
PropertyFacts PropertyFactsFor(const PropertyContext& context, size_t jsonIndex);
// Shows the message of a failed look-up: "Premature function call" box (quoting the context's
// language), or the "Looking up invalid prop ID" / "Couldn't find property of JSON ID" text
// shown as the fatal error shows its text without ending the process. Found and NoValueToRead
// show nothing.
void ReportLookupFailure(const PropertyContext& context, const RecordLookup& lookup);
// Internal_DataAt with the facts taken from the context and failures reported.
RecordLookup Internal_DataAt(const PropertyContext& context, const StoredBlockView& view, size_t number,
                             bool isJsonIndex, WalkForm form);
// The same for JSON index `jsonIndex` in the editing form, found through `records`.
RecordLookup Internal_DataAt(const PropertyContext& context, const RecordIndex& records, size_t jsonIndex);
// FindJsonIndexByName that reports "<caller>() error; property name "<title>" does not exist."
// when no record carries the title.
NameSearch FindJsonIndexByName(const char16_t* callerName, const StoredBlockView& view, const char* title,
                               size_t titleLength);

// ---- run-time read (runtime_property_access.cpp) ----

// The text of the property titled `title` (UTF-8, titleLength bytes, case-sensitive) in the
// whole EDITDATA `editData`, whose size word bounds every read. Empty text when the title is
// not stored, no record is found, the list value is malformed or the value is not text (each
// reported as the fatal error shows its text), and, silently, for static and checkbox properties.
std::u16string GetPropertyStr(const PropertyContext& context, const void* editData, const char* title,
                              size_t titleLength);
// The same with an explicit readable size.
std::u16string GetPropertyStrWithin(const PropertyContext& context, const void* editData, size_t available,
                                    const char* title, size_t titleLength);

}  // namespace Properties
}  // namespace Kestrune
