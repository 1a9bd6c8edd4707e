// The host requests of the edit-time properties. Request 6 answers one of the host's value
// objects (host/prop_value.h).
#pragma once

#include "host/host_interface.h"
#include "host/prop_value.h"

namespace Kestrune::Host {

// The property grid's requests, sent as request(mV, number, edit data, a, b, c):
//   1  insert: a = address of an entry of the property list, b = host id to insert after, c = 1;
//      the grid inserts the entries from a up to the next all-zero entry
//   2  remove one: a = host id
//   3  remove a run: a = address of an entry of the property list; up to the next all-zero entry
//   4  refresh one: a = host id, b = a flag (0 or 1)
//   5  resize the edit data: a = edit data, b = new size; answers the new address or 0
constexpr int kRequestInsertProperties = 1;
constexpr int kRequestRemoveProperty = 2;
constexpr int kRequestRemoveProperties = 3;
constexpr int kRequestRefreshProperty = 4;
constexpr int kRequestResizeEditData = 5;

// Request 6 (edit data, property number, 0, 0): a new value object of that host property of the
// object, or 0; the caller releases it through its routine table. Property 21 is the object's
// name, a "STRW" object (PropWStrLayout).
constexpr int kRequestPropertyValue = 6;
constexpr int kPropertyObjectName = 21;

}  // namespace Kestrune::Host
