// The host's side of the interface, as this framework relies on it: the host descriptor `mV`,
// the run header, the object header at the start of every instance's `RUNDATA`, the parameter
// records, the run-information record, and the routines of the host and its run-time library.
//
// Only the fields and offsets named here are relied on; every other byte belongs to the host.
// The host is a 32-bit program: a word that may carry a pointer (`HostWord`) is 32 bits there
// and pointer-sized on the 64-bit test builds; static_asserts pin the 32-bit layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_WIN32) && !defined(_WIN64)
#define KESTRUNE_HOSTCALL __stdcall
#else
#define KESTRUNE_HOSTCALL
#endif

#if defined(_WIN32)
#define KESTRUNE_EXPORT extern "C" __declspec(dllexport)
#else
#define KESTRUNE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace Kestrune::Host {

using HostWord = intptr_t;

struct ObjectHeader;
struct RunHeader;

// ---------------------------------------------------------------------------------------------
// Routines the host offers through the run header, called as routine(object, a, b).
// ---------------------------------------------------------------------------------------------
using RunRoutine = HostWord(KESTRUNE_HOSTCALL*)(ObjectHeader* object, HostWord a, HostWord b);

enum RunRoutineNumber : int {
  RoutineNextParameter = 0,    // (kind, 0): kind 0 integer, 2 float bits, -1 pointer to text or record
  RoutineParameterValue = 1,   // (i, 0): the float bits of parameter i
  RoutineExpressionFirst = 2,  // (kind, i): kind 0 integer, 1 text pointer, 2 float bits
  RoutineExpressionNext = 3,   // (kind, i)
  RoutineTextSpace = 4,        // (0, byte count): a host-owned buffer
  RoutineGenerateEvent = 5,    // (condition number, 0): runs that triggered condition's events
  RoutineDebuggerRefresh = 6,  // (0, value): debugger pass-through
  RoutineDebuggerEdit = 7,     // (0, value): debugger pass-through
  RoutineCount = 8
};

// Parameter kinds of RoutineNextParameter.
enum ParameterKind : int { KindInteger = 0, KindFloat = 2, KindPointer = -1 };
// Parameter kinds of the expression routines.
enum ExpressionParameterKind : int { ExpressionInteger = 0, ExpressionText = 1, ExpressionFloat = 2 };

// A parameter record: its 16-bit byte size, its 16-bit type code, then its value. Records are
// packed one after another and may start at any address.
struct EventParam {
  uint16_t size;
  int16_t code;
  // value bytes follow
};
// The 16-bit fields 2 and 3 of an object parameter (code 1): object-info-list index and oi.
inline int16_t EventParamShort(const void* record, int field) {
  int16_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + 2 * field, sizeof value);
  return value;
}
inline uint16_t EventParamSize(const void* record) {
  uint16_t value;
  std::memcpy(&value, record, sizeof value);
  return value;
}
inline int32_t EventParamInt(const void* record) {
  int32_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + 4, sizeof value);
  return value;
}

// ---------------------------------------------------------------------------------------------
// The host's drawing surfaces. The surface class lives in the host's run-time library: its
// member functions take the object in the host's member calling convention (thiscall on the
// 32-bit host) and the object has the host's size, so the framework reserves that many bytes and
// never looks inside.
// ---------------------------------------------------------------------------------------------
#if defined(_WIN32) && !defined(_WIN64)
#define KESTRUNE_THISCALL __attribute__((thiscall))
#else
#define KESTRUNE_THISCALL
#endif

constexpr size_t kHostSurfaceSize = 56;
struct alignas(4) HostSurface {
  uint8_t hostBytes[kHostSurfaceSize];
};
struct SurfacePrototype;  // the host's driver description of a surface kind
struct HostFile;          // the host's file object (here: over bytes in memory)

// A rectangle as the host passes it (left, top, right, bottom).
struct Rect {
  int32_t left, top, right, bottom;
};

// Blit flag: copy the source's alpha channel along with its colours.
constexpr uint32_t kBlitKeepAlpha = 0x0001;
// Draw-text format: no clipping to the rectangle's right edge (what the notice uses).
constexpr uint32_t kDrawTextNoClip = 0x0800;

// GCC applies thiscall to plain function types too but notes it under -Wpedantic; these pointers
// are exactly such calls of another library's member functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
struct SurfaceRoutines {
  // Ordinal 34: the surface that the editor draws its frame on for `window`; null when none.
  HostSurface* (*editorWindowSurface)(void* window, int reserved);                             // a static function
  int(KESTRUNE_THISCALL* isValid)(const HostSurface* self);                                    // 610
  int(KESTRUNE_THISCALL* width)(const HostSurface* self);                                      // 585
  int(KESTRUNE_THISCALL* height)(const HostSurface* self);                                     // 520
  int(KESTRUNE_THISCALL* hasAlpha)(const HostSurface* self);                                   // 587
  void(KESTRUNE_THISCALL* deleteContents)(HostSurface* self);                                  // 401
  void(KESTRUNE_THISCALL* clone)(HostSurface* self, const HostSurface* source, int w, int h);  // 355, -1 = same
  void(KESTRUNE_THISCALL* setTransparentColour)(HostSurface* self, uint32_t colour);           // 753, 0x00BBGGRR
  // Ordinal 342: blits the whole surface onto `target` at (x, y); non-zero on success.
  int(KESTRUNE_THISCALL* blit)(const HostSurface* self, HostSurface* target, int x, int y, uint32_t flags);
  // Ordinal 619: the alpha plane's bytes (one byte per pixel, rows of `pitch` bytes); 761 unlocks.
  uint8_t*(KESTRUNE_THISCALL* lockAlpha)(HostSurface* self, int* pitch);
  void(KESTRUNE_THISCALL* unlockAlpha)(HostSurface* self);
  void(KESTRUNE_THISCALL* fill)(HostSurface* self, int x, int y, int w, int h, uint32_t colour);  // 443
  // Ordinal 411: draws `length` characters of `text` into the rectangle (left, top, right,
  // bottom) with the font, colour and format; the host's blit and antialiasing arguments follow.
  int(KESTRUNE_THISCALL* drawText)(HostSurface* self, const char16_t* text, int length, const int32_t* rect,
                                   uint32_t format, uint32_t colour, void* font, int blitMode, int blitOperation,
                                   int parameter, int antialias, int leftMargin, int rightMargin, int tabSize);
  // Making surfaces and importing images into them.
  // Ordinal 172 (static): a prototype of the given depth, type and driver; non-zero on success.
  int (*getPrototype)(SurfacePrototype** out, int depth, int type, int driver);
  void(KESTRUNE_THISCALL* construct)(HostSurface* self);  // 264: an empty surface in the object's bytes
  void(KESTRUNE_THISCALL* destruct)(HostSurface* self);   // 286
  void(KESTRUNE_THISCALL* create)(HostSurface* self, int w, int h, SurfacePrototype* prototype);  // 372
  void(KESTRUNE_THISCALL* createAlpha)(HostSurface* self);                                        // 375
  int(KESTRUNE_THISCALL* lastError)(const HostSurface* self);                                     // 523
  // Ordinals 638 and 366 (static): a file object over bytes in memory, then opened on them; the
  // import below releases the file object.
  HostFile* (*createMemoryFile)();
  int (*openMemoryFile)(HostFile* file, const void* data, uint32_t size);
  // Ordinal 137 (static): imports the image in `file` into `target`; non-zero on success.
  int (*importImage)(void* imageFilterManager, HostFile* file, HostSurface* target, void* reserved1, int reserved2);
  // Ordinal 792 (static): fills `information` (at least 32 bytes) about the image in `file`; byte
  // 24 holds its colour depth in bits.
  int (*importInformation)(void* imageFilterManager, HostFile* file, uint8_t* information);
};
#pragma GCC diagnostic pop
#if !defined(_WIN64) && !defined(__x86_64__)
static_assert(sizeof(HostSurface) == kHostSurfaceSize && alignof(HostSurface) == 4, "host surface object");
static_assert(sizeof(SurfaceRoutines) == 23 * 4, "one 32-bit pointer per routine");
#endif

// ---------------------------------------------------------------------------------------------
// The host's run-time library (mmfs2.dll on Windows, found there by ordinal).
// ---------------------------------------------------------------------------------------------
struct HostLibrary {
  // Ordinal 153: fills `record` (at least 32 bytes) with the information of image `image` of the
  // application; non-zero when it answered.
  int(KESTRUNE_HOSTCALL* getImageInformation)(void* application, uint16_t image, uint8_t* record);
  // Ordinal 10: asks about the application's image bank; non-zero is a failure.
  int(KESTRUNE_HOSTCALL* queryImageBank)(void* application);
  // The surface routines; null means: find them in mmfs2.dll by ordinal.
  const SurfaceRoutines* surfaces;
};

// ---------------------------------------------------------------------------------------------
// The host descriptor.
// ---------------------------------------------------------------------------------------------
struct mV {
  // The version word (bits 16-31 version, 0x0205 for 2.5; bits 0-11 the build; bits 12-15 the
  // edition; host/host_numbers.h reads it). Null when a tool rather than the host loaded the
  // library.
  uint32_t(KESTRUNE_HOSTCALL* versionQuery)(mV* self);
  // Request `number` about `editData` with three values; host/host_requests.h has them all.
  HostWord(KESTRUNE_HOSTCALL* request)(mV* self, int number, void* editData, HostWord a, HostWord b, HostWord c);
  void* window;              // the editor window; null outside the editor
  void* imageFilterManager;  // null when the host offers no image import
  // The run-time library's routines; null means: find them in mmfs2.dll by ordinal.
  const HostLibrary* library;
  // The editor's image editors (the single-image one and the image-list one), each called with
  // (edit data, the address of its request, the editor window) and answering 1 when the user
  // confirmed a change. Null outside the editor.
  int(KESTRUNE_HOSTCALL* editImage)(void* editData, void* request, void* window);
  int(KESTRUNE_HOSTCALL* editImageList)(void* editData, void* request, void* window);
  // The editor's current edit-time application: an opaque value that differs between open
  // projects; null outside the editor or when no project is open.
  void* editApplication;
};

// ---------------------------------------------------------------------------------------------
// The application header and the run header.
// ---------------------------------------------------------------------------------------------
struct ApplicationHeader {
  uint16_t flags;  // display-mode bits 1-2, 14 and 15
  uint16_t reserved;
};

struct RunHeader {
  // Host-owned words. GenerateEvent saves and restores the 32-bit words at 0xE0, 0x140, 0x144
  // and 0x530 and the flag byte at 0x11A around a nested event.
  uint8_t hostWords[0x538];
  RunRoutine* routines;  // RoutineCount routines
  ApplicationHeader* application;
  void* objectList;
  uint8_t* objectInfoList;  // first entry; entries are 142 or 146 bytes (request 112)
  int32_t objectInfoCount;
  void* objectTable;
  mV* descriptor;
};

constexpr size_t kSavedWordOffsets[] = {0xE0, 0x140, 0x144, 0x530};
constexpr size_t kSavedFlagOffset = 0x11A;

inline uint32_t ReadHostWord32(const RunHeader* rh, size_t offset) {
  uint32_t v;
  std::memcpy(&v, rh->hostWords + offset, sizeof v);
  return v;
}
inline void WriteHostWord32(RunHeader* rh, size_t offset, uint32_t v) {
  std::memcpy(rh->hostWords + offset, &v, sizeof v);
}

// ---------------------------------------------------------------------------------------------
// The object header, at the start of every RUNDATA.
// ---------------------------------------------------------------------------------------------
struct ObjectHeader {
  RunHeader* rhPtr;
  uint8_t* currentParam;  // the next parameter record of the current action or condition
  int16_t eventNumber;    // number of the current action, condition or expression
  uint16_t resultFlags;   // 0x4000: float result; 0x8000: text result
  uint32_t oeFlags;       // OEFLAGS
  uint8_t hostReserved[168];
};
#if !defined(_WIN64) && !defined(__x86_64__)
static_assert(sizeof(void*) == 4, "32-bit layouts");
static_assert(sizeof(ObjectHeader) == 184, "the host object header is 184 bytes");
#endif

enum ResultFlag : uint16_t { ResultFloat = 0x4000, ResultText = 0x8000 };

// ---------------------------------------------------------------------------------------------
// RUNDATA: host blocks chosen by OEFLAGS, then the framework's Extension pointer.
// ---------------------------------------------------------------------------------------------
constexpr uint32_t kObjectOeFlags = 0x0100;

// Where the Extension pointer lies for an object with these OEFLAGS.
constexpr size_t ExtensionPointerOffset(uint32_t oeFlags) {
  size_t offset = sizeof(ObjectHeader);
  if (oeFlags & (0x0010 | 0x0020 | 0x0200)) offset += 120;
  if (oeFlags & 0x0020) offset += 80;
  if (oeFlags & 0x0010) offset += 158;
  if (oeFlags & 0x0200) offset += 36;
  if (oeFlags & 0x0100) offset += 174;
  return offset;
}
constexpr size_t kRunDataSize = ExtensionPointerOffset(kObjectOeFlags) + sizeof(void*);
#if !defined(_WIN64) && !defined(__x86_64__)
static_assert(ExtensionPointerOffset(kObjectOeFlags) == 358, "Extension pointer at byte 358");
static_assert(kRunDataSize == 362, "RUNDATA is 362 bytes");
#endif

// The instance block. Its size is kRunDataSize; it is only ever handled through a pointer.
struct RUNDATA {
  ObjectHeader rHo;
};

inline void* ReadExtensionPointer(const RUNDATA* rd, size_t offset) {
  void* p;
  std::memcpy(&p, reinterpret_cast<const uint8_t*>(rd) + offset, sizeof p);
  return p;
}
inline void WriteExtensionPointer(RUNDATA* rd, size_t offset, void* p) {
  std::memcpy(reinterpret_cast<uint8_t*>(rd) + offset, &p, sizeof p);
}

// Routines of the routine tables handed to the host.
using ActionRoutine = short(KESTRUNE_HOSTCALL*)(RUNDATA* rdPtr, HostWord first, HostWord second);
using ConditionRoutine = HostWord(KESTRUNE_HOSTCALL*)(RUNDATA* rdPtr, HostWord first, HostWord second);
using ExpressionRoutine = HostWord(KESTRUNE_HOSTCALL*)(RUNDATA* rdPtr, HostWord unused);

// The run-information record that GetRunObjectInfos fills.
struct RunObjectInfos {
  ConditionRoutine* conditions;
  ActionRoutine* actions;
  ExpressionRoutine* expressions;
  uint16_t numConditions;
  uint16_t numActions;
  uint16_t numExpressions;
  uint16_t editDataSize;
  uint32_t oeFlags;
  uint8_t windowProcPriority;
  uint8_t spare;
  uint16_t editorPreferences;
  uint32_t identifier;
  uint16_t version;
};
#if !defined(_WIN64) && !defined(__x86_64__)
static_assert(offsetof(RunObjectInfos, identifier) == 28, "run-information layout");
#endif

// The host's creation parameters handed to CreateRunObject (opaque).
struct CreateObjectInfo;

}  // namespace Kestrune::Host
