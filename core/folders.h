// Folders the framework derives from the library's path and the running program's path.
// Paths use backslashes on Windows; both separators are accepted everywhere.
#pragma once

#include <string>

namespace Kestrune {

// The library's long-form path up to and including its last separator.
std::u16string LibraryFolder();
// LibraryFolder() without a trailing folder "Unicode" and its separator (case-insensitive).
std::u16string ExtensionsFolder();
// ExtensionsFolder() without a trailing "Extensions\", or else without a trailing
// "Data\Runtime\" (the separator before "Data" stays).
std::u16string FusionRootFolder();
// The running application's path; for a built application running from its unpacked
// temporary copy (path ending ".tmp\stdrt.exe"), the quoted path after " /SF " on the
// command line, or the process's own path when the command line has no such switch.
std::u16string RunningApplicationPath();

// Helpers shared by the start-up's suffix tests.
bool EndsWithIgnoringCase(const std::u16string& text, const std::u16string& suffix);
// Removes `suffix` (compared ignoring case) from the end of `text` when it is there.
bool RemoveSuffixIgnoringCase(std::u16string& text, const std::u16string& suffix);
// Everything up to and including the last backslash or slash; empty when there is none.
std::u16string FolderOf(const std::u16string& path);

}  // namespace Kestrune
