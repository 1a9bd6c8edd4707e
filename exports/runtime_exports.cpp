// The run-time entry points: set-up, the object type's description, the life of run-time
// objects, teardown, and the C run-time's invalid-parameter handler.
#include "core/dispatch.h"
#include "core/framework_state.h"
#include "core/host_boundary.h"
#include "core/startup.h"
#include "core/update_checker.h"
#include "exports/edit_data_adoption.h"
#include "exports/exports.h"
#include "exports/framework_builder.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_context.h"
#include "properties/block/stored_block.h"
#include "properties/grid/visibility_flags.h"
#include "platform/platform.h"
#include "services/messages.h"
#include "services/process_facts.h"
#include "xml_object/extension.h"

#include <cstring>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace Kestrune;

namespace {
// Computed once, on the first GetRunObjectInfos; 0xFFFF until then.
uint16_t editDataSizeCache = 0xFFFF;
const char16_t* dependencies[4] = {};

Extension* ObjectOf(RUNDATA* rdPtr) {
  return static_cast<Extension*>(LocateExtension(rdPtr));
}
}  // namespace

// Once per process: the process facts, the descriptor's bytes, the state built from them and
// published. 0 on success (and on every later call), -1 after an error box.
namespace {
int RunStartup(mV* mV, bool quiet) {
  if (!RecordStartupFacts(mV, quiet)) return -1;
  const bool hostLoaded = mV && mV->versionQuery;
  if (hostLoaded && RunMode != RunModeQuiet && !Platform::CurrentInvalidParameterHandler())
    Platform::SetInvalidParameterHandler(&Kestrune_Invalid_Parameter);

  const SourceBytes descriptor = ReadFromFileOrResource(u"json", 102);
  if (descriptor.source == ReadSource::NotFound) {
    ErrorBox(u"Couldn't find JSON", u"JSON file for Quillet not found on disk or in MFX resources");
    return -1;
  }
  BuildOutcome built = BuildFrameworkState(descriptor.Data(), descriptor.Size(), mV, ObjectOperations());
  if (built.status != StateBuildStatus::Ok) return -1;
  PublishFrameworkState(std::move(built.state));
  if (RunMode == RunModeEditor) Update::StartUpdateChecker();
  return 0;
}
}  // namespace

int KESTRUNE_HOSTCALL Initialize(mV* mV, int quiet) {
  return GuardHostCall(u"Initialize", -1, [&] { return SDK ? 0 : RunStartup(mV, quiet != 0); });
}

int KESTRUNE_HOSTCALL Free(mV*) {
  return GuardHostCall(u"Free", 0, [] {
    Update::WaitForUpdateCheckerAtUnload();
    return 0;
  });
}

uint32_t KESTRUNE_HOSTCALL GetInfos(int info) {
  switch (info) {
    case 0:
      return 0x300;
    case 2:
      return 0x100;
    case 6:
      return 2;
    case 7:
      return 254;  // the oldest host build the object supports
    case 8:
      return 1;  // text crosses the interface as UTF-16
    default:
      return 0;
  }
}

const char16_t** KESTRUNE_HOSTCALL GetDependencies() {
  return dependencies;
}

short KESTRUNE_HOSTCALL GetRunObjectDataSize(RunHeader*, EDITDATA*) {
  return static_cast<short>(Host::kRunDataSize);
}

namespace {
int FillRunObjectInfos(RunObjectInfos* infos) {
  infos->conditions = SDK->conditions.routines.data();
  infos->actions = SDK->actions.routines.data();
  infos->expressions = SDK->expressions.routines.data();
  infos->numConditions = static_cast<uint16_t>(SDK->conditions.EntryCount());
  infos->numActions = static_cast<uint16_t>(SDK->actions.EntryCount());
  infos->numExpressions = static_cast<uint16_t>(SDK->expressions.EntryCount());
  if (editDataSizeCache == 0xFFFF && SDK->propertyContext)
    editDataSizeCache = Properties::GetEDITDATASizeFromJSON(*SDK->propertyContext);
  infos->editDataSize = editDataSizeCache;
  infos->oeFlags = Host::kObjectOeFlags;
  infos->windowProcPriority = 100;
  infos->editorPreferences = 0;
  // The first four bytes of the identifier, first character lowest; 0 when it is no string.
  const Json::Value& identifier = (*SDK->json)["Identifier"];
  uint32_t id = 0;
  if (identifier.type() == Json::Type::String) {
    for (size_t i = 0; i < 4 && i < identifier.stringLength(); ++i)
      id |= static_cast<uint32_t>(static_cast<unsigned char>(identifier.asString()[i])) << (8 * i);
  }
  infos->identifier = id;
  infos->version = 0x0102;
  return 1;
}
}  // namespace

int KESTRUNE_HOSTCALL GetRunObjectInfos(mV*, RunObjectInfos* infos) {
  return GuardHostCall(u"GetRunObjectInfos", 0, [&] { return FillRunObjectInfos(infos); });
}

// A construction that throws (no memory for the object itself) leaves no object behind and
// answers 1, which tells the host that the object could not be created.
short KESTRUNE_HOSTCALL CreateRunObject(RUNDATA* rdPtr, EDITDATA* edPtr, CreateObjectInfo* cobPtr) {
  return GuardHostCall(u"CreateRunObject", short{1}, [&] {
    auto* ext = new Extension(rdPtr, edPtr, cobPtr);
    Host::WriteExtensionPointer(rdPtr, Host::ExtensionPointerOffset(Host::kObjectOeFlags), ext);
    ext->Runtime.objectSelection.owner = ext;
    return short{0};
  });
}

short KESTRUNE_HOSTCALL DestroyRunObject(RUNDATA* rdPtr, long) {
  return GuardHostCall(u"DestroyRunObject", short{0}, [&] {
    Extension* ext = ObjectOf(rdPtr);
    delete ext;
    Host::WriteExtensionPointer(rdPtr, Host::ExtensionPointerOffset(Host::kObjectOeFlags), nullptr);
    return short{0};
  });
}

short KESTRUNE_HOSTCALL HandleRunObject(RUNDATA* rdPtr) {
  return GuardHostCall(u"HandleRunObject", short{0}, [&] { return ObjectOf(rdPtr)->Handle(); });
}

namespace {
short KESTRUNE_HOSTCALL PauseOrContinue(RUNDATA*) {
  return 0;
}
}  // namespace
short KESTRUNE_HOSTCALL PauseRunObject(RUNDATA* rdPtr) {
  return PauseOrContinue(rdPtr);
}
short KESTRUNE_HOSTCALL ContinueRunObject(RUNDATA* rdPtr) {
  return PauseOrContinue(rdPtr);
}

namespace {
void CheckLoadedEditData(mV* mV, EDITDATA* edPtr) {
  if (mV) Host::AdoptHostForEditData(mV, edPtr);
  const Properties::HostBlock block = Properties::HostBlock::OfEditData(edPtr);
  uint8_t* header = block.bytes + Properties::kSmartHeaderOffset;
  const size_t size = block.size;
  const bool versionTwo = size >= Properties::kSmartHeaderOffset + 4 &&
                          Properties::ReadU32(header + Properties::Layout::kVersionTag) == Properties::kVersionTagV2;
  if (!versionTwo) ErrorBox(u"Kestrune property error", u"Kestrune smart properties were not created correctly.");
  // The visibility slot holds a stale address once stored; it only exists in a version-2 block
  // long enough to hold the whole header (older data is converted by UpdateEditStructure).
  uint8_t* slot = header + Properties::Layout::kVisibilitySlot;
  if (versionTwo && size >= Properties::kEmptyBlockSize && Properties::ReadU32(slot) != 0)
    Properties::WriteU32(slot, 0);
}
}  // namespace

int KESTRUNE_HOSTCALL LoadObject(mV* mV, const char16_t*, EDITDATA* edPtr, int) {
  GuardHostCall(u"LoadObject", [&] { CheckLoadedEditData(mV, edPtr); });
  return 0;
}

void KESTRUNE_HOSTCALL UnloadObject(mV*, EDITDATA* edPtr, int) {
  // The grid's visibility flags live beside the block and go with the object.
  GuardHostCall(u"UnloadObject", [&] { Properties::ReleaseVisibilityFlags(Properties::HostBlock::OfEditData(edPtr)); });
}

void Kestrune_Invalid_Parameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {
  GuardHostCall(u"Kestrune_Invalid_Parameter", [] {
    LogMessage(LogError, u"CRT invalid parameter crash - since it's not Debug, no trace information.");
    ErrorBox(u"Invalid parameter crash!",
             u"Intercepted a crash from invalid parameter in a CRT function.\nIf you're a Fusion extension developer, "
             u"attach a debugger now for information.\nOtherwise, the program will attempt to continue.");
  });
}

void Kestrune_InstallSink(const Platform::Sink* sink) {
  GuardHostCall(u"Kestrune_InstallSink", [&] {
    if (sink)
      Platform::InstallSink(*sink);
    else
      Platform::RemoveSink();
  });
}

#if defined(_WIN32)
extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Platform::RememberLibraryModule(module);
  return TRUE;
}
#endif

// --- debugger ---
uint16_t* KESTRUNE_HOSTCALL GetDebugTree(RUNDATA* rdPtr) {
  FusionDebugger::CheckMainThread();
  return GuardHostCall(u"GetDebugTree", static_cast<uint16_t*>(nullptr),
                       [&] { return LocateExtension(rdPtr)->FusionDebugger.GetDebugTree(); });
}
void KESTRUNE_HOSTCALL GetDebugItem(char16_t* buffer, RUNDATA* rdPtr, int id) {
  FusionDebugger::CheckMainThread();
  GuardHostCall(u"GetDebugItem", [&] { LocateExtension(rdPtr)->FusionDebugger.GetDebugItem(buffer, id); });
}
void KESTRUNE_HOSTCALL EditDebugItem(RUNDATA* rdPtr, int id) {
  FusionDebugger::CheckMainThread();
  GuardHostCall(u"EditDebugItem", [&] { LocateExtension(rdPtr)->FusionDebugger.EditDebugItem(id); });
}
