// The exports of the extension library that the simulated host calls, held with the host's own
// pointer types (host_export_types.h) and called the way the host calls them (host_call.h).
#pragma once

#include "hostsim/runtime/host_export_types.h"
#include "hostsim/runtime/library_loader.h"

#include "exports/exports.h"

#include <string>

namespace HostSim {

struct ExtensionApi {
  HostRoutine<HostTypes::Initialize> initialize;
  HostRoutine<HostTypes::Free> free;
  HostRoutine<HostTypes::GetRunObjectInfos> getRunObjectInfos;
  HostRoutine<HostTypes::GetRunObjectDataSize> getRunObjectDataSize;
  HostRoutine<HostTypes::CreateRunObject> createRunObject;
  HostRoutine<HostTypes::DestroyRunObject> destroyRunObject;
  HostRoutine<HostTypes::HandleRunObject> handleRunObject;
  HostRoutine<HostTypes::GetMenu> getActionMenu;
  HostRoutine<HostTypes::GetMenu> getConditionMenu;
  HostRoutine<HostTypes::GetCodeFromMenu> getActionCodeFromMenu;
  HostRoutine<HostTypes::GetCodeFromMenu> getConditionCodeFromMenu;
  HostRoutine<HostTypes::GetEntryInfos> getActionInfos;
  HostRoutine<HostTypes::GetEntryInfos> getConditionInfos;
  HostRoutine<HostTypes::GetEntryInfos> getExpressionInfos;
  HostRoutine<HostTypes::GetEntryString> getExpressionString;
  HostRoutine<HostTypes::CreateObject> createObject;
  // Optional: without it, message boxes, log lines and the end of the process go wherever the
  // library sends them by itself. The simulator's own hook, a plain call.
  HostRoutine<decltype(&::Kestrune_InstallSink)> installSink;
  // Optional: the editor's drawing of the object (the `icon` and `display` statements).
  HostRoutine<HostTypes::EditorDisplay> editorDisplay;
  HostRoutine<HostTypes::MakeIconEx> makeIconEx;
  // Optional: the editor's exports. A library without them still runs scripts that do not use
  // the editor statements needing them.
  HostRoutine<HostTypes::UpdateEditStructure> updateEditStructure;
  HostRoutine<HostTypes::GetProperties> getProperties;
  HostRoutine<HostTypes::ReleaseProperties> releaseProperties;
  HostRoutine<HostTypes::GetPropCreateParam> getPropCreateParam;
  HostRoutine<HostTypes::ReleasePropCreateParam> releasePropCreateParam;
  HostRoutine<HostTypes::GetPropValue> getPropValue;
  HostRoutine<HostTypes::SetPropValue> setPropValue;
  HostRoutine<HostTypes::GetPropCheck> getPropCheck;
  HostRoutine<HostTypes::SetPropCheck> setPropCheck;
  HostRoutine<HostTypes::IsPropEnabled> isPropEnabled;
  HostRoutine<HostTypes::EditProp> editProp;
  HostRoutine<HostTypes::DuplicateObject> duplicateObject;
  HostRoutine<HostTypes::EnumElts> enumElts;
};

// Finds every export in `library`. Answers an empty text on success, otherwise the name of the
// first required export that is missing.
std::string ResolveExports(LibraryHandle library, ExtensionApi& api);

}  // namespace HostSim
