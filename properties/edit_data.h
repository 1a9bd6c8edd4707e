// The framework's operations on an object's EDITDATA that read the descriptor's "Properties"
// and report faults to the user: the size of a new block, filling a new object's block with
// the descriptor defaults, record look-ups with their messages, and the run-time text read.
//
// Relies on: the stored-block layout and walks (stored_block.h), the type table
// (property_types.h), the framework state's current language block (CurrentLanguage), the
// message services and the platform's text conversion. Each SDK-facing function has a form
// that takes the "Properties" array explicitly; the SDK-facing one reads the current language
// block and calls it.
#pragma once

#include "properties/stored_block.h"
#include "properties/stored_block_builder.h"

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

// Titles are stored with a one-byte length and counted up to this many bytes.
constexpr size_t kMaxStoredTitleBytes = 254;
// Blocks must stay below this size.
constexpr uint32_t kEditDataSizeLimit = 65535;

// ---- size of a new block (edit_data_size.cpp) ----

// Size of a new object's block for the current language block's "Properties", mod 65536.
// Shows "GetEDITDATASizeFromJSON failed" per type without a known size and "EDITDATA too
// large!" when the size reaches 65535 (the size is still answered).
uint16_t GetEDITDATASizeFromJSON();
// The same for an explicit "Properties" value (not an array: 48).
uint16_t GetEDITDATASizeFromProperties(const Json::Value& properties);
// The image count of an "Image List" default: "NumImages" as an integer, or a real number
// truncated; anything else 0. Clamped to 0..65535.
uint16_t DefaultImageCount(const Json::Value& entry);

// ---- a new object's block (create_object_data.cpp) ----

// The whole default block (the upgrade engine without old data, showing no box) with the
// descriptor hashes and the host identifier word given; a builder status other than Ok when
// the descriptor holds more than 65535 properties.
BuiltBlock BuildDefaultBlock(const Json::Value& properties, uint32_t identifier);
// Fills the host's new block `editData` with the current descriptor's defaults through the
// upgrade engine (with the extension's reader `userConverter`, may be null), keeping the host
// identifier word. When the sizes differ: "EDITDATA size mismatch" box, then mV request 5
// resizes the block. 0 on success; -1 (after "Initialisation failure", error 12, when the
// resize is refused, or after the engine's box) on failure.
int CreateObjectData(Host::mV* mV, void* editData, PropertyReader* userConverter = nullptr);
// The same for an explicit "Properties" value.
int CreateObjectDataFromProperties(const Json::Value& properties, Host::mV* mV, void* editData,
                                   PropertyReader* userConverter = nullptr);

// ---- reporting look-ups (runtime_property_access.cpp) ----

// What Internal_DataAt needs to know of property `jsonIndex` of the descriptor.
PropertyFacts PropertyFactsFor(const Json::Value& properties, size_t jsonIndex);
// Shows the message of a failed look-up: "Premature function call" box, or the
// "Looking up invalid prop ID" / "Couldn't find property of JSON ID" text shown as the fatal
// error shows its text without ending the process. Found and NoValueToRead show nothing.
void ReportLookupFailure(const RecordLookup& lookup);
// Internal_DataAt with the facts read from `properties` and failures reported.
RecordLookup Internal_DataAt(const Json::Value& properties, const StoredBlockView& view, size_t number,
                             bool isJsonIndex, WalkForm form);
// FindJsonIndexByName that reports "<caller>() error; property name "<title>" does not exist."
// when no record carries the title.
NameSearch FindJsonIndexByName(const char16_t* callerName, const StoredBlockView& view, const char* title,
                               size_t titleLength);

// ---- run-time read (runtime_property_access.cpp) ----

// The text of the property titled `title` (UTF-8, titleLength bytes, case-sensitive) in the
// whole EDITDATA `editData`, whose size word bounds every read. Empty text when the title is
// not stored, no record is found, the list value is malformed or the value is not text (each
// reported as the fatal error shows its text), and, silently, for static and checkbox properties.
std::u16string GetPropertyStr(const void* editData, const char* title, size_t titleLength);
// The same with an explicit "Properties" value and readable size.
std::u16string GetPropertyStrFromProperties(const Json::Value& properties, const void* editData, size_t available,
                                            const char* title, size_t titleLength);

}  // namespace Properties
}  // namespace Kestrune
