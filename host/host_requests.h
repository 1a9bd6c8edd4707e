// The host's requests: the numbered questions and orders the library sends through the request
// routine of `mV`, request(mV, number, edit data, a, b, c), each with one typed function here.
// The library sends requests only through these functions; the host simulator answers the
// numbers below and fails on any other.
//
// Relies on: the request routine of `mV` (host/host_interface.h). Every function answers its
// neutral result (nothing, null or false) when there is no host or the host offers no request
// routine, as a tool that loads the library offers none. Nothing here throws.
//
// Adding a request: its number and its typed function here, then its answer in the simulator
// (hostsim/editor/editor_play.cpp for the editor's requests, hostsim/runtime/host_process.cpp for the rest).
#pragma once

#include "host/host_interface.h"
#include "host/prop_value.h"
#include "host/property_entry.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune::Host {

// ---------------------------------------------------------------------------------------------
// The numbers, with the arguments each is sent with (a, b, c after the edit data).
// ---------------------------------------------------------------------------------------------
// The property grid's requests. The grid inserts or removes the entries from the given entry of
// the property list up to the next all-zero entry.
constexpr int kRequestInsertProperties = 1;  // a = first entry, b = host id to insert after, c = 1
constexpr int kRequestRemoveProperty = 2;    // a = host id
constexpr int kRequestRemoveProperties = 3;  // a = first entry
constexpr int kRequestRefreshProperty = 4;   // a = host id, b = a flag (0 or 1)
// a = the edit data, b = its new size in bytes; answers the resized block or 0.
constexpr int kRequestResizeEditData = 5;
// a = host property number; answers a new value object of that property of the object, or 0.
// The caller releases it through its routine table.
constexpr int kRequestPropertyValue = 6;
// The host property number of the object's name, a "STRW" object (PropWStrLayout).
constexpr int kPropertyObjectName = 21;
// Sent when an object's edit data is loaded or created in the editor; the answer is not used.
constexpr int kRequestEditDataLoaded = 18;
// No edit data; non-zero when the run header's object-info entries are 146 bytes, else 142.
constexpr int kRequestLargeObjectInfo = 112;
// No edit data; non-zero when the editor is the Unicode one ("mmf2u.exe"), else "mmf2.exe".
constexpr int kRequestUnicodeEditor = 113;

namespace detail {
inline HostWord Send(mV* host, int number, void* editData, HostWord a, HostWord b, HostWord c) {
  if (host == nullptr || host->request == nullptr) return 0;
  return host->request(host, number, editData, a, b, c);
}
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// The typed requests.
// ---------------------------------------------------------------------------------------------

// Shows the list entries from `first` up to the next all-zero entry in the grid of `editData`'s
// object, after the property with host id `afterId`.
inline void InsertProperties(mV* host, void* editData, const PropertyEntry* first, HostWord afterId) {
  detail::Send(host, kRequestInsertProperties, editData, reinterpret_cast<HostWord>(first), afterId, 1);
}

// Takes the property with host id `id` out of the grid.
inline void RemoveProperty(mV* host, void* editData, uint32_t id) {
  detail::Send(host, kRequestRemoveProperty, editData, static_cast<HostWord>(id), 0, 0);
}

// Takes the list entries from `first` up to the next all-zero entry out of the grid.
inline void RemoveProperties(mV* host, void* editData, const PropertyEntry* first) {
  detail::Send(host, kRequestRemoveProperties, editData, reinterpret_cast<HostWord>(first), 0, 0);
}

// Makes the grid read the property with host id `id` again; `flag` (0 or 1) is passed as it is.
inline void RefreshProperty(mV* host, void* editData, uint32_t id, HostWord flag) {
  detail::Send(host, kRequestRefreshProperty, editData, static_cast<HostWord>(id), flag, 0);
}

// Asks the host to resize `editData` to `newSize` bytes: the resized block (which may have moved;
// the host keeps its first bytes as they were), or null when the host refused.
inline void* ResizeEditData(mV* host, void* editData, size_t newSize) {
  return reinterpret_cast<void*>(detail::Send(host, kRequestResizeEditData, editData,
                                              reinterpret_cast<HostWord>(editData), static_cast<HostWord>(newSize),
                                              0));
}

// A new value object of host property `property` (kPropertyObjectName, ...) of `editData`'s
// object, which the caller releases; null when the host has none.
inline PropValue* HostPropertyValue(mV* host, void* editData, int property) {
  return reinterpret_cast<PropValue*>(detail::Send(host, kRequestPropertyValue, editData, property, 0, 0));
}

// Tells the editor that `editData` is an object's loaded or new edit data.
inline void AnnounceEditDataLoaded(mV* host, void* editData) {
  detail::Send(host, kRequestEditDataLoaded, editData, 0, 0, 0);
}

// True when the host's object-info entries are the 146-byte ones.
inline bool UsesLargeObjectInfo(mV* host) {
  return detail::Send(host, kRequestLargeObjectInfo, nullptr, 0, 0, 0) != 0;
}

// True when the editor is the Unicode one.
inline bool IsUnicodeEditor(mV* host) {
  return detail::Send(host, kRequestUnicodeEditor, nullptr, 0, 0, 0) != 0;
}

}  // namespace Kestrune::Host
