// The pointer types through which the host calls the library: every export by name, the routines
// of the tables the library hands over (actions, conditions, expressions), and the slots of the
// library's value objects. Written down from the host's side, with the host's conventions
// spelled out (host_call.h), and not taken from the library's own declarations: a library
// header that gets a convention or an argument wrong would otherwise agree with itself. The
// exports' declarations are checked against this table where the simulator binds them
// (extension_api.cpp); the record and object types are those of the host interface (host/).
#pragma once

#include "hostsim/runtime/host_call.h"

#include "host/host_interface.h"
#include "host/prop_value.h"

#include <cstdint>

namespace Kestrune::Host {
struct EDITDATA;
struct LevelObject;
struct ObjectInfo;
}  // namespace Kestrune::Host

namespace HostSim::HostTypes {

using Kestrune::Host::CreateObjectInfo;
using Kestrune::Host::EDITDATA;
using Kestrune::Host::HostSurface;
using Kestrune::Host::HostWord;
using Kestrune::Host::LevelObject;
using Kestrune::Host::mV;
using Kestrune::Host::ObjectInfo;
using Kestrune::Host::PropValue;
using Kestrune::Host::Rect;
using Kestrune::Host::RUNDATA;
using Kestrune::Host::RunHeader;
using Kestrune::Host::RunObjectInfos;

// --- set-up, run-time objects, teardown ---
using Initialize = int(HOSTSIM_STDCALL*)(mV*, int quiet);
using Free = int(HOSTSIM_STDCALL*)(mV*);
using GetInfos = uint32_t(HOSTSIM_STDCALL*)(int info);
using GetDependencies = const char16_t**(HOSTSIM_STDCALL*)();
using GetRunObjectDataSize = short(HOSTSIM_STDCALL*)(RunHeader*, EDITDATA*);
using GetRunObjectInfos = int(HOSTSIM_STDCALL*)(mV*, RunObjectInfos*);
using CreateRunObject = short(HOSTSIM_STDCALL*)(RUNDATA*, EDITDATA*, CreateObjectInfo*);
using DestroyRunObject = short(HOSTSIM_STDCALL*)(RUNDATA*, long fast);
using HandleRunObject = short(HOSTSIM_STDCALL*)(RUNDATA*);
using PauseRunObject = short(HOSTSIM_STDCALL*)(RUNDATA*);
using ContinueRunObject = short(HOSTSIM_STDCALL*)(RUNDATA*);
using LoadObject = int(HOSTSIM_STDCALL*)(mV*, const char16_t* fileName, EDITDATA*, int reserved);
using UnloadObject = void(HOSTSIM_STDCALL*)(mV*, EDITDATA*, int reserved);
// The C run-time's invalid-parameter handler: a plain (cdecl) function.
using Kestrune_Invalid_Parameter = void (*)(const wchar_t* expression, const wchar_t* function, const wchar_t* file,
                                            unsigned line, uintptr_t reserved);

// --- debugger ---
using GetDebugTree = uint16_t*(HOSTSIM_STDCALL*)(RUNDATA*);
using GetDebugItem = void(HOSTSIM_STDCALL*)(char16_t* buffer, RUNDATA*, int id);
using EditDebugItem = void(HOSTSIM_STDCALL*)(RUNDATA*, int id);

// --- edit time: menus, texts, information, object creation ---
using GetMenu = void*(HOSTSIM_STDCALL*)(mV*, ObjectInfo*, EDITDATA*);
using GetCodeFromMenu = short(HOSTSIM_STDCALL*)(mV*, short menuId);
using GetEntryInfos = const void*(HOSTSIM_STDCALL*)(mV*, short id);
using GetEntryString = void(HOSTSIM_STDCALL*)(mV*, short id, char16_t* buffer, short size);
using GetEntryParameterTitle = void(HOSTSIM_STDCALL*)(mV*, short id, short param, char16_t* buffer, short size);
using GetObjInfos = char16_t*(HOSTSIM_STDCALL*)(mV*, EDITDATA*, char16_t* name, char16_t* author,
                                                char16_t* copyright, char16_t* comment, char16_t* www);
using GetHelpFileName = const char16_t*(HOSTSIM_STDCALL*)();
using CreateObject = int(HOSTSIM_STDCALL*)(mV*, LevelObject*, EDITDATA*);
using UpdateEditStructure = void*(HOSTSIM_STDCALL*)(mV*, void* oldEditData);

// --- edit time: the icon ---
using EditorDisplay = void(HOSTSIM_STDCALL*)(mV*, ObjectInfo*, LevelObject*, EDITDATA*, Rect*);
using MakeIconEx = int(HOSTSIM_STDCALL*)(mV*, HostSurface* icon, char16_t* name, ObjectInfo*, EDITDATA*);

// --- edit time: the property grid ---
using GetProperties = int(HOSTSIM_STDCALL*)(mV*, EDITDATA*, int masterItem);
using ReleaseProperties = void(HOSTSIM_STDCALL*)(mV*, EDITDATA*, int masterItem);
using GetPropCreateParam = void*(HOSTSIM_STDCALL*)(mV*, EDITDATA*, uint32_t id);
using ReleasePropCreateParam = void(HOSTSIM_STDCALL*)(mV*, EDITDATA*, uint32_t id, void* param);
using GetPropValue = PropValue*(HOSTSIM_STDCALL*)(mV*, EDITDATA*, uint32_t id);
using SetPropValue = void(HOSTSIM_STDCALL*)(mV*, EDITDATA*, uint32_t id, PropValue* value);
using GetPropCheck = int(HOSTSIM_STDCALL*)(mV*, EDITDATA*, uint32_t id);
using SetPropCheck = void(HOSTSIM_STDCALL*)(mV*, EDITDATA*, uint32_t id, int checked);
using IsPropEnabled = int(HOSTSIM_STDCALL*)(mV*, EDITDATA*, uint32_t id);
using EditProp = int(HOSTSIM_STDCALL*)(mV*, EDITDATA*, uint32_t id);
using DuplicateObject = void(HOSTSIM_STDCALL*)(mV*, ObjectInfo*, EDITDATA*);
using EnumEltRoutine = int(HOSTSIM_STDCALL*)(uint16_t* identifier, int kind, HostWord lp1, HostWord lp2);
using EnumElts = int(HOSTSIM_STDCALL*)(mV*, EDITDATA*, EnumEltRoutine enumProc, EnumEltRoutine undoProc,
                                       HostWord lp1, HostWord lp2);

// --- the routines of the tables GetRunObjectInfos hands over ---
using ActionRoutine = short(HOSTSIM_STDCALL*)(RUNDATA*, HostWord first, HostWord second);
using ConditionRoutine = HostWord(HOSTSIM_STDCALL*)(RUNDATA*, HostWord first, HostWord second);
using ExpressionRoutine = HostWord(HOSTSIM_STDCALL*)(RUNDATA*, HostWord unused);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
// --- a value object's routine table, slot by slot (member calls: `this` first) ---
enum ValueSlot : int { SlotDestroy = 0, SlotRelease, SlotClone, SlotEquals, SlotClassCode, SlotWriteTo, SlotCount };
using ValueDestroy = PropValue*(HOSTSIM_THISCALL*)(PropValue* self, uint32_t flags);
using ValueRelease = void(HOSTSIM_THISCALL*)(PropValue* self);
using ValueClone = PropValue*(HOSTSIM_THISCALL*)(const PropValue* self);
using ValueEquals = int(HOSTSIM_THISCALL*)(const PropValue* self, const PropValue* other);
using ValueClassCode = uint32_t(HOSTSIM_THISCALL*)(const PropValue* self);
using ValueWriteTo = uint32_t(HOSTSIM_THISCALL*)(const PropValue* self, void* buffer);
#pragma GCC diagnostic pop

// Slot `slot` of `value`'s routine table as the host's compiler reads it: the table is an array
// of 32-bit code addresses that the object's first word points to.
template <typename Pointer>
Pointer ValueSlotOf(const PropValue* value, ValueSlot slot) {
  const void* table;
  std::memcpy(&table, value, sizeof table);
  const void* address;
  std::memcpy(&address, static_cast<const uint8_t*>(table) + slot * sizeof(void*), sizeof address);
  return reinterpret_cast<Pointer>(const_cast<void*>(address));
}

}  // namespace HostSim::HostTypes
