// Whole-file reads and replacing writes on Linux: POSIX descriptors, the UTF-8 form of the path.
//
// The write relies on rename() replacing the target in one step within a folder, and on fsync()
// of the file before it and of the folder after it: without the first, a crash can leave the new
// name pointing at a file whose blocks never reached the disk; without the second, the rename
// itself can be lost.
#include "platform/platform.h"
#include "platform/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace Kestrune::Platform {
namespace {

std::atomic<unsigned> temporaryCounter{0};

FileStatus OpenFailure(int error) {
  if (error == ENOENT || error == ENOTDIR) return FileStatus::NotFound;
  if (error == EISDIR) return FileStatus::NotAFile;
  return FileStatus::OpenFailed;
}

// Reads until the end of the file into `bytes`, whose size is the room to fill first (taken from
// the file's size); grows it when the file turns out longer, and cuts it to what was read.
bool ReadToEnd(int fd, std::string& bytes) {
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + 65536);
    const ssize_t got = read(fd, &bytes[filled], bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  bytes.resize(filled);
  return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a new temporary file beside `target`; -1 (errno set) when none can be created.
int CreateTemporary(const std::string& target, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target + ".saving-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter++);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Makes the folder's entries durable. A folder that cannot be synced (some file systems refuse)
// changes nothing for the caller: the new content has already taken the target's place.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The file a path names: a symbolic link is followed, so that a save through a link replaces
// the file it points to instead of the link itself. A path that does not exist yet stays as it is.
std::string FileBehind(const std::string& path) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string file(resolved);
  std::free(resolved);
  return file;
}

FileStatus WriteReplacing(const std::string& path, const char* data, size_t size) {
  if (path.empty()) return FileStatus::NotFound;
  const std::string target = FileBehind(path);
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return FileStatus::NotAFile;

  std::string temporary;
  const int fd = detail::WriteFaultAt(WriteStep::Create) ? (errno = EACCES, -1) : CreateTemporary(target, temporary);
  if (fd < 0) return OpenFailure(errno);
  auto fail = [&](FileStatus status) {
    if (fd >= 0) close(fd);
    unlink(temporary.c_str());
    return status;
  };
  // The new file keeps the permissions of the one it replaces (best effort: an owner change is
  // beyond an ordinary process).
  if (exists) fchmod(fd, old.st_mode & 07777);

  const size_t writable = detail::WritableBytes(size);
  if (!WriteAll(fd, data, writable) || writable < size || detail::WriteFaultAt(WriteStep::Write))
    return fail(FileStatus::WriteFailed);
  if (detail::WriteFaultAt(WriteStep::Flush) || fsync(fd) != 0) return fail(FileStatus::WriteFailed);
  const int closed = close(fd);
  if (closed != 0) {
    unlink(temporary.c_str());
    return FileStatus::WriteFailed;
  }
  if (detail::WriteFaultAt(WriteStep::Replace) || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return FileStatus::ReplaceFailed;
  }
  SyncFolder(FolderOf(target));
  return FileStatus::Ok;
}

}  // namespace

FileStatus ReadWholeFile(const std::u16string& path, std::string& bytes, int* errorNumber) {
  bytes.clear();
  int error = 0;
  FileStatus status = FileStatus::Ok;
  try {
    const std::string name = Utf16ToUtf8(path.data(), path.size());
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      status = OpenFailure(error);
    } else {
      struct stat st {};
      if (fstat(fd, &st) != 0) {
        error = errno;
        status = FileStatus::SizeUnknown;
      } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
        status = FileStatus::NotAFile;
      } else {
        try {
          // A regular file's size sizes the buffer; other files (pipes) grow it as they are read.
          if (S_ISREG(st.st_mode) && st.st_size > 0) {
            if (static_cast<unsigned long long>(st.st_size) >= bytes.max_size()) throw std::length_error("file size");
            bytes.resize(static_cast<size_t>(st.st_size) + 1);
          }
          if (!ReadToEnd(fd, bytes)) {
            error = errno;
            status = FileStatus::ReadFailed;
          }
        } catch (const std::exception&) {  // bad_alloc, or length_error for a size past max_size()
          error = ENOMEM;
          status = FileStatus::OutOfMemory;
        }
      }
      close(fd);
    }
  } catch (const std::exception&) {  // the path's conversion
    error = ENOMEM;
    status = FileStatus::OutOfMemory;
  }
  if (status != FileStatus::Ok) std::string().swap(bytes);
  if (errorNumber) *errorNumber = status == FileStatus::Ok ? 0 : error;
  return status;
}

FileStatus WriteWholeFile(const std::u16string& path, const void* data, size_t size) {
  try {
    return WriteReplacing(Utf16ToUtf8(path.data(), path.size()), static_cast<const char*>(data), size);
  } catch (const std::exception&) {  // the path's conversion or the temporary name
    return FileStatus::OutOfMemory;
  }
}

}  // namespace Kestrune::Platform
