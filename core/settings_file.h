// The framework settings file "Kestrune.ini" in the editor's Extensions folder: lines of
// key "=" value that tune every extension built on the framework (languages, update check,
// upgrade boxes). Each reader interprets its own key; this file only finds the raw bytes.
//
// Owns: one process-wide cached content, loaded on the first ReadSetting and read-only
// afterwards. The content is a line feed, the file's bytes, and another line feed, with one
// space removed on each side of every "="; it stays empty when the file is missing or cannot be
// read. A load is attempted once per process and never retried, so later edits of the file are
// not seen.
// Relies on: ExtensionsFolder() for the location, the platform's file query and whole-file read
// (shared with other readers, closed to writers), and ErrorBox for the one report of a failed load. The load runs under
// a spin lock (an atomically exchanged flag) because the editor thread and the update-check thread both read settings;
// look-ups read the content after the lock is released, when it no longer changes.
//
// The parsing core (MakeSettingsContent, NormaliseSettings, LookUpSetting) is pure over bytes.
#pragma once

#include <cstddef>
#include <string>

namespace Kestrune {

// Value of `key` (`keyLength` bytes, compared exactly) in Extensions\Kestrune.ini: the bytes
// after the first line that starts with the key and "=", up to the line's end. Loads the file
// on the first call of the process. Empty when the key is absent, the key is null, or the file is
// missing or unreadable (a failed load shows one error box, on the call that attempted it).
std::string ReadSetting(const char* key, size_t keyLength);

// Reads the settings file at `path` exactly as the one-time load reads Extensions\Kestrune.ini
// and answers its content as MakeSettingsContent forms it: empty for a missing file, and empty
// after the same one error box when the file exists but cannot be read. The cached content is
// not touched; this lets tools show what a load of a given file would give.
std::string LoadSettingsContentAt(const std::u16string& path);

// Test-only: forgets the cached content and the attempted-load flag so that the next
// ReadSetting loads again. Production code never calls it: the file is read once per process.
void ResetSettingsForTesting();

// At every "=", from the start onward, removes one space directly before it and one directly
// after it (when there is one); other spaces stay. Never fails.
void NormaliseSettings(std::string& content);

// The cached form of a file's bytes: a line feed, the bytes, a line feed, normalised.
std::string MakeSettingsContent(const char* bytes, size_t size);

// Value of `key` in `content`: the bytes after the first occurrence of line feed, key and "=",
// up to the next carriage return or line feed or the end of the content. Empty when there is no
// such occurrence or the key is null.
std::string LookUpSetting(const std::string& content, const char* key, size_t keyLength);

}  // namespace Kestrune
