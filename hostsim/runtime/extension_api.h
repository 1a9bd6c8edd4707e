// The exports of the extension library that the simulated host calls, with the exact types of
// exports/exports.h (including the calling convention of 32-bit Windows).
#pragma once

#include "hostsim/runtime/library_loader.h"

#include "exports/exports.h"

#include <string>

namespace HostSim {

struct ExtensionApi {
  decltype(&::Initialize) initialize = nullptr;
  decltype(&::Free) free = nullptr;
  decltype(&::GetRunObjectInfos) getRunObjectInfos = nullptr;
  decltype(&::GetRunObjectDataSize) getRunObjectDataSize = nullptr;
  decltype(&::CreateRunObject) createRunObject = nullptr;
  decltype(&::DestroyRunObject) destroyRunObject = nullptr;
  decltype(&::HandleRunObject) handleRunObject = nullptr;
  decltype(&::GetActionMenu) getActionMenu = nullptr;
  decltype(&::GetConditionMenu) getConditionMenu = nullptr;
  decltype(&::GetActionCodeFromMenu) getActionCodeFromMenu = nullptr;
  decltype(&::GetConditionCodeFromMenu) getConditionCodeFromMenu = nullptr;
  decltype(&::GetActionInfos) getActionInfos = nullptr;
  decltype(&::GetConditionInfos) getConditionInfos = nullptr;
  decltype(&::GetExpressionInfos) getExpressionInfos = nullptr;
  decltype(&::GetExpressionString) getExpressionString = nullptr;
  decltype(&::CreateObject) createObject = nullptr;
  // Optional: without it, message boxes, log lines and the end of the process go wherever the
  // library sends them by itself.
  decltype(&::Kestrune_InstallSink) installSink = nullptr;
  // Optional: the editor's drawing of the object (the `icon` and `display` statements).
  decltype(&::EditorDisplay) editorDisplay = nullptr;
  decltype(&::MakeIconEx) makeIconEx = nullptr;
  // Optional: the editor's exports. A library without them still runs scripts that do not use
  // the editor statements needing them.
  decltype(&::UpdateEditStructure) updateEditStructure = nullptr;
  decltype(&::GetProperties) getProperties = nullptr;
  decltype(&::ReleaseProperties) releaseProperties = nullptr;
  decltype(&::GetPropCreateParam) getPropCreateParam = nullptr;
  decltype(&::ReleasePropCreateParam) releasePropCreateParam = nullptr;
  decltype(&::GetPropValue) getPropValue = nullptr;
  decltype(&::SetPropValue) setPropValue = nullptr;
  decltype(&::GetPropCheck) getPropCheck = nullptr;
  decltype(&::SetPropCheck) setPropCheck = nullptr;
  decltype(&::IsPropEnabled) isPropEnabled = nullptr;
  decltype(&::EditProp) editProp = nullptr;
  decltype(&::DuplicateObject) duplicateObject = nullptr;
  decltype(&::EnumElts) enumElts = nullptr;
};

// Finds every export in `library`. Answers an empty text on success, otherwise the name of the
// first required export that is missing.
std::string ResolveExports(LibraryHandle library, ExtensionApi& api);

}  // namespace HostSim
