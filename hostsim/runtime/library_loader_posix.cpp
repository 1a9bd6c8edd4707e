// Library loading on POSIX systems with dlopen. The library stays loaded until the process
// ends: a library may leave a thread behind when it is freed (its update check), so it is
// never unloaded under it.
#include "hostsim/runtime/library_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace HostSim {

LibraryHandle OpenLibrary(const std::string& path, std::string& error) {
  // dlopen searches the system's library folders for a bare name; a host loads by path.
  const std::string usable = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = dlopen(usable.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    error = reason ? reason : "unknown error";
  }
  return handle;
}

ExportAddress FindExport(LibraryHandle library, const char* name) {
  return reinterpret_cast<ExportAddress>(dlsym(library, name));
}

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace HostSim
