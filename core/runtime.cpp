/*
 * Per-object host services: the constructor copies the host's object lists and runs the late
 * start-up. The copy methods take text space from the host, and GenerateEvent raises triggers with
 * the run-header state kept. Every host service goes through CallHost's routine table.
 */
#include "core/runtime.h"

#include "core/framework_state.h"
#include "host/host_requests.h"
#include "platform/platform.h"
#include "services/messages.h"

#include <cstring>

namespace Kestrune {

size_t ObjectInfoEntrySize() {
  // The lambda runs on the first call only, and its answer is kept for the whole process.
  static const size_t size = [] {
    Host::mV* mV = SDK ? SDK->mV : nullptr;
    bool large = Host::UsesLargeObjectInfo(mV);
    return size_t{large ? 146u : 142u};
  }();
  return size;
}

Runtime::Runtime(ExtensionBase* owner, Host::RUNDATA* data) : rdPtr(data), ext(owner), sdk(SDK) {
  Host::RunHeader* rh = rdPtr->rHo.rhPtr;
  objectSelection.rhPtr = rh;
  if (rh) {
    objectSelection.objectList = rh->objectList;
    objectSelection.objectTable = rh->objectTable;
    // This reads rhPtr, which is set above, so the order matters; it answers null with a log line
    // when the host lists no entries.
    objectSelection.firstObjectInfo = objectSelection.GetOIListByIndex(0);
  }
  LateInit(rdPtr);
}

uint8_t* Runtime::ObjectSelection::GetOIListByIndex(size_t index) const {
  // A negative count is treated as empty before the unsigned comparison can see a wrapped value.
  if (!rhPtr || rhPtr->objectInfoCount < 0 || index >= static_cast<size_t>(rhPtr->objectInfoCount)) {
    LogMessage(LogError,
               u"RunHeader::GetOIListByIndex() was passed invalid OIList index %zu, are you passing a OI instead?\n",
               index);
    return nullptr;
  }
  // Entry 3 with 146-byte entries starts 438 bytes in.
  return rhPtr->objectInfoList + index * ObjectInfoEntrySize();
}

char16_t* Runtime::CopyString(const char16_t* text) {
  if (!text) text = u"";
  size_t length = Platform::Utf16Length(text);
  // The size counts the terminator: a 5-unit text asks for 12 bytes, and the memcpy copies the
  // zero too.
  size_t bytes = (length + 1) * sizeof(char16_t);
  auto* copy = reinterpret_cast<char16_t*>(CallHost(Host::RoutineTextSpace, 0, static_cast<Host::HostWord>(bytes)));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

char16_t* Runtime::CopyUtf8AsHostText(const char* text, size_t length) {
  // Room for the worst case (one unit per byte) and the terminator, then converted in place:
  // large documents are neither converted into a temporary nor copied twice.
  const size_t bytes = (length + 1) * sizeof(char16_t);
  auto* copy = reinterpret_cast<char16_t*>(CallHost(Host::RoutineTextSpace, 0, static_cast<Host::HostWord>(bytes)));
  if (!copy) return nullptr;
  copy[Platform::Utf8ToUtf16Into(text, length, copy)] = 0;
  return copy;
}

void Runtime::GenerateEvent(int condition) {
  Host::RunHeader* rh = rdPtr->rHo.rhPtr;
  uint32_t saved[4];
  // The host's events may overwrite these words, so they are saved and written back after the
  // call. The flag is cleared during the call and then restored as 1 or 0.
  for (size_t i = 0; i < 4; ++i) saved[i] = Host::ReadHostWord32(rh, Host::kSavedWordOffsets[i]);
  const bool flagWasSet = rh->hostWords[Host::kSavedFlagOffset] != 0;
  if (flagWasSet) rh->hostWords[Host::kSavedFlagOffset] = 0;
  CallHost(Host::RoutineGenerateEvent, condition, 0);
  rh->hostWords[Host::kSavedFlagOffset] = flagWasSet ? 1 : 0;
  for (size_t i = 0; i < 4; ++i) Host::WriteHostWord32(rh, Host::kSavedWordOffsets[i], saved[i]);
}

Host::HostWord Runtime::CallDebuggerRefresh(Host::HostWord value) {
  return CallHost(Host::RoutineDebuggerRefresh, 0, value);
}
Host::HostWord Runtime::CallDebuggerEdit(Host::HostWord value) {
  return CallHost(Host::RoutineDebuggerEdit, 0, value);
}

}  // namespace Kestrune
