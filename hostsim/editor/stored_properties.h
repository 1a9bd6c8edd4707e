// The object's stored edit-time block, made the way an editor makes it (the library's
// CreateObject fills a block of the size the library asked for), and the `property`
// statement's rewrite of one stored value with the pure block writer of properties/.
#pragma once

#include "hostsim/runtime/extension_api.h"
#include "hostsim/runtime/host_process.h"
#include "hostsim/script/script_value.h"

#include <string>

namespace HostSim {

// Allocates a block of `editDataSize` bytes (its size word set) as the process's current block
// and lets the library fill it with CreateObject. False with `error` when the size is smaller
// than the 20-byte host header or CreateObject fails.
bool CreateStoredBlock(const ExtensionApi& api, HostProcess& process, uint16_t editDataSize, std::string& error);

// Replaces the stored value of the property titled `title` (UTF-8, exact) in the process's
// current block with `value`: text for text, file, folder and URL properties and for list
// items; an integer for number, colour, slider, spin and direction properties; a number for
// float properties; 0 or 1 for a checkbox. False with `error` for an unreadable block, an
// unknown title, a value of the wrong type, or a type the simulator cannot write (sizes, image
// lists, fonts, property sets).
bool SetStoredProperty(HostProcess& process, const std::string& title, const Value& value, std::string& error);

}  // namespace HostSim
