// Every function the host (or the host simulator) calls in the library by name, with the exact
// argument lists the host uses. Windows 32-bit builds export them undecorated (stdcall with
// the "@N" suffix removed at link time).
//
// The host boundary (core/host_boundary.h): each of these runs its body through GuardHostCall,
// so no exception unwinds into the host, and a fault answers the routine's neutral result:
// logged and shown in a "Kestrune SDK error" box, or only logged where the routine's empty
// answer is what the editor has always been given for a failure (the edit-time menus, info
// records, texts and CreateObject, UpdateEditStructure). Exactly these do without the guard,
// because nothing in them can throw: GetInfos, GetDependencies, GetRunObjectDataSize,
// PauseRunObject and ContinueRunObject, ReleaseProperties and the three Get*CodeFromMenu (each
// answers a constant, a static table or a subtraction), and DllMain, which only stores the
// module handle and runs under the system's loader lock, where no box may ever be shown.
#pragma once

#include "host/host_interface.h"
#include "host/prop_value.h"
#include "platform/platform.h"

namespace Kestrune::Host {
struct EDITDATA;
struct LevelObject;
struct ObjectInfo;
}  // namespace Kestrune::Host

using Kestrune::Host::CreateObjectInfo;
using Kestrune::Host::EDITDATA;
using Kestrune::Host::HostWord;
using Kestrune::Host::LevelObject;
using Kestrune::Host::mV;
using Kestrune::Host::ObjectInfo;
using Kestrune::Host::RUNDATA;
using Kestrune::Host::RunHeader;
using Kestrune::Host::RunObjectInfos;

// --- set-up, run-time objects, teardown ---
KESTRUNE_EXPORT int KESTRUNE_HOSTCALL Initialize(mV* mV, int quiet);
KESTRUNE_EXPORT int KESTRUNE_HOSTCALL Free(mV* mV);
KESTRUNE_EXPORT uint32_t KESTRUNE_HOSTCALL GetInfos(int info);
KESTRUNE_EXPORT const char16_t** KESTRUNE_HOSTCALL GetDependencies();
KESTRUNE_EXPORT short KESTRUNE_HOSTCALL GetRunObjectDataSize(RunHeader* rhPtr, EDITDATA* edPtr);
KESTRUNE_EXPORT int KESTRUNE_HOSTCALL GetRunObjectInfos(mV* mV, RunObjectInfos* infos);
KESTRUNE_EXPORT short KESTRUNE_HOSTCALL CreateRunObject(RUNDATA* rdPtr, EDITDATA* edPtr, CreateObjectInfo* cobPtr);
KESTRUNE_EXPORT short KESTRUNE_HOSTCALL DestroyRunObject(RUNDATA* rdPtr, long fast);
KESTRUNE_EXPORT short KESTRUNE_HOSTCALL HandleRunObject(RUNDATA* rdPtr);
KESTRUNE_EXPORT short KESTRUNE_HOSTCALL PauseRunObject(RUNDATA* rdPtr);
KESTRUNE_EXPORT short KESTRUNE_HOSTCALL ContinueRunObject(RUNDATA* rdPtr);
KESTRUNE_EXPORT int KESTRUNE_HOSTCALL LoadObject(mV* mV, const char16_t* fileName, EDITDATA* edPtr, int reserved);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL UnloadObject(mV* mV, EDITDATA* edPtr, int reserved);
KESTRUNE_EXPORT void Kestrune_Invalid_Parameter(const wchar_t* expression, const wchar_t* function, const wchar_t* file,
                                                unsigned line, uintptr_t reserved);

// --- debugger ---
KESTRUNE_EXPORT uint16_t* KESTRUNE_HOSTCALL GetDebugTree(RUNDATA* rdPtr);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL GetDebugItem(char16_t* buffer, RUNDATA* rdPtr, int id);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL EditDebugItem(RUNDATA* rdPtr, int id);

// --- edit time: menus, texts, information, object creation ---
KESTRUNE_EXPORT void* KESTRUNE_HOSTCALL GetActionMenu(mV* mV, ObjectInfo* oiPtr, EDITDATA* edPtr);
KESTRUNE_EXPORT void* KESTRUNE_HOSTCALL GetConditionMenu(mV* mV, ObjectInfo* oiPtr, EDITDATA* edPtr);
KESTRUNE_EXPORT void* KESTRUNE_HOSTCALL GetExpressionMenu(mV* mV, ObjectInfo* oiPtr, EDITDATA* edPtr);
KESTRUNE_EXPORT short KESTRUNE_HOSTCALL GetActionCodeFromMenu(mV* mV, short menuId);
KESTRUNE_EXPORT short KESTRUNE_HOSTCALL GetConditionCodeFromMenu(mV* mV, short menuId);
KESTRUNE_EXPORT short KESTRUNE_HOSTCALL GetExpressionCodeFromMenu(mV* mV, short menuId);
KESTRUNE_EXPORT const void* KESTRUNE_HOSTCALL GetActionInfos(mV* mV, short id);
KESTRUNE_EXPORT const void* KESTRUNE_HOSTCALL GetConditionInfos(mV* mV, short id);
KESTRUNE_EXPORT const void* KESTRUNE_HOSTCALL GetExpressionInfos(mV* mV, short id);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL GetActionString(mV* mV, short id, char16_t* buffer, short size);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL GetConditionString(mV* mV, short id, char16_t* buffer, short size);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL GetExpressionString(mV* mV, short id, char16_t* buffer, short size);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL GetActionTitle(mV* mV, short id, short param, char16_t* buffer, short size);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL GetConditionTitle(mV* mV, short id, short param, char16_t* buffer, short size);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL GetExpressionParam(mV* mV, short id, short param, char16_t* buffer, short size);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL GetExpressionTitle(mV* mV, short id, char16_t* buffer, short size);
KESTRUNE_EXPORT char16_t* KESTRUNE_HOSTCALL GetObjInfos(mV* mV, EDITDATA* edPtr, char16_t* name, char16_t* author,
                                                        char16_t* copyright, char16_t* comment, char16_t* www);
KESTRUNE_EXPORT const char16_t* KESTRUNE_HOSTCALL GetHelpFileName();
KESTRUNE_EXPORT int KESTRUNE_HOSTCALL CreateObject(mV* mV, LevelObject* loPtr, EDITDATA* edPtr);

// --- edit time: stored data of another version ---
// A new global-memory block for the current descriptor made from `oldEditData` (the host takes
// it over), or null to keep the old data.
KESTRUNE_EXPORT void* KESTRUNE_HOSTCALL UpdateEditStructure(mV* mV, void* oldEditData);

// --- edit time: the object's icon ---
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL EditorDisplay(mV* mV, ObjectInfo* oiPtr, LevelObject* loPtr, EDITDATA* edPtr,
                                                     Kestrune::Host::Rect* rc);
KESTRUNE_EXPORT int KESTRUNE_HOSTCALL MakeIconEx(mV* mV, Kestrune::Host::HostSurface* iconSurface, char16_t* name,
                                                 ObjectInfo* oiPtr, EDITDATA* edPtr);

// --- edit time: the property grid ---
// Host ids below 0x80000 are the host's own properties; 0x80000 + i names descriptor property i.
KESTRUNE_EXPORT int KESTRUNE_HOSTCALL GetProperties(mV* mV, EDITDATA* edPtr, int masterItem);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL ReleaseProperties(mV* mV, EDITDATA* edPtr, int masterItem);
KESTRUNE_EXPORT void* KESTRUNE_HOSTCALL GetPropCreateParam(mV* mV, EDITDATA* edPtr, uint32_t id);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL ReleasePropCreateParam(mV* mV, EDITDATA* edPtr, uint32_t id, void* param);
// A new value object the host releases, or null.
KESTRUNE_EXPORT Kestrune::Host::PropValue* KESTRUNE_HOSTCALL GetPropValue(mV* mV, EDITDATA* edPtr, uint32_t id);
// `value` stays the host's.
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL SetPropValue(mV* mV, EDITDATA* edPtr, uint32_t id,
                                                    Kestrune::Host::PropValue* value);
KESTRUNE_EXPORT int KESTRUNE_HOSTCALL GetPropCheck(mV* mV, EDITDATA* edPtr, uint32_t id);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL SetPropCheck(mV* mV, EDITDATA* edPtr, uint32_t id, int checked);
KESTRUNE_EXPORT int KESTRUNE_HOSTCALL IsPropEnabled(mV* mV, EDITDATA* edPtr, uint32_t id);
KESTRUNE_EXPORT int KESTRUNE_HOSTCALL EditProp(mV* mV, EDITDATA* edPtr, uint32_t id);
KESTRUNE_EXPORT void KESTRUNE_HOSTCALL DuplicateObject(mV* mV, ObjectInfo* oiPtr, EDITDATA* edPtr);
// The host's enumeration and undo routines: (address of a 16-bit identifier inside the block,
// kind 1 font / 0 image, the two host values); 0 is success.
using EnumEltRoutine = int(KESTRUNE_HOSTCALL*)(uint16_t* identifier, int kind, HostWord lp1, HostWord lp2);
KESTRUNE_EXPORT int KESTRUNE_HOSTCALL EnumElts(mV* mV, EDITDATA* edPtr, EnumEltRoutine enumProc,
                                               EnumEltRoutine undoProc, HostWord lp1, HostWord lp2);

// --- the host simulator's hook ---
// Routes message boxes, debugger output and the end of the process to `sink` (the simulator
// and tests print them); never called by the real host. Null removes the sink.
KESTRUNE_EXPORT void Kestrune_InstallSink(const Kestrune::Platform::Sink* sink);
