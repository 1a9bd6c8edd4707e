// Loading the extension library and finding its exports, one implementation per system:
// dlopen/dlsym (library_loader_posix.cpp), LoadLibraryW/GetProcAddress
// (library_loader_windows.cpp).
#pragma once

#include <string>

namespace HostSim {

using LibraryHandle = void*;
// An export's address; converted to the export's own function type by the caller.
using ExportAddress = void (*)();

// Loads the library at `path` (UTF-8). Answers null and sets `error` to the system's reason on
// failure. A path without a directory part is taken relative to the current directory.
LibraryHandle OpenLibrary(const std::string& path, std::string& error);
// The address of the export `name`, or null when the library has none.
ExportAddress FindExport(LibraryHandle library, const char* name);
// The folder of the running program with a trailing separator; empty when it cannot be found.
std::string ProgramFolder();

}  // namespace HostSim
