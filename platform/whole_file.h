// Whole-file reads and whole-file replacing writes, the one way the framework, the XML object,
// the `quillet` tool and the host simulator read and write files.
//
// Owns: the outcome of every file read or write (FileStatus and its messages), the temporary file
// that a write fills before it takes the target's place, and the test hook that makes a write
// fail at a chosen step.
//
// A write never leaves a half-written target: the bytes go to a new temporary file beside the
// target (same folder, so the same volume), which is flushed to the disk and then takes the
// target's name in one step (Windows: ReplaceFileW, or MoveFileExW with write-through when there
// is no target yet; Linux: fsync, rename, then fsync of the folder so that the new name itself
// is on the disk). Until that step the target keeps every byte it had; after any failure the
// temporary file is removed.
//
// Relies on: the system's file API with the UTF-16 path as given (wide-character API on Windows,
// the UTF-8 form of the path on Linux). Nothing here throws: allocation failures come back as
// OutOfMemory.
#pragma once

#include <cstddef>
#include <string>

namespace Kestrune::Platform {

// Outcome of a whole-file read or write. Append-only: the values index the message table.
enum class FileStatus : int {
  Ok = 0,
  NotFound,       // no file of that name, or a folder of the path is missing
  OpenFailed,     // the file (or, for a write, the temporary file) cannot be opened
  NotAFile,       // the path names a folder
  SizeUnknown,    // the file's size cannot be found
  OutOfMemory,    // no buffer for the file's bytes
  ReadFailed,     // fewer bytes could be read than the file holds
  WriteFailed,    // the temporary file could not be written, flushed or closed completely
  ReplaceFailed,  // the written temporary file could not take the target's place
};

// A short English description that follows the file's name ("" for Ok, "cannot be opened",
// ...); "unknown file status" for a value outside the enum.
const char* FileStatusMessage(FileStatus status);

// Reads every byte of the file at `path` into `bytes` (an empty file gives Ok and no bytes).
// Other readers may read the file at the same time; writers are kept out on Windows. Any other
// answer leaves `bytes` empty and, when `errorNumber` is given, stores there the C run-time error
// number of the step that failed (0 when the run-time set none).
FileStatus ReadWholeFile(const std::u16string& path, std::string& bytes, int* errorNumber = nullptr);

// Replaces the file at `path` (or creates it) with `size` bytes of `data` (none for 0, which
// leaves an empty file), through a temporary file as described above. On Ok the target holds
// exactly the bytes and they are on the disk; on any other answer the target is as it was and no
// temporary file is left. An existing target keeps its permissions (Linux) or its attributes
// and security (Windows, which ReplaceFileW carries over).
FileStatus WriteWholeFile(const std::u16string& path, const void* data, std::size_t size);

// The steps of a write where the test hook can make it fail.
enum class WriteStep { None, Create, Write, Flush, Replace };

// Test hook: every later WriteWholeFile fails at `step` as the system would fail it there (at
// Write after `bytesBeforeFailure` bytes have reached the temporary file), until the hook is
// called again with WriteStep::None.
void InjectWriteFaultForTesting(WriteStep step, std::size_t bytesBeforeFailure = 0);

namespace detail {
// The implementations ask the hook: whether the write fails at `step`, and how many of `size`
// bytes may be written before the injected failure (all of them when no Write fault is set).
bool WriteFaultAt(WriteStep step);
std::size_t WritableBytes(std::size_t size);
}  // namespace detail

}  // namespace Kestrune::Platform
