// File access for scripts and `write`/`dump`/`cat`, through the platform layer's whole-file read
// and replacing write (the same code the extension uses, compiled into the simulator).
#include "hostsim/runtime/host_files.h"

#include "hostsim/script/text_encoding.h"
#include "platform/whole_file.h"

namespace HostSim {

FileStatus ReadWholeFile(const std::string& path, std::string& bytes) {
  switch (Kestrune::Platform::ReadWholeFile(Utf8ToUtf16(path), bytes)) {
    case Kestrune::Platform::FileStatus::Ok:
      return FileStatus::Ok;
    case Kestrune::Platform::FileStatus::NotFound:
    case Kestrune::Platform::FileStatus::NotAFile:
      return FileStatus::Missing;
    default:
      return FileStatus::Error;
  }
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  return Kestrune::Platform::WriteWholeFile(Utf8ToUtf16(path), bytes.data(), bytes.size()) ==
         Kestrune::Platform::FileStatus::Ok;
}

}  // namespace HostSim
