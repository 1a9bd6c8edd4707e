// File access for scripts and `write`/`dump`/`cat`.
#include "hostsim/host_files.h"

#include "hostsim/text_encoding.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace HostSim {
namespace {

#if defined(_WIN32)
// Converts the UTF-8 path to UTF-16 and widens each code unit to wchar_t, the path form that the
// wide Windows file calls take.
std::wstring Wide(const std::string& path) {
  const std::u16string u16 = Utf8ToUtf16(path);
  return std::wstring(u16.begin(), u16.end());
}
FILE* Open(const std::string& path, const char* mode) {
  // The mode is plain ASCII, such as "rb", so widening each char on its own gives the wide mode
  // that _wfopen expects.
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(Wide(path).c_str(), wideMode.c_str());
}
bool IsDirectory(const std::string& path) {
  struct _stat64 st;
  return _wstat64(Wide(path).c_str(), &st) == 0 && (st.st_mode & _S_IFDIR) != 0;
}
#else
FILE* Open(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}
bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
#endif

}  // namespace

FileStatus ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  // A directory is reported as Missing instead of being opened, so callers treat it like an absent
  // file.
  if (IsDirectory(path)) return FileStatus::Missing;
  FILE* file = Open(path, "rb");
  // errno separates a path that does not exist (Missing) from every other open failure (Error).
  if (!file) return errno == ENOENT ? FileStatus::Missing : FileStatus::Error;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  // The loop ends when fread returns 0, which happens at end of file and on a read error; ferror
  // tells the two apart, and any bytes already read stay in `bytes`.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? FileStatus::Error : FileStatus::Ok;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  FILE* file = Open(path, "wb");
  if (!file) return false;
  // An empty string skips fwrite, so the file is only created or truncated; otherwise a short
  // write counts as failure.
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose flushes the buffered data, so a failed close also means the file was not fully written.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

}  // namespace HostSim
