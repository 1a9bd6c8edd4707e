/*
 * Copies the library and the chosen descriptor into a fixed folder under the current directory.
 * The descriptor is named after the library's stem, and the function returns the copy's path for
 * loading.
 */
#include "hostsim/runtime/descriptor_library.h"

#include "hostsim/runtime/host_files.h"

#include <filesystem>
#include <system_error>

namespace HostSim {

std::string PrepareDescriptorLibrary(const std::string& library, const std::string& descriptor, std::string& error) {
  std::string libraryBytes, descriptorBytes;
  if (ReadWholeFile(library, libraryBytes) != FileStatus::Ok) {
    error = "cannot read the library " + library;
    return "";
  }
  if (ReadWholeFile(descriptor, descriptorBytes) != FileStatus::Ok) {
    error = "cannot read the descriptor " + descriptor;
    return "";
  }
  // Both slash kinds count as separators: for C:\ext\Foo.dll the name is Foo.dll and the stem Foo,
  // so the descriptor is written as Foo.json beside the copy.
  const size_t slash = library.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? library : library.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::error_code ignored;
  // The error is ignored here; a folder that could not be made shows up as the write failure
  // below.
  std::filesystem::create_directory(std::filesystem::u8path(kDescriptorLibraryFolder), ignored);
  const std::string folder = std::string(kDescriptorLibraryFolder) + "/";
  // A language-specific descriptor beside the copy would win over the bare one.
  std::filesystem::remove(std::filesystem::u8path(folder + stem + ".EN.json"), ignored);
  if (!WriteWholeFile(folder + name, libraryBytes) || !WriteWholeFile(folder + stem + ".json", descriptorBytes)) {
    error = "cannot write the library's copy into " + folder;
    return "";
  }
  return folder + name;
}

}  // namespace HostSim
