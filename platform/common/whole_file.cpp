// The messages of FileStatus and the write-fault test hook, shared by both implementations.
#include "platform/whole_file.h"

#include <atomic>

namespace Kestrune::Platform {
namespace {

// Indexed by FileStatus; ends with a sentinel entry.
const char* const kFileStatusMessages[] = {
    "",
    "cannot be opened: it does not exist",
    "cannot be opened",
    "is a folder, not a file",
    "has a size that cannot be found",
    "is too large for the memory available",
    "cannot be read completely",
    "cannot be written completely",
    "cannot be replaced by its new content",
    nullptr,
};

// The hook is set by a test before it writes; atomics keep a write on another thread from
// reading it half set.
std::atomic<WriteStep> faultStep{WriteStep::None};
std::atomic<std::size_t> faultBytes{0};

}  // namespace

const char* FileStatusMessage(FileStatus status) {
  const int index = static_cast<int>(status);
  const int count = static_cast<int>(sizeof kFileStatusMessages / sizeof kFileStatusMessages[0]) - 1;
  return index >= 0 && index < count ? kFileStatusMessages[index] : "unknown file status";
}

void InjectWriteFaultForTesting(WriteStep step, std::size_t bytesBeforeFailure) {
  faultBytes.store(bytesBeforeFailure);
  faultStep.store(step);
}

namespace detail {

bool WriteFaultAt(WriteStep step) {
  return step != WriteStep::None && faultStep.load() == step;
}

std::size_t WritableBytes(std::size_t size) {
  if (faultStep.load() != WriteStep::Write) return size;
  const std::size_t allowed = faultBytes.load();
  return allowed < size ? allowed : size;
}

}  // namespace detail
}  // namespace Kestrune::Platform
