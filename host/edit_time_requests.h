// The host requests the property upgrade relies on, and the property-value object the host
// answers request 6 with.
#pragma once

#include "host/host_interface.h"

namespace Kestrune::Host {

struct HostPropertyValue;

// The property-value object's routines, called as routine(object).
struct HostPropertyValueRoutines {
  void(KESTRUNE_HOSTCALL* first)(HostPropertyValue* self);    // not used by the framework
  void(KESTRUNE_HOSTCALL* release)(HostPropertyValue* self);  // the object is gone afterwards
};

// A host property value: its routine table, then its text (UTF-16, zero-terminated).
struct HostPropertyValue {
  const HostPropertyValueRoutines* routines;
  const char16_t* text;
};

// Request 6 (edit data, property number, 0, 0): a HostPropertyValue of that host property of the
// object, or 0. Property 21 is the object's name.
constexpr int kRequestPropertyValue = 6;
constexpr int kPropertyObjectName = 21;
// Request 20 (null, 0, 0, 0): the editor's current edit-time application, an opaque value that
// differs between open projects (0 when none is open or outside the editor).
constexpr int kRequestEditApplication = 20;

}  // namespace Kestrune::Host
