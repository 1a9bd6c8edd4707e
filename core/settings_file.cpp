// The settings file's one-time load, its normalisation and the look-up by key.
// The cached content begins and ends with a line feed, so that "line feed, key, =" finds a key
// on the first line as well, and every value has a line end behind it.
#include "core/settings_file.h"

#include "core/folders.h"
#include "platform/platform.h"
#include "platform/whole_file.h"
#include "services/messages.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>
#include <thread>

namespace Kestrune {
namespace {

constexpr const char16_t* kErrorTitle = u"Kestrune SDK error";

// What went wrong in a load, kept until the lock is released so that a box waiting for the
// user never keeps another thread spinning.
struct LoadFailure {
  enum class Step { None, Query, Open, Read } step = Step::None;
  uint32_t systemError = 0;  // Query: the system's error code
  int errorNumber = 0;       // Open, Read: the C run-time error number
};

struct SettingsState {
  std::atomic<bool> locked{false};
  bool loadAttempted = false;  // set by the first load, whatever its outcome
  std::string content;         // written only under the lock while loadAttempted is false
};

SettingsState& State() {
  static SettingsState state;
  return state;
}

// Holds the process-wide spin lock for its lifetime.
class SpinLockHolder {
 public:
  explicit SpinLockHolder(std::atomic<bool>& flag) : flag_(flag) {
    while (flag_.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
  }
  ~SpinLockHolder() { flag_.store(false, std::memory_order_release); }
  SpinLockHolder(const SpinLockHolder&) = delete;
  SpinLockHolder& operator=(const SpinLockHolder&) = delete;

 private:
  std::atomic<bool>& flag_;
};

// Reads the settings file at `path` into `content`; on failure `content` stays empty and the
// answer says which step failed. A missing file is no failure.
LoadFailure LoadSettingsFileAt(const std::u16string& path, std::string& content) {
  LoadFailure failure;
  uint32_t systemError = 0;
  switch (Platform::QueryFile(path, systemError)) {
    case Platform::FileQuery::IsFile:
      break;
    case Platform::FileQuery::NotFound:
      return failure;
    case Platform::FileQuery::IsDirectory:
      failure.step = LoadFailure::Step::Query;
      // The existence query gives no code for a directory in the file's place; the code for
      // opening a directory as a file stands in, so the box never says 0.
      failure.systemError = systemError != 0 ? systemError : Platform::DirectoryAsFileError();
      return failure;
    case Platform::FileQuery::Error:
      failure.step = LoadFailure::Step::Query;
      failure.systemError = systemError;
      return failure;
  }

  std::string bytes;
  int errorNumber = 0;
  switch (Platform::ReadWholeFile(path, bytes, &errorNumber)) {
    case Platform::FileStatus::Ok:
      try {
        content = MakeSettingsContent(bytes.data(), bytes.size());
      } catch (const std::bad_alloc&) {
        failure.step = LoadFailure::Step::Read;
        failure.errorNumber = ENOMEM;
      }
      break;
    case Platform::FileStatus::NotFound:
    case Platform::FileStatus::OpenFailed:
    case Platform::FileStatus::NotAFile:
      failure.step = LoadFailure::Step::Open;
      failure.errorNumber = errorNumber;
      break;
    default:  // the size, the memory or the bytes could not be had
      failure.step = LoadFailure::Step::Read;
      failure.errorNumber = errorNumber;
      break;
  }
  return failure;
}

// Reads Extensions\Kestrune.ini into `content`, as LoadSettingsFileAt. An unknown library folder
// is no failure either.
LoadFailure LoadSettingsFile(std::string& content) {
  const std::u16string folder = ExtensionsFolder();
  if (folder.empty()) return LoadFailure();  // never fall back to the current directory
  return LoadSettingsFileAt(folder + u"Kestrune.ini", content);
}

void ReportLoadFailure(const LoadFailure& failure) {
  switch (failure.step) {
    case LoadFailure::Step::None:
      break;
    case LoadFailure::Step::Query:
      ErrorBox(kErrorTitle, u"Error %u opening Extensions\\Kestrune.ini.", static_cast<unsigned>(failure.systemError));
      break;
    case LoadFailure::Step::Open:
      ErrorBox(kErrorTitle, u"Couldn't open Extensions\\Kestrune.ini, error %d.", failure.errorNumber);
      break;
    case LoadFailure::Step::Read:
      ErrorBox(kErrorTitle, u"Couldn't read Extensions\\Kestrune.ini file, error %i.", failure.errorNumber);
      break;
  }
}

}  // namespace

void NormaliseSettings(std::string& content) {
  // In place: `kept` never overtakes `next`, and content[kept - 1] is the last byte already kept,
  // which is what "directly before" means once earlier spaces have gone.
  const size_t size = content.size();
  size_t kept = 0;
  for (size_t next = 0; next < size; ++next) {
    const char c = content[next];
    if (c == '=') {
      if (kept > 0 && content[kept - 1] == ' ') --kept;
      content[kept++] = '=';
      if (next + 1 < size && content[next + 1] == ' ') ++next;
    } else {
      content[kept++] = c;
    }
  }
  content.resize(kept);
}

std::string MakeSettingsContent(const char* bytes, size_t size) {
  std::string content;
  content.reserve(size + 2);
  content.push_back('\n');
  if (bytes != nullptr) content.append(bytes, size);
  content.push_back('\n');
  NormaliseSettings(content);
  return content;
}

std::string LookUpSetting(const std::string& content, const char* key, size_t keyLength) {
  if (key == nullptr) return std::string();
  std::string needle;
  needle.reserve(keyLength + 2);
  needle.push_back('\n');
  needle.append(key, keyLength);
  needle.push_back('=');
  const size_t found = content.find(needle);
  if (found == std::string::npos) return std::string();
  const size_t start = found + needle.size();
  const size_t end = content.find_first_of("\r\n", start);
  return content.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string ReadSetting(const char* key, size_t keyLength) {
  SettingsState& state = State();
  LoadFailure failure;
  {
    SpinLockHolder hold(state.locked);
    if (!state.loadAttempted) {
      state.loadAttempted = true;
      failure = LoadSettingsFile(state.content);
    }
  }
  // Only the caller that attempted the load can hold a failure, so the box is shown once.
  ReportLoadFailure(failure);
  return LookUpSetting(state.content, key, keyLength);
}

std::string LoadSettingsContentAt(const std::u16string& path) {
  std::string content;
  ReportLoadFailure(LoadSettingsFileAt(path, content));
  return content;
}

void ResetSettingsForTesting() {
  SettingsState& state = State();
  SpinLockHolder hold(state.locked);
  state.loadAttempted = false;
  state.content.clear();
}

}  // namespace Kestrune
