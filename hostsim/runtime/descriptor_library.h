// `--descriptor FILE`: runs the library with another descriptor. The library reads a descriptor
// file placed beside it in preference to its own, so the host copies the library into the
// folder kDescriptorLibraryFolder of the current directory, puts FILE beside the copy under the
// name the library looks for (its own name with the extension ".json"), and loads the copy.
#pragma once

#include <string>

namespace HostSim {

constexpr const char* kDescriptorLibraryFolder = "quillet-host-descriptor";

// Answers the path of the copy to load; empty with `error` when a file cannot be read or
// written.
std::string PrepareDescriptorLibrary(const std::string& library, const std::string& descriptor, std::string& error);

}  // namespace HostSim
