// Whole-file reads and writes by UTF-8 path, relative to the current directory (wide-character
// file names on Windows).
#pragma once

#include <string>

namespace HostSim {

enum class FileStatus { Ok, Missing, Error };

// Reads the file's bytes. Missing when it does not exist (or is a directory), Error when it
// exists but cannot be read.
FileStatus ReadWholeFile(const std::string& path, std::string& bytes);
// Replaces the file's content with the bytes (or creates it); false on failure, which leaves an
// existing file as it was.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace HostSim
