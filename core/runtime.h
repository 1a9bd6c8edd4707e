// Runtime: the per-object service of the framework. It copies result text into host memory,
// and raises triggered conditions through the host.
#pragma once

#include "host/host_interface.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune {

class ExtensionBase;
struct FrameworkState;

class Runtime {
 public:
  // Builds the service for the object whose run data the object holds, then runs the late
  // start-up (first instance only).
  Runtime(ExtensionBase* owner, Host::RUNDATA* rdPtr);

  // A host-owned copy of `text` (null copies the empty text), from the host's text space.
  char16_t* CopyString(const char16_t* text);
  // A host-owned copy of UTF-8 `text` (`length` bytes) converted to UTF-16, written straight
  // into the host's text space; null when the host gives no space.
  char16_t* CopyUtf8AsHostText(const char* text, size_t length);
  // Raises triggered condition `condition`: the host runs its events before this returns. The
  // run-header values a nested event may change are saved and restored around the call.
  void GenerateEvent(int condition);
  // Pass-throughs to the host's debugger routines with (object, 0, value), for debugger items
  // that refresh or edit a value; the XML object registers none yet.
  Host::HostWord CallDebuggerRefresh(Host::HostWord value);
  Host::HostWord CallDebuggerEdit(Host::HostWord value);

  // The object-selection part: the host's object lists as they were when the object was made.
  struct ObjectSelection {
    ExtensionBase* owner = nullptr;  // set by CreateRunObject
    Host::RunHeader* rhPtr = nullptr;
    void* objectList = nullptr;
    uint8_t* firstObjectInfo = nullptr;
    void* objectTable = nullptr;
    // Entry `index` of the host's object-info list; null (after a log line) when the index is
    // at or beyond the host's count.
    uint8_t* GetOIListByIndex(size_t index) const;
  };

  Host::RUNDATA* rdPtr;
  ExtensionBase* ext;
  FrameworkState* sdk;
  ObjectSelection objectSelection;

 private:
  // In the header: every raised trigger goes through it.
  Host::HostWord CallHost(int routine, Host::HostWord a, Host::HostWord b) {
    return rdPtr->rHo.rhPtr->routines[routine](&rdPtr->rHo, a, b);
  }
};

// Size of one object-info-list entry: 146 bytes when host request 112 answers non-zero, else 142;
// decided once per process.
size_t ObjectInfoEntrySize();

}  // namespace Kestrune
