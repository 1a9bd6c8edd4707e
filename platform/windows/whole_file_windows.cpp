// Whole-file reads and replacing writes on Windows, with the UTF-16 path as given: reads through
// the C run-time's wide-character open (shared for reading, closed to writers), writes through
// the wide-character file API.
//
// The write relies on ReplaceFileW exchanging an existing target for the temporary file in one
// step (keeping the target's attributes and security), on MoveFileExW with MOVEFILE_WRITE_THROUGH
// when there is no target yet (or when ReplaceFileW refuses, as some file systems do), and on the
// temporary file having been written with FILE_FLAG_WRITE_THROUGH and flushed before either.
#include "platform/whole_file.h"

#include <windows.h>

#include <share.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

namespace Kestrune::Platform {
namespace {

constexpr DWORD kChunk = 1u << 30;  // the most one WriteFile call is asked for
std::atomic<unsigned> temporaryCounter{0};

FileStatus OpenFailure(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
    return FileStatus::NotFound;
  return FileStatus::OpenFailed;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    const DWORD ask = size > kChunk ? kChunk : static_cast<DWORD>(size);
    DWORD put = 0;
    if (!WriteFile(file, data, ask, &put, nullptr) || put == 0) return false;
    data += put;
    size -= put;
  }
  return true;
}

// Creates a new temporary file beside `target`; INVALID_HANDLE_VALUE (last error set) when none
// can be created.
HANDLE CreateTemporary(const std::wstring& target, std::wstring& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary =
        target + L".saving-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(temporaryCounter++);
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

bool TakeTargetsPlace(const std::wstring& temporary, const std::wstring& target) {
  if (Exists(target) &&
      ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
    return true;
  return MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

FileStatus WriteReplacing(const std::wstring& target, const char* data, size_t size) {
  if (target.empty()) return FileStatus::NotFound;
  if (IsFolder(target)) return FileStatus::NotAFile;

  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  if (detail::WriteFaultAt(WriteStep::Create))
    SetLastError(ERROR_ACCESS_DENIED);
  else
    file = CreateTemporary(target, temporary);
  if (file == INVALID_HANDLE_VALUE) return OpenFailure(GetLastError());
  auto fail = [&](FileStatus status) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    DeleteFileW(temporary.c_str());
    return status;
  };

  const size_t writable = detail::WritableBytes(size);
  if (!WriteAll(file, data, writable) || writable < size || detail::WriteFaultAt(WriteStep::Write))
    return fail(FileStatus::WriteFailed);
  if (detail::WriteFaultAt(WriteStep::Flush) || !FlushFileBuffers(file)) return fail(FileStatus::WriteFailed);
  const bool closed = CloseHandle(file) != 0;
  file = INVALID_HANDLE_VALUE;
  if (!closed) return fail(FileStatus::WriteFailed);
  if (detail::WriteFaultAt(WriteStep::Replace) || !TakeTargetsPlace(temporary, target))
    return fail(FileStatus::ReplaceFailed);
  return FileStatus::Ok;
}

}  // namespace

FileStatus ReadWholeFile(const std::u16string& path, std::string& bytes, int* errorNumber) {
  bytes.clear();
  int error = 0;
  FileStatus status = FileStatus::Ok;
  try {
    const std::wstring name(path.begin(), path.end());
    // The C run-time's open, so that a failure carries its error number (EACCES for a file that
    // another program holds open for writing).
    errno = 0;
    std::FILE* file = IsFolder(name) ? nullptr : _wfsopen(name.c_str(), L"rb", _SH_DENYWR);
    if (!file) {
      error = IsFolder(name) ? EACCES : errno;
      status = IsFolder(name) ? FileStatus::NotAFile : error == ENOENT ? FileStatus::NotFound : FileStatus::OpenFailed;
    } else {
      long long size = -1;
      if (_fseeki64(file, 0, SEEK_END) == 0) size = _ftelli64(file);
      if (size < 0 || _fseeki64(file, 0, SEEK_SET) != 0) {
        error = errno;
        status = FileStatus::SizeUnknown;
      } else {
        try {
          if (static_cast<unsigned long long>(size) >= bytes.max_size()) throw std::length_error("file size");
          bytes.resize(static_cast<size_t>(size));
          errno = 0;
          if (!bytes.empty() && std::fread(&bytes[0], 1, bytes.size(), file) != bytes.size()) {
            error = errno;
            status = FileStatus::ReadFailed;
          }
        } catch (const std::exception&) {  // bad_alloc, or length_error for a size past max_size()
          error = ENOMEM;
          status = FileStatus::OutOfMemory;
        }
      }
      std::fclose(file);
    }
  } catch (const std::exception&) {  // the path's copy
    error = ENOMEM;
    status = FileStatus::OutOfMemory;
  }
  if (status != FileStatus::Ok) std::string().swap(bytes);
  if (errorNumber) *errorNumber = status == FileStatus::Ok ? 0 : error;
  return status;
}

FileStatus WriteWholeFile(const std::u16string& path, const void* data, size_t size) {
  try {
    return WriteReplacing(std::wstring(path.begin(), path.end()), static_cast<const char*>(data), size);
  } catch (const std::exception&) {  // the path's copy or the temporary name
    return FileStatus::OutOfMemory;
  }
}

}  // namespace Kestrune::Platform
